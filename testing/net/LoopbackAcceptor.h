#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ovtest {

// Listens on 127.0.0.1 with a port chosen by the system and runs the handler
// on a thread of its own for every accepted connection. stop() shuts every
// socket down (so blocked reads return), joins the threads and closes them.
class LoopbackAcceptor {
public:
    using Handler = std::function<void(int fd)>;

    explicit LoopbackAcceptor(Handler handler);
    // Listens on that port instead (0: one the system chooses); throws when
    // it is taken.
    LoopbackAcceptor(Handler handler, int port);
    // On that IPv4 address instead of loopback (for peers in test network
    // namespaces); throws when it cannot be bound.
    LoopbackAcceptor(Handler handler, int port, const std::string& address);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    int port() const;
    void stop();
    bool stopping() const;
    // Blocks until stop() (for peers that must stay silent).
    void waitForStop();
    // Connections accepted so far.
    int accepted() const;

    // While held (holds count), connections of every acceptor of the process
    // are accepted but wait, unserved, until the last release (or until their
    // acceptor stops, unserved): an owner whose handlers use the acceptor or
    // state set up after it serves nobody half-made.
    static void holdConnections();
    static void releaseConnections();
    // Holds for its scope; an owner makes its acceptor under one.
    struct Hold {
        Hold() { holdConnections(); }
        ~Hold() { releaseConnections(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A loopback port on which nothing listens (connections are refused).
int unusedLoopbackPort();
// Connects to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);
// Sends all bytes (no SIGPIPE); false on failure.
bool sendAll(int fd, const void* data, size_t size);
// Reads exactly size bytes; false when the peer closes or fails first.
bool recvAll(int fd, void* data, size_t size);

} // namespace ovtest
