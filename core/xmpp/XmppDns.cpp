/*
 * Finds the host and port of a service by asking DNS for its SRV record over UDP, and falls back
 * to the domain itself on port 5222. XmppDns_ResolveSrv copies the settings, reads the name
 * servers from the configured file and asks them one after another. For each one askServer sends
 * what XmppDns_BuildQuery wrote and passes incoming datagrams to XmppDns_ParseAnswer until one
 * settles the question or the time is up. The settings are shared by all callers and guarded by a
 * mutex.
 */
#include "core/xmpp/XmppDns.h"
#include "core/xmpp/XmppTime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const XmppDnsConfig kDefault = {"/etc/resolv.conf", 53, 5000};
// Guards the three settings below, which are written and read together.
std::mutex g_configMutex;
std::string g_resolvConf = kDefault.resolvConf;
unsigned short g_port = kDefault.port;
int g_timeoutMs = kDefault.timeoutMs;

uint16_t get16(const unsigned char* p)
{
    // Network byte order, high byte first: 0x14 0x66 gives 5222.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Reads a possibly compressed name at pos; the position after it in *next.
bool readName(const unsigned char* msg, size_t len, size_t pos, std::string* out, size_t* next)
{
    out->clear();
    bool jumped = false;
    // Every label and every pointer costs one hop, so pointers that form a loop end in failure
    // after 64.
    for (int hops = 0; hops < 64; ++hops) {
        if (pos >= len)
            return false;
        unsigned char l = msg[pos];
        if ((l & 0xC0) == 0xC0) {
            if (pos + 1 >= len)
                return false;
            // Only the first pointer fixes the position after the name, since what follows a jump
            // lies elsewhere in the message. The caller may pass the same variable as pos and
            // next, because pos is held by value.
            if (!jumped)
                *next = pos + 2;
            jumped = true;
            // The low 14 bits are an offset from the start of the message: 0xC0 0x0C continues at
            // byte 12, right behind the header.
            pos = static_cast<size_t>((l & 0x3F) << 8 | msg[pos + 1]);
            continue;
        }
        // Only one of the two top bits is set, which is neither a pointer nor a length; past this
        // point l is at most 63.
        if (l & 0xC0)
            return false;
        if (l == 0) {
            if (!jumped)
                *next = pos + 1;
            return true;
        }
        if (pos + 1 + l > len || out->size() + l + 1 > 255)
            return false;
        if (!out->empty())
            *out += '.';
        out->append(reinterpret_cast<const char*>(msg + pos + 1), l);
        pos += 1 + l;
    }
    return false;
}

uint16_t randomId()
{
    uint16_t id = 0;
    if (getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id))
        id = static_cast<uint16_t>(XmppTimeMs() * 2654435761u >> 7);
    return id;
}

// Sends the query to one server and waits for its matching answer: 1 record
// found, 0 answered without one, -1 no valid answer in time or a failed server.
int askServer(const char* server, unsigned short port, int timeoutMs, const char* name, char* target,
              size_t targetSize, unsigned short* outPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, server, &addr.sin_addr) != 1)
        return -1;
    unsigned char query[512];
    uint16_t id = randomId();
    int qlen = XmppDns_BuildQuery(name, id, query, sizeof query);
    if (qlen < 0)
        return -1;
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    int found = -1;
    // A connected socket takes datagrams from that server only.
    if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(sock, query, static_cast<size_t>(qlen), 0) == qlen) {
        // The deadline is fixed once, so unrelated datagrams use up the wait instead of extending
        // it.
        uint64_t end = XmppTimeMs() + static_cast<uint64_t>(timeoutMs);
        unsigned char answer[4096];
        for (uint64_t now = XmppTimeMs(); now < end; now = XmppTimeMs()) {
            pollfd p{sock, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(end - now)) <= 0)
                continue;
            ssize_t n = ::recv(sock, answer, sizeof answer, 0);
            if (n <= 0)
                continue;
            int rc =
                XmppDns_ParseAnswer(answer, static_cast<size_t>(n), id, name, target, targetSize, outPort);
            // -1 means the datagram is malformed or does not match this query, so waiting goes on.
            // -2 is a matching answer that reports an error: waiting longer is pointless, and the
            // caller gets -1 so that it tries the next server.
            if (rc != -1) {
                found = rc == -2 ? -1 : rc;
                break;
            }
        }
    }
    ::close(sock);
    return found;
}

} // namespace

void XmppDns_SetConfig(const XmppDnsConfig* config)
{
    const XmppDnsConfig& c = config ? *config : kDefault;
    std::lock_guard<std::mutex> lock(g_configMutex);
    // Each unset field falls back on its own: a null path, port 5353 and timeout 0 give the
    // default path, 5353 and 5000. The path is copied, so the caller's string need not outlive the
    // call.
    g_resolvConf = c.resolvConf ? c.resolvConf : kDefault.resolvConf;
    g_port = c.port ? c.port : kDefault.port;
    g_timeoutMs = c.timeoutMs > 0 ? c.timeoutMs : kDefault.timeoutMs;
}

int XmppDns_ReadNameServers(const char* path, char servers[][16], int max)
{
    std::ifstream in(path);
    int count = 0;
    std::string line;
    while (count < max && std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key >> value) || key != "nameserver")
            continue;
        in_addr a{};
        // A dotted IPv4 address has at most 15 characters, which fits the 16-byte slot with its
        // terminator. Other values, IPv6 addresses among them, are skipped without using up a
        // slot; a file that cannot be opened yields 0.
        if (value.size() < 16 && inet_pton(AF_INET, value.c_str(), &a) == 1)
            std::snprintf(servers[count++], 16, "%s", value.c_str());
    }
    return count;
}

int XmppDns_BuildQuery(const char* name, uint16_t id, unsigned char* buf, size_t size)
{
    size_t nameLen = std::strlen(name);
    // Each dot turns into a length byte, so the encoded name needs two bytes more than the text:
    // the first length and the closing zero. "a.bc" becomes 1 a 2 b c 0, and the whole query takes
    // 12 + 6 + 4 = 22 bytes. This one check covers all the writes below.
    if (nameLen == 0 || nameLen > 253 || size < 12 + nameLen + 2 + 4)
        return -1;
    const unsigned char header[12] = {static_cast<unsigned char>(id >> 8),
                                      static_cast<unsigned char>(id),
                                      0x01,
                                      0x00,
                                      0,
                                      1,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
    std::memcpy(buf, header, sizeof header);
    size_t pos = 12;
    const char* label = name;
    while (*label) {
        const char* dot = std::strchr(label, '.');
        size_t l = dot ? static_cast<size_t>(dot - label) : std::strlen(label);
        // A leading or doubled dot gives an empty label, whose zero length would end the name
        // early; 63 is the longest length that leaves the two pointer bits clear.
        if (l == 0 || l > 63)
            return -1;
        buf[pos++] = static_cast<unsigned char>(l);
        std::memcpy(buf + pos, label, l);
        pos += l;
        label += l + (dot ? 1 : 0);
    }
    buf[pos++] = 0;
    const unsigned char tail[4] = {0, XMPP_DNS_TYPE_SRV, 0, 1};
    std::memcpy(buf + pos, tail, 4);
    return static_cast<int>(pos + 4);
}

int XmppDns_ParseAnswer(const unsigned char* msg, size_t len, uint16_t id, const char* name, char* target,
                        size_t targetSize, unsigned short* port)
{
    // The reply must carry the id of the query and have its response bit set.
    if (len < 12 || get16(msg) != id || !(msg[2] & 0x80))
        return -1;
    uint16_t qd = get16(msg + 4), an = get16(msg + 6);
    size_t pos = 12;
    std::string qname;
    for (uint16_t i = 0; i < qd; ++i) {
        // The echoed question has to be the name asked for, compared without regard to case, as
        // DNS names are.
        if (!readName(msg, len, pos, &qname, &pos) || pos + 4 > len || strcasecmp(qname.c_str(), name) != 0)
            return -1;
        pos += 4;
    }
    if (qd != 1)
        return -1;
    int rcode = msg[3] & 0x0F;
    if (rcode == 3)
        return 0; // the name does not exist
    if (rcode != 0)
        return -2;
    int found = 0;
    std::string rname;
    for (uint16_t i = 0; i < an; ++i) {
        // The owner name is read only to get past it; ten bytes of type, class, time to live and
        // data length follow.
        if (!readName(msg, len, pos, &rname, &pos) || pos + 10 > len)
            return -1;
        uint16_t type = get16(msg + pos);
        uint16_t rdlen = get16(msg + pos + 8);
        size_t rdata = pos + 10;
        if (rdata + rdlen > len)
            return -1;
        // Priority, weight and port take six bytes and the target at least one more. Records of
        // other types are stepped over by their length.
        if (type == XMPP_DNS_TYPE_SRV && rdlen >= 7) {
            std::string host;
            size_t after = 0;
            // The bound is the whole message rather than the record, because a compressed target
            // may point back to an earlier name.
            if (!readName(msg, len, rdata + 6, &host, &after) || host.size() + 1 > targetSize)
                return -1;
            std::snprintf(target, targetSize, "%s", host.c_str());
            *port = get16(msg + rdata + 4);
            found = 1;
        }
        pos = rdata + rdlen;
    }
    return found;
}

int XmppDns_ResolveSrv(const char* service, const char* proto, const char* domain, char* target,
                       size_t targetSize, unsigned short* port)
{
    std::string conf;
    unsigned short dnsPort;
    int timeoutMs;
    {
        // The lock is held only for the copy, so a slow lookup does not block XmppDns_SetConfig or
        // other lookups.
        std::lock_guard<std::mutex> lock(g_configMutex);
        conf = g_resolvConf;
        dnsPort = g_port;
        timeoutMs = g_timeoutMs;
    }
    // Service "xmpp-client", proto "tcp" and domain "example.org" give
    // "_xmpp-client._tcp.example.org".
    std::string name = std::string("_") + service + "._" + proto + "." + domain;
    char servers[XMPP_DNS_MAX_SERVERS][16];
    int count = XmppDns_ReadNameServers(conf.c_str(), servers, XMPP_DNS_MAX_SERVERS);
    // Each server gets the full timeout, so with 5000 two silent servers delay the fallback by
    // about ten seconds.
    for (int i = 0; i < count; ++i) {
        int rc = askServer(servers[i], dnsPort, timeoutMs, name.c_str(), target, targetSize, port);
        if (rc == 1)
            return 1;
        // A valid answer without a record is final, so the remaining servers are not asked.
        if (rc == 0)
            break;
    }
    std::snprintf(target, targetSize, "%s", domain);
    *port = 5222;
    // The 0 tells the caller that target and port hold the fallback and not a record.
    return 0;
}
