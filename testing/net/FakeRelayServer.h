#pragma once

#include "testing/net/LoopbackAcceptor.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ovtest {

// The tunnels' relay server. Each connection first sends a REGISTER packet
// (param1 1) with its transaction id and side (the type byte, 0 or 1); the
// answer is a packet with param1 1, or 0 when that side is to be refused, or
// nothing at all. Once both sides of an id have registered, every packet that
// one writes reaches the other byte for byte. Every packet read is recorded.
// Reads are bounded in size and time (a packet that has begun comes whole
// within the read time-out), and so is the number of connections; a
// registered connection is kept (idle or waiting for its partner) for 30
// minutes, longer than the creators wait for each other.
class FakeRelayServer {
public:
    enum class Answer { Accept, Refuse, Silent };
    // Told each time a registered connection has waited another read
    // time-out for its next packet: its transaction id, side and wait so far.
    using IdleHook = std::function<void(const std::string& transid, int side, int waitedMs)>;

    struct Record {
        uint32_t length = 0;
        uint16_t param1 = 0;
        uint16_t param2 = 0;
        int type = 0;
        std::string transid;
        std::string payload;
    };

    FakeRelayServer();
    // On that address; with a gate, serves once it opens (LoopbackAcceptor).
    explicit FakeRelayServer(const std::string& address, const ConnectionGate* gate = nullptr);
    // On that address (loopback when empty) and port (0: one the system
    // chooses); throws when the port is taken.
    FakeRelayServer(const std::string& address, int port, const ConnectionGate* gate = nullptr);
    ~FakeRelayServer();

    int port() const { return m_acceptor->port(); }
    // How REGISTERs from that side are answered (Accept until set).
    void setAnswer(int side, Answer answer);
    // The read time-out (30 s until set) and the hook; set before clients come.
    void setReadTimeoutMs(int ms);
    void setIdleHook(IdleHook hook);
    // Every packet read so far, in order.
    std::vector<Record> received() const;
    // The packets forwarded to the other side so far.
    std::vector<Record> forwarded() const;
    int connections() const { return m_acceptor->accepted(); }
    void stop() { m_acceptor->stop(); }

private:
    void serve(int fd);
    bool readPacket(int fd, std::string& bytes, Record& record);
    // Waits for the next packet of a registered connection; false when none
    // began within the idle time or the server stops.
    bool awaitPacket(int fd, const std::string& transid, int side);
    int waitForPartner(const std::string& transid, int side);
    void leave(const std::string& transid, int side);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Answer m_answers[2] = {Answer::Accept, Answer::Accept};
    int m_readMs;
    IdleHook m_idleHook;
    std::vector<Record> m_received;
    std::vector<Record> m_forwarded;
    std::map<std::string, int> m_registered; // transid + side to socket
    std::atomic<int> m_serving{0};
    std::unique_ptr<LoopbackAcceptor> m_acceptor;
};

// The 26-byte header of a packet with that param1, type and transaction id.
std::string relayPacket(uint16_t param1, int type, const std::string& transid,
                        const std::string& payload = {});

} // namespace ovtest
