/*
 * Asks a SOCKS4 or SOCKS5 proxy, over an already connected socket, to open a connection to a host
 * and port. The messages are built as byte strings and pass through helpers that send or receive
 * an exact number of bytes. One deadline, fixed at the start, is shared by all the steps. After
 * success the socket carries the target's own stream.
 */
#include "core/xmpp/XmppSocks.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppTime.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>

namespace {

const int kStepWaitMs = 1000;

// Time left before the handshake's deadline (none: a step's own wait).
struct Deadline {
    uint64_t end;
    bool bounded;
    // Gives the next wait in ms, or -1 once time is up. With end 5000 it gives 1000 at time 2000,
    // 300 at 4700 and -1 at 5000.
    int wait() const
    {
        if (!bounded)
            return kStepWaitMs;
        uint64_t now = XmppTimeMs();
        if (now >= end)
            return -1;
        return static_cast<int>(std::min<uint64_t>(end - now, kStepWaitMs));
    }
};

// Returns the bytes sent, fewer than asked when the deadline passes or the socket fails; send()
// compares the count.
size_t sendAll(int sock, const std::string& data, const Deadline& dl)
{
    size_t sent = 0;
    while (sent < data.size()) {
        int ms = dl.wait();
        if (ms < 0)
            break;
        if (XmppSock_WaitWritable(sock, ms) != 1)
            continue;
        ssize_t n = ::send(sock, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && !XmppSock_IsRecoverable(XmppSock_MapErrno(errno)))
            break;
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    return sent;
}

// Never asks for more than len bytes, since anything after the proxy's reply already belongs to
// the target's stream and must stay in the socket.
bool recvAll(int sock, unsigned char* buf, size_t len, const Deadline& dl)
{
    size_t got = 0;
    while (got < len) {
        int ms = dl.wait();
        if (ms < 0)
            return false;
        if (XmppSock_WaitReadable(sock, ms) != 1)
            continue;
        ssize_t n = ::recv(sock, buf + got, len - got, 0);
        // The proxy closed the connection before the reply was complete.
        if (n == 0)
            return false;
        if (n < 0 && !XmppSock_IsRecoverable(XmppSock_MapErrno(errno)))
            return false;
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    return true;
}

bool send(int sock, const std::string& data, const Deadline& dl)
{
    return sendAll(sock, data, dl) == data.size();
}

std::string portBytes(unsigned short port)
{
    // High byte first, as the protocol wants: 5222 is 0x1466 and gives 0x14, 0x66.
    return std::string{static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
}

// Reads the rest of a CONNECT reply after its first four bytes, by address type.
bool readBoundAddress(int sock, unsigned char atyp, const Deadline& dl)
{
    // The largest read is a 255-byte name plus two port bytes, 257. The address itself is not
    // used, but must be read off the socket or it would be taken for the target's first data.
    unsigned char buf[258];
    size_t len;
    if (atyp == 1) {
        len = 4 + 2;
    } else if (atyp == 4) {
        len = 16 + 2;
    } else if (atyp == 3) {
        if (!recvAll(sock, buf, 1, dl))
            return false;
        len = static_cast<size_t>(buf[0]) + 2;
    } else {
        return false;
    }
    return recvAll(sock, buf, len, dl);
}

int socks5(int sock, const char* host, unsigned short port, const char* user, const char* pass,
           const Deadline& dl)
{
    size_t hostLen = std::strlen(host);
    bool creds = user && pass && *user && *pass;
    // Host, user and password lengths each travel in a single byte, so 255 is the limit.
    if (hostLen > 255 || (creds && (std::strlen(user) > 255 || std::strlen(pass) > 255)))
        return 0;
    // Offers "no login" and, when both user and password are present, also "user and password".
    // The lengths are explicit because the messages contain zero bytes.
    std::string greeting = creds ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
    unsigned char reply[4];
    if (!send(sock, greeting, dl) || !recvAll(sock, reply, 2, dl) || reply[0] != 0x05)
        return 0;
    if (creds && reply[1] == 0x02) {
        std::string auth = "\x01";
        auth += static_cast<char>(std::strlen(user));
        auth += user;
        auth += static_cast<char>(std::strlen(pass));
        auth += pass;
        // This overwrites reply[1], so the check below sees the login status here and the chosen
        // method otherwise; zero means go on in both cases.
        if (!send(sock, auth, dl) || !recvAll(sock, reply, 2, dl))
            return 0;
    }
    if (reply[1] != 0x00)
        return 0;
    std::string req("\x05\x01\x00", 3);
    in_addr addr{};
    // An IPv4 address is sent as four bytes, already in network order. Any other host goes as a
    // name, which the proxy resolves.
    if (inet_pton(AF_INET, host, &addr) == 1) {
        req += '\x01';
        req.append(reinterpret_cast<const char*>(&addr.s_addr), 4);
    } else {
        req += '\x03';
        req += static_cast<char>(hostLen);
        req += host;
    }
    req += portBytes(port);
    if (!send(sock, req, dl) || !recvAll(sock, reply, 4, dl))
        return 0;
    if (reply[0] != 0x05 || reply[1] != 0x00)
        return 0;
    return readBoundAddress(sock, reply[3], dl) ? 1 : 0;
}

int socks4(int sock, const char* host, unsigned short port, const Deadline& dl)
{
    in_addr addr{};
    // This form of the request carries only an IPv4 address, so a host name fails before anything
    // is sent.
    if (inet_pton(AF_INET, host, &addr) != 1)
        return 0;
    std::string req("\x04\x01", 2);
    req += portBytes(port);
    req.append(reinterpret_cast<const char*>(&addr.s_addr), 4);
    // Ends an empty user id.
    req += '\0';
    unsigned char reply[8];
    if (!send(sock, req, dl) || !recvAll(sock, reply, 8, dl))
        return 0;
    // 0x5A is the reply code for a granted request.
    return reply[0] == 0x00 && reply[1] == 0x5A ? 1 : 0;
}

} // namespace

// Returns 1 when the proxy opened the connection, else 0. The socket is left open either way, but
// after a 0 part of the exchange may have taken place, so it can't be reused for another try. Any
// version but 5 is handled as 4, which ignores user and pass.
int XmppSocks_Handshake(int version, int sock, const char* host, unsigned short port, const char* user,
                        const char* pass, int timeoutMs)
{
    if (!host || !*host || port == 0)
        return 0;
    // A timeout of 0 or less sets no overall limit; the steps then keep waiting in rounds of
    // kStepWaitMs.
    Deadline dl{XmppTimeMs() + static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 0), timeoutMs > 0};
    return version == 5 ? socks5(sock, host, port, user, pass, dl) : socks4(sock, host, port, dl);
}
