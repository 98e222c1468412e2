/*
 * Accepts TCP connections on one background thread and gives each its own thread, which runs the
 * handler and then closes the socket. The open descriptors, the thread table and the finished list
 * are shared under one mutex, while the stop flag is atomic because the accept loop and the gate
 * wait read it outside that mutex. A stop ends the accept loop first and the connections second,
 * so no connection can appear once the table has been taken. Gate state has its own mutex and
 * shared ownership, so a gate and its acceptors may be destroyed in either order.
 */
#include "testing/net/LoopbackAcceptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ovtest {
namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Binds the port (0: any) on that IPv4 address (loopback when empty) and
// answers the one bound. Reusable before it binds: a server started again
// takes its port back while connections of the last run wait out TIME_WAIT.
int boundSocket(int& port, const std::string& address = std::string())
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    // A given address overwrites the loopback one in addr. inet_pton answers 1 only for a dotted
    // IPv4 address, so a host name ends in the throw below.
    const bool parsed = address.empty() || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) == 1;
    const int one = 1;
    if (fd < 0 || !parsed || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("loopback bind failed");
    }
    // With port 0 the number is known only after the bind, so it is read back from the socket for
    // the caller.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

// Acceptors hold this by shared_ptr, so their waiting threads can still lock it after the gate
// object is gone. The flag only ever goes from false to true.
struct ConnectionGate::State {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

ConnectionGate::ConnectionGate() : m_state(std::make_shared<State>()) {}

ConnectionGate::~ConnectionGate()
{
    open();
}

void ConnectionGate::open()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->open = true;
    }
    // Notified after the lock is released, so woken threads need not block on it again.
    m_state->opened.notify_all();
}

struct LoopbackAcceptor::Impl {
    Handler handler;
    // The gate its connections wait at; none: served at once.
    std::shared_ptr<ConnectionGate::State> gate;
    int listenFd = -1;
    int port = 0;
    std::thread acceptThread;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    // Descriptors whose connection has not ended yet; stop() shuts these down.
    std::set<int> open;
    // Connection threads by number; those whose connection ended wait in `finished`
    // to be joined at the next accept, so a long-running server does not pile them up.
    std::map<int, std::thread> workers;
    std::vector<int> finished;
    int nextWorker = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};

    void acceptLoop();
    void serve(int worker, int fd);
    void reapFinished(std::unique_lock<std::mutex>& lock);
};

void LoopbackAcceptor::Impl::acceptLoop()
{
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The shutdown in stop() makes accept4 fail, which ends the loop here. A call merely
            // interrupted by a signal is tried again.
            if (stopping || errno != EINTR)
                return;
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // A connection accepted just as stop() began is dropped before it is registered or
        // counted.
        if (stopping) {
            ::close(fd);
            return;
        }
        // This lets go of the lock while it joins. Should stop() begin meanwhile, it still finds
        // the worker added below, because it joins this thread before it takes the table.
        reapFinished(lock);
        ++accepted;
        open.insert(fd);
        const int worker = ++nextWorker;
        // The lock is held until the thread is in the table. Even a handler that returns at once
        // has to wait for it in serve(), so its number cannot reach the finished list before its
        // entry exists.
        workers[worker] = std::thread([this, worker, fd] { serve(worker, fd); });
    }
}

void LoopbackAcceptor::Impl::serve(int worker, int fd)
{
    bool released = true;
    if (gate) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // Two events end this wait: the gate opening, or the acceptor stopping, for which stop()
        // notifies the gate's condition as well. If both hold, the open gate wins and the handler
        // runs.
        gate->opened.wait(lock, [this] { return gate->open || stopping.load(); });
        released = gate->open;
    }
    // Still held when its acceptor stopped: never served.
    if (released)
        handler(fd);
    std::lock_guard<std::mutex> lock(mutex);
    // Removal and close happen under one lock, so stop() cannot shut down a descriptor number that
    // the system has already given to another socket.
    open.erase(fd);
    ::close(fd);
    finished.push_back(worker);
}

// Called with the lock held and returns with it held, but the tables may change in between, while
// the joins run.
void LoopbackAcceptor::Impl::reapFinished(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::thread> done;
    for (int worker : finished) {
        auto it = workers.find(worker);
        if (it == workers.end())
            continue;
        done.push_back(std::move(it->second));
        workers.erase(it);
    }
    finished.clear();
    // A finished thread only has its last lock release left to run.
    lock.unlock();
    for (auto& t : done)
        t.join();
    lock.lock();
}

LoopbackAcceptor::LoopbackAcceptor(Handler handler, const ConnectionGate& gate)
    : LoopbackAcceptor(std::move(handler), 0, std::string(), &gate)
{}

LoopbackAcceptor::LoopbackAcceptor(Handler handler, int port, const std::string& address,
                                   const ConnectionGate* gate)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->handler = std::move(handler);
    if (gate)
        m_impl->gate = gate->m_state;
    m_impl->port = port;
    m_impl->listenFd = boundSocket(m_impl->port, address);
    if (::listen(m_impl->listenFd, 64) != 0) {
        ::close(m_impl->listenFd);
        throw std::runtime_error("loopback listen failed");
    }
    // Started last, because the thread reads the handler, the gate and the listening socket
    // without a lock. A handler may therefore run before this constructor returns.
    m_impl->acceptThread = std::thread([this] { m_impl->acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor()
{
    stop();
}

int LoopbackAcceptor::port() const
{
    return m_impl->port;
}

bool LoopbackAcceptor::stopping() const
{
    return m_impl->stopping;
}

int LoopbackAcceptor::accepted() const
{
    return m_impl->accepted;
}

void LoopbackAcceptor::waitForStop()
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->stopped.wait(lock, [this] { return m_impl->stopping.load(); });
}

// Must not be called from a handler, since it joins the handlers' threads. Only the first call
// does the work; a later one returns at once, even while the first is still joining.
void LoopbackAcceptor::stop()
{
    if (m_impl->stopping.exchange(true))
        return;
    ::shutdown(m_impl->listenFd, SHUT_RDWR);
    m_impl->acceptThread.join();
    ::close(m_impl->listenFd);
    std::map<int, std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Only shut down, not closed: blocked calls return, while serve() keeps the descriptor and
        // closes it itself.
        for (int fd : m_impl->open)
            ::shutdown(fd, SHUT_RDWR);
        // Moved out so that the joins below run without the mutex, which serve() needs to finish.
        workers.swap(m_impl->workers);
        m_impl->finished.clear();
    }
    m_impl->stopped.notify_all();
    if (m_impl->gate) {
        {
            // Taken and released with nothing inside: a thread that has tested the stop flag but
            // does not sleep yet holds this mutex, so the notification cannot fall into that gap
            // and be lost.
            std::lock_guard<std::mutex> lock(m_impl->gate->mutex);
        }
        m_impl->gate->opened.notify_all();
    }
    for (auto& worker : workers)
        worker.second.join();
}

int unusedLoopbackPort()
{
    int port = 0;
    // Bound but never listened on. The close gives the port up again, so the number is not
    // reserved for the caller.
    int fd = boundSocket(port);
    ::close(fd);
    return port;
}

int connectLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    // One send may take only part of the data: of 10 bytes it may accept 4, then p moves on by 4
    // and 6 remain. A size of 0 succeeds without a call.
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool recvAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        // Zero means the peer closed its side. The bytes read before that stay in the buffer,
        // though the result is false.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace ovtest
