#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ovtest {

// Holds the connections of the acceptors made with it: they are accepted but
// wait, unserved, until the gate opens (or until their acceptor stops,
// unserved). An owner whose handlers use the acceptor, or state set up after
// it, makes the acceptor with a gate and opens it once whole; one gate passed
// down holds the acceptors of several servers until all of them are whole.
// Acceptors made without one serve at once, whatever other gates are closed.
class ConnectionGate {
public:
    ConnectionGate();
    // Opens it: the owner is whole, or gave up.
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    void open();

private:
    friend class LoopbackAcceptor;
    struct State;
    std::shared_ptr<State> m_state;
};

// Listens on 127.0.0.1 with a port chosen by the system and runs the handler
// on a thread of its own for every accepted connection. stop() shuts every
// socket down (so blocked reads return), joins the threads and closes them.
class LoopbackAcceptor {
public:
    using Handler = std::function<void(int fd)>;

    // Listens on that port (0: one the system chooses; throws when it is
    // taken), on that IPv4 address instead of loopback when one is given (for
    // peers in test network namespaces; throws when it cannot be bound).
    // With a gate, connections wait for it to open before they are served.
    explicit LoopbackAcceptor(Handler handler, int port = 0, const std::string& address = std::string(),
                              const ConnectionGate* gate = nullptr);
    LoopbackAcceptor(Handler handler, const ConnectionGate& gate);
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
