/*
 * Answers a connection as soon as it is accepted, without reading a request. serve counts it,
 * takes the client's address from the socket, copies mode and reply under m_mutex, and then sends,
 * holds or does both without the lock. The setters take the same mutex, so a change applies to
 * connections whose reply is not built yet.
 */
#include "testing/net/FakeStunServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace ovtest {
namespace {

const int kHoldMs = 30000;

// On failure returns an empty text and leaves port as the caller set it.
std::string peerOf(int fd, int& port)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    char text[INET_ADDRSTRLEN] = {0};
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return std::string();
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    port = ntohs(address.sin_port);
    return text;
}

// Until the client closes, the server stops or the hold ends.
void holdOpen(int fd, const LoopbackAcceptor& acceptor)
{
    char byte = 0;
    for (int waited = 0; waited < kHoldMs && !acceptor.stopping(); waited += 100) {
        pollfd entry{fd, POLLIN, 0};
        // Bytes from the client are read and dropped. A round cut short by one still counts as 100
        // ms, so they shorten the hold.
        if (::poll(&entry, 1, 100) > 0 && ::recv(fd, &byte, 1, 0) <= 0)
            return;
    }
}

} // namespace

FakeStunServer::FakeStunServer() : FakeStunServer(std::string()) {}

FakeStunServer::FakeStunServer(const std::string& address, const ConnectionGate* gate)
    : FakeStunServer(address, 0, gate)
{}

FakeStunServer::FakeStunServer(const std::string& address, int port, const ConnectionGate* gate)
{
    const ConnectionGate whole; // served once the member holds it
    m_acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { serve(fd); }, port, address,
                                                    gate ? gate : &whole);
}

FakeStunServer::~FakeStunServer()
{
    m_acceptor->stop();
}

void FakeStunServer::setTurn(const std::string& ip, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_turnIp = ip;
    m_turnPort = port;
}

void FakeStunServer::setPublicAddress(const std::string& ip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_publicIp = ip;
}

void FakeStunServer::setReply(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = text;
    // A flag of its own, because an empty text is a valid reply.
    m_ownReply = true;
}

void FakeStunServer::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

void FakeStunServer::serve(int fd)
{
    ++m_queries;
    int clientPort = 0;
    const std::string seen = peerOf(fd, clientPort);
    std::string reply;
    Mode mode;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        mode = m_mode;
        reply = !m_ownReply
                    ? "(" + (m_publicIp.empty() ? seen : m_publicIp) + ":" + std::to_string(clientPort) +
                          ")(" + m_turnIp + ":" + std::to_string(m_turnPort) + ")"
                    : m_reply;
    }
    if (mode != Mode::Silent)
        sendAll(fd, reply.data(), reply.size());
    if (mode != Mode::Reply)
        holdOpen(fd, *m_acceptor);
}

} // namespace ovtest
