#pragma once

#include "testing/net/LoopbackAcceptor.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace ovtest {

// The tunnels' address server: answers each connection with the text
// "(client-ip:client-port)(turn-ip:turn-port)", the client as it sees it
// (or a configured public address), then closes. Scripted: silence, holding
// the connection after the reply, or any reply text.
class FakeStunServer {
public:
    enum class Mode { Reply, ReplyAndHold, Silent };

    // On loopback (or on that address), port 0: one the system chooses.
    FakeStunServer();
    // With a gate, serves once it opens (LoopbackAcceptor).
    explicit FakeStunServer(const std::string& address, const ConnectionGate* gate = nullptr);
    // On that address (loopback when empty) and port (0: one the system
    // chooses); throws when the port is taken.
    FakeStunServer(const std::string& address, int port, const ConnectionGate* gate = nullptr);
    ~FakeStunServer();

    int port() const { return m_acceptor->port(); }
    void setTurn(const std::string& ip, int port);
    // Reports this address as the client's instead of the one it sees.
    void setPublicAddress(const std::string& ip);
    // Sends exactly this text (even an empty one) instead of the reply above.
    void setReply(const std::string& text);
    void setMode(Mode mode);
    // Connections answered (or held) so far.
    int queries() const { return m_queries; }
    void stop() { m_acceptor->stop(); }

private:
    void serve(int fd);

    mutable std::mutex m_mutex;
    std::string m_turnIp = "127.0.0.1";
    int m_turnPort = 0;
    std::string m_publicIp;
    std::string m_reply;
    bool m_ownReply = false;
    Mode m_mode = Mode::Reply;
    std::atomic<int> m_queries{0};
    std::unique_ptr<LoopbackAcceptor> m_acceptor;
};

} // namespace ovtest
