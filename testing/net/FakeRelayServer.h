#pragma once

#include "testing/net/LoopbackAcceptor.h"

#include <condition_variable>
#include <cstdint>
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
// Reads are bounded in size and time, and so is the number of connections; a
// registered connection is kept (idle or waiting for its partner) for 30
// minutes, longer than the creators wait for each other.
class FakeRelayServer {
public:
    enum class Answer { Accept, Refuse, Silent };

    struct Record {
        uint32_t length = 0;
        uint16_t param1 = 0;
        uint16_t param2 = 0;
        int type = 0;
        std::string transid;
        std::string payload;
    };

    FakeRelayServer();
    explicit FakeRelayServer(const std::string& address);
    ~FakeRelayServer();

    int port() const { return m_acceptor->port(); }
    // How REGISTERs from that side are answered (Accept until set).
    void setAnswer(int side, Answer answer);
    // Every packet read so far, in order.
    std::vector<Record> received() const;
    // The packets forwarded to the other side so far.
    std::vector<Record> forwarded() const;
    int connections() const { return m_acceptor->accepted(); }
    void stop() { m_acceptor->stop(); }

private:
    void serve(int fd);
    bool readPacket(int fd, std::string& bytes, Record& record);
    int waitForPartner(const std::string& transid, int side);
    void leave(const std::string& transid, int side);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Answer m_answers[2] = {Answer::Accept, Answer::Accept};
    std::vector<Record> m_received;
    std::vector<Record> m_forwarded;
    std::map<std::string, int> m_registered; // transid + side to socket
    std::unique_ptr<LoopbackAcceptor> m_acceptor;
};

// The 26-byte header of a packet with that param1, type and transaction id.
std::string relayPacket(uint16_t param1, int type, const std::string& transid,
                        const std::string& payload = {});

} // namespace ovtest
