/*
 * Answers DNS queries over loopback UDP from a background thread. The constructor binds both
 * sockets and starts run(), which records each query and then sends what the callbacks return to
 * the address it came from. The callbacks run on that thread, while queries() may be called from
 * another, so a mutex guards the list. encodeName and srvAnswer build the wire bytes a responder
 * can return.
 */
#include "testing/xmpp/FakeDnsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovtest {
namespace {

// Network byte order: 33 becomes the bytes 0x00 0x21. The braces build the string from two
// characters, so a zero byte is kept.
std::string u16(uint16_t v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
}

// A UDP socket on 127.0.0.1 with a port chosen by the system.
int boundUdpSocket(unsigned short* port)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose one; getsockname then reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

FakeDnsServer::FakeDnsServer(Responder responder, Responder impostor)
    : m_responder(std::move(responder)), m_impostor(std::move(impostor))
{
    // Both sockets must exist before the thread starts, as run() uses them without a lock.
    m_fd = boundUdpSocket(&m_port);
    unsigned short unused = 0;
    // Nobody needs to know this port; it only has to differ from the real one.
    m_impostorFd = boundUdpSocket(&unused);
    m_thread = std::thread([this] { run(); });
}

FakeDnsServer::~FakeDnsServer()
{
    // run() looks at the flag between polls of 20 ms. Joining before the sockets are closed keeps
    // it from using a closed descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
    ::close(m_impostorFd);
}

std::vector<std::string> FakeDnsServer::queries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

void FakeDnsServer::run()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[1024];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        std::string q(buf, static_cast<size_t>(n));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before any answer goes out, so a client that has its answer will find its
            // query in queries().
            m_queries.push_back(q);
        }
        if (m_impostor)
            for (const std::string& forged : m_impostor(q))
                ::sendto(m_impostorFd, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         len);
        for (const std::string& reply : m_responder(q))
            ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

std::string FakeDnsServer::encodeName(const std::string& name)
{
    std::string out;
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        // Each label follows its length: "a.bc" becomes 1 'a' 2 'b' 'c' 0. DNS limits a label to
        // 63 bytes, which is not checked here.
        out += static_cast<char>(dot - start);
        out += name.substr(start, dot - start);
        start = dot + 1;
    }
    // The zero byte is the root label that ends the name; an empty name gives that byte alone.
    return out + '\0';
}

std::string FakeDnsServer::srvAnswer(const std::string& query, const std::vector<Srv>& records, int rcode)
{
    // The query's id, then the flags for a response with recursion desired and available, with
    // rcode in the low four bits: 3 (no such name) gives 0x83. The counts announce one question,
    // the records and nothing else.
    std::string a = query.substr(0, 2) + "\x81" + static_cast<char>(0x80 | rcode) + u16(1) +
                    u16(static_cast<uint16_t>(records.size())) + u16(0) + u16(0);
    // Copies all that follows the 12-byte header, so the query should end with its question; a
    // query shorter than the header makes substr throw.
    a += query.substr(12);
    for (const Srv& r : records) {
        std::string rdata = u16(r.priority) + u16(r.weight) + u16(r.port) + encodeName(r.target);
        // 0xc00c points to offset 12, where the question's name starts. Type 33 is SRV, class 1 is
        // IN, and 0x0e10 is a lifetime of 3600 seconds. The explicit lengths keep the zero bytes
        // in the literals.
        a += std::string("\xc0\x0c", 2) + u16(33) + u16(1) + std::string("\0\0\x0e\x10", 4) +
             u16(static_cast<uint16_t>(rdata.size())) + rdata;
    }
    return a;
}

} // namespace ovtest
