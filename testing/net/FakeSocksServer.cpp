/*
 * Plays the proxy side of a SOCKS negotiation and then copies bytes between client and target.
 * serve picks negotiate4 or negotiate5 by the first byte; these read the request into a Session,
 * and finish connects, records the session, replies and relays. The bytes read are appended to the
 * session's strings, and the fields are then parsed from those strings by offset. The mutex guards
 * the sessions, while the options are set before the acceptor exists and are read without it.
 */
#include "testing/net/FakeSocksServer.h"

#include "testing/net/LoopbackAcceptor.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace ovtest {
namespace {

// Appends only when all n bytes came. Zero bytes succeed without touching the socket, as for an
// empty password.
bool readBytes(int fd, std::string& record, size_t n)
{
    std::string chunk(n, '\0');
    if (n > 0 && !recvAll(fd, chunk.data(), n))
        return false;
    record += chunk;
    return true;
}

// Reads up to and including a zero byte; returns the text before it.
bool readZeroTerminated(int fd, std::string& record, std::string& text)
{
    for (char c;;) {
        if (!recvAll(fd, &c, 1))
            return false;
        record += c;
        if (c == '\0')
            return true;
        text += c;
    }
}

int uint8At(const std::string& s, size_t i)
{
    // Through unsigned char, so that byte 200 gives 200 and not -56 where char is signed; lengths
    // and ports rely on it.
    return static_cast<unsigned char>(s[i]);
}

// Returns a connected socket that the caller must close, or -1. Only IPv4 is looked up and only
// the first result tried, so an IPv6 target fails here.
int connectTarget(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0)
        return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

// Copies both ways until either side closes or a send fails; the caller closes the target.
void relay(int a, int b)
{
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buf[16384];
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        for (int i = 0; i < 2; ++i) {
            // A hang-up or error can come without POLLIN. recv then reports it, where skipping it
            // would make poll return at once for ever.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(fds[1 - i].fd, buf, static_cast<size_t>(n)))
                return;
        }
    }
}

// Version, code, a zero, address type, address and two port bytes: 10 bytes for type 1, 22 for
// type 4. Type 3 has a length byte of 9 before the name, 16 bytes in all.
std::string socks5Reply(int code, int addressType)
{
    std::string r{5, static_cast<char>(code), 0, static_cast<char>(addressType)};
    if (addressType == 3)
        r += std::string(1, 9) + "localhost";
    else
        r += std::string(addressType == 4 ? 16 : 4, '\0');
    r += std::string(2, '\0');
    return r;
}

} // namespace

struct FakeSocksServer::Impl {
    Options options;
    mutable std::mutex mutex;
    std::vector<Session> sessions;
    std::unique_ptr<LoopbackAcceptor> acceptor;

    void serve(int fd);
    bool negotiate4(int fd, Session& s);
    bool negotiate5(int fd, Session& s);
    bool readRequest5(int fd, Session& s);
    void finish(int fd, Session& s);
    void record(const Session& s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.push_back(s);
    }
};

void FakeSocksServer::Impl::serve(int fd)
{
    Session s;
    std::string first;
    if (!readBytes(fd, first, 1))
        return;
    s.version = uint8At(first, 0);
    if (options.reply == Reply::Silent) {
        record(s);
        acceptor->waitForStop();
        return;
    }
    // Any other version ends the connection with no reply and no session recorded.
    bool ok = s.version == 4 ? negotiate4(fd, s) : s.version == 5 && negotiate5(fd, s);
    if (ok)
        finish(fd, s);
}

bool FakeSocksServer::Impl::negotiate4(int fd, Session& s)
{
    // serve has already taken the version byte; putting it back keeps the record whole and the
    // offsets below true to the wire.
    s.request = "\x04";
    if (!readBytes(fd, s.request, 7))
        return false;
    // High byte first: 0x1F and 0x90 give 8080.
    s.port = uint8At(s.request, 2) << 8 | uint8At(s.request, 3);
    char ip[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, s.request.data() + 4, ip, sizeof ip);
    s.host = ip;
    std::string userId;
    if (!readZeroTerminated(fd, s.request, userId))
        return false;
    bool socks4a = s.request.compare(4, 3, std::string(3, '\0')) == 0 && s.request[7] != 0;
    if (socks4a) {
        s.host.clear();
        if (!readZeroTerminated(fd, s.request, s.host))
            return false;
    }
    return true;
}

bool FakeSocksServer::Impl::negotiate5(int fd, Session& s)
{
    s.greeting = "\x05";
    // The second byte tells how many method bytes follow.
    if (!readBytes(fd, s.greeting, 1) || !readBytes(fd, s.greeting, uint8At(s.greeting, 1)))
        return false;
    bool needAuth = !options.user.empty();
    char wanted = needAuth ? 2 : 0;
    // Searched from index 2, past version and count: a count of 2 would otherwise look like an
    // offer of method 2.
    bool offered = s.greeting.find(wanted, 2) != std::string::npos;
    char method[2] = {5, offered ? wanted : static_cast<char>(0xFF)};
    // Recorded before the answer 0xFF goes out, so a client that has seen the refusal finds the
    // session listed.
    if (!offered) {
        record(s);
        sendAll(fd, method, 2);
        return false;
    }
    sendAll(fd, method, 2);
    if (needAuth) {
        // Two bytes, version and name length, then the name; the password follows with a length
        // byte of its own.
        if (!readBytes(fd, s.auth, 2) || !readBytes(fd, s.auth, uint8At(s.auth, 1)))
            return false;
        std::string user = s.auth.substr(2);
        if (!readBytes(fd, s.auth, 1))
            return false;
        // Where the password will start, with its length one byte before: for the user "bob", 2 +
        // 3 + 1 gives 6 and the length is at 5.
        size_t passAt = s.auth.size();
        if (!readBytes(fd, s.auth, uint8At(s.auth, passAt - 1)))
            return false;
        bool pass = user == options.user && s.auth.substr(passAt) == options.password;
        char status[2] = {1, pass ? char(0) : char(1)};
        // Only a failed login is recorded here; one that passes goes on to the request and is
        // recorded in finish.
        if (!pass)
            record(s);
        sendAll(fd, status, 2);
        if (!pass)
            return false;
    }
    return readRequest5(fd, s);
}

bool FakeSocksServer::Impl::readRequest5(int fd, Session& s)
{
    if (!readBytes(fd, s.request, 4))
        return false;
    int type = uint8At(s.request, 3);
    if (type == 1 || type == 4) {
        size_t len = type == 1 ? 4 : 16;
        if (!readBytes(fd, s.request, len))
            return false;
        char text[INET6_ADDRSTRLEN];
        ::inet_ntop(type == 1 ? AF_INET : AF_INET6, s.request.data() + 4, text, sizeof text);
        s.host = text;
    } else if (type == 3) {
        if (!readBytes(fd, s.request, 1) || !readBytes(fd, s.request, uint8At(s.request, 4)))
            return false;
        // The name starts after the four fixed bytes and its length byte.
        s.host = s.request.substr(5);
    } else {
        return false;
    }
    if (!readBytes(fd, s.request, 2))
        return false;
    // The port is the last two bytes, wherever the address length has put them.
    size_t at = s.request.size() - 2;
    s.port = uint8At(s.request, at) << 8 | uint8At(s.request, at + 1);
    return true;
}

void FakeSocksServer::Impl::finish(int fd, Session& s)
{
    const bool relayed = !options.relayHost.empty();
    // Without Grant no connection is tried. relayHost changes only where the connection goes; the
    // session keeps the requested host and port.
    int target = options.reply != Reply::Grant ? -1
                 : relayed ? connectTarget(options.relayHost, options.relayPort)
                           : connectTarget(s.host, s.port);
    s.granted = target >= 0;
    record(s);
    std::string reply;
    // The SOCKS4 reply has 8 bytes: a zero, 90 for granted or 91 for refused, and six zeros.
    if (s.version == 4)
        reply = std::string{0, s.granted ? char(90) : char(91)} + std::string(6, '\0');
    else
        reply = socks5Reply(s.granted ? 0 : 5, options.replyAddressType);
    if (sendAll(fd, reply.data(), reply.size()) && s.granted)
        relay(fd, target);
    if (target >= 0)
        ::close(target);
}

FakeSocksServer::FakeSocksServer() : FakeSocksServer(Options()) {}

FakeSocksServer::FakeSocksServer(Options options) : m_impl(std::make_unique<Impl>())
{
    // Set before the acceptor is made, since serve reads the options without a lock.
    m_impl->options = std::move(options);
    const ConnectionGate whole; // served once the member holds it
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { m_impl->serve(fd); }, whole);
}

FakeSocksServer::~FakeSocksServer()
{
    // Before m_impl goes, as the handler works on it.
    stop();
}

int FakeSocksServer::port() const
{
    return m_impl->acceptor->port();
}

std::vector<FakeSocksServer::Session> FakeSocksServer::sessions() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->sessions;
}

void FakeSocksServer::stop()
{
    m_impl->acceptor->stop();
}

std::string wireBytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string portBytes(int port)
{
    // 8080 gives the bytes 0x1F and 0x90.
    return wireBytes({port >> 8, port & 0xFF});
}

} // namespace ovtest
