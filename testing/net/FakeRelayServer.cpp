/*
 * Pairs two connections by transaction id and side and copies whole packets from one to the other.
 * The acceptor hands each socket to serve, which reads the REGISTER, answers it, enters the socket
 * in m_registered, then loops over awaitPacket, readPacket and waitForPartner until one fails, and
 * finishes in leave. m_mutex guards that map, the answers, the time-out, the hook and the packet
 * records; m_changed wakes serve calls that wait for a partner.
 */
#include "testing/net/FakeRelayServer.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace ovtest {
namespace {

const uint32_t kHeader = 26;
// The total length a packet may announce: 1048576 payload bytes plus 26 of header, 1048602. It
// bounds the buffer that readPacket allocates from a length the client chose.
const uint32_t kMaxPacket = (1u << 20) + kHeader;
const int kReadMs = 30000;
// A registered connection waits this long for its next packet and for its
// partner: longer than the creators' own wait for their peer (about 1650 s),
// and far past the read time-out.
const int kIdleMs = 1800000;
const int kStopCheckMs = 100;
// Connections served at the same time.
const int kMaxConnections = 64;

// Reads exactly size bytes within the time limit.
bool readBounded(int fd, char* data, size_t size, int timeout_ms)
{
    while (size > 0) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, timeout_ms) <= 0)
            return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        // recv may deliver less than asked, so the rest is read behind it in the next round.
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string keyOf(const std::string& transid, int side)
{
    // Side 0 of id "abc" gives "abc/0". The mask keeps the side to one bit, so side ^ 1 is the
    // partner's key.
    return transid + "/" + std::to_string(side & 1);
}

} // namespace

std::string relayPacket(uint16_t param1, int type, const std::string& transid, const std::string& payload)
{
    // Zeros everywhere first: param2, byte 9 and the unused end of the id field are not written
    // below.
    std::string bytes(kHeader, '\0');
    // The length counts the header too, so an empty payload gives 26, sent as 0 0 0 26 with the
    // high byte first.
    const uint32_t length = kHeader + uint32_t(payload.size());
    bytes[0] = char(length >> 24);
    bytes[1] = char(length >> 16);
    bytes[2] = char(length >> 8);
    bytes[3] = char(length);
    bytes[4] = char(param1 >> 8);
    bytes[5] = char(param1);
    bytes[8] = char(type);
    // The id fills bytes 10 to 25: a longer one is cut at 16, a shorter one keeps its zero
    // padding, which readPacket strips again.
    std::memcpy(&bytes[10], transid.data(), std::min<size_t>(transid.size(), 16));
    return bytes + payload;
}

FakeRelayServer::FakeRelayServer() : FakeRelayServer(std::string()) {}

FakeRelayServer::FakeRelayServer(const std::string& address, const ConnectionGate* gate)
    : FakeRelayServer(address, 0, gate)
{}

FakeRelayServer::FakeRelayServer(const std::string& address, int port, const ConnectionGate* gate)
    : m_readMs(kReadMs)
{
    const ConnectionGate whole; // served once the member holds it
    // serve uses m_acceptor to wait and to notice a stop, and the pointer is null until this
    // assignment is done, hence a gate in either case.
    m_acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { serve(fd); }, port, address,
                                                    gate ? gate : &whole);
}

FakeRelayServer::~FakeRelayServer()
{
    m_acceptor->stop();
}

void FakeRelayServer::setAnswer(int side, Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[side & 1] = answer;
}

void FakeRelayServer::setReadTimeoutMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero or less restores the default. The value must stay positive, since awaitPacket divides
    // by it.
    m_readMs = ms > 0 ? ms : kReadMs;
}

void FakeRelayServer::setIdleHook(IdleHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idleHook = std::move(hook);
}

std::vector<FakeRelayServer::Record> FakeRelayServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<FakeRelayServer::Record> FakeRelayServer::forwarded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_forwarded;
}

bool FakeRelayServer::readPacket(int fd, std::string& bytes, Record& record)
{
    int readMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied, so that the lock is not held during the slow reads below.
        readMs = m_readMs;
    }
    char head[kHeader];
    if (!readBounded(fd, head, 4, readMs))
        return false;
    // Read as unsigned bytes: a plain char may be signed, and a byte from 128 up would then spoil
    // the shifted sums.
    const uint8_t* u = reinterpret_cast<const uint8_t*>(head);
    record.length = (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
    // Checked before the length is used: below 26 the fixed header offsets would lie outside the
    // buffer, and below 4 the subtraction would wrap around.
    if (record.length < kHeader || record.length > kMaxPacket)
        return false;
    bytes.assign(head, 4);
    bytes.resize(record.length);
    if (!readBounded(fd, &bytes[4], record.length - 4, readMs))
        return false;
    u = reinterpret_cast<const uint8_t*>(bytes.data());
    record.param1 = uint16_t((u[4] << 8) | u[5]);
    record.param2 = uint16_t((u[6] << 8) | u[7]);
    // The type is signed: byte 255 becomes -1, which serve still maps to side 1.
    record.type = static_cast<signed char>(bytes[8]);
    record.transid.assign(bytes.data() + 10, 16);
    // Cuts the id at its first zero byte; one that fills all 16 bytes stays whole.
    record.transid.resize(std::strlen(record.transid.c_str()));
    record.payload = bytes.substr(kHeader);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(record);
    return true;
}

bool FakeRelayServer::awaitPacket(int fd, const std::string& transid, int side)
{
    const auto start = std::chrono::steady_clock::now();
    int told = 0;
    // In steps, so that a stop ends the wait soon.
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kStopCheckMs);
        // Positive also covers a closed connection, which readPacket then notices; negative is a
        // poll error.
        if (ready != 0)
            return ready > 0;
        if (m_acceptor->stopping())
            return false;
        const int waited = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
        if (waited >= kIdleMs)
            return false;
        IdleHook hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counts whole read time-outs: at 30000 ms, a wait of 60050 ms gives 2, so the hook is
            // due if told is still 1. told then keeps it quiet until 90000 ms.
            if (waited / m_readMs > told) {
                told = waited / m_readMs;
                hook = m_idleHook;
            }
        }
        // Called without the lock, so the hook may itself call methods that take it, such as
        // received().
        if (hook)
            hook(transid, side, waited);
    }
}

// Returns the partner's socket, or -1 after a stop or the idle time. The partner may leave once
// the lock is released, so serve looks it up again before sending.
int FakeRelayServer::waitForPartner(const std::string& transid, int side)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::string key = keyOf(transid, side ^ 1);
    // In steps, so that a stop (which does not notify here) ends the wait soon.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdleMs);
    while (!m_registered.count(key) && !m_acceptor->stopping() && std::chrono::steady_clock::now() < until)
        m_changed.wait_for(lock, std::chrono::milliseconds(kStopCheckMs));
    const auto found = m_registered.find(key);
    return found == m_registered.end() ? -1 : found->second;
}

void FakeRelayServer::leave(const std::string& transid, int side)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removed before serve returns, so that the partner can no longer find this socket and write
    // to it.
    m_registered.erase(keyOf(transid, side));
    // The other side sees the relay connection end, as with a real relay.
    const auto partner = m_registered.find(keyOf(transid, side ^ 1));
    if (partner != m_registered.end())
        ::shutdown(partner->second, SHUT_RDWR);
    m_changed.notify_all();
}

void FakeRelayServer::serve(int fd)
{
    // A long-running server serves any number of connections one after the
    // other, a limited number at once.
    struct Served {
        std::atomic<int>& count;
        ~Served() { --count; }
    } served{m_serving};
    // The 65th connection raises the count to 65 and is dropped; served lowers it again on this
    // return as on the others.
    if (++m_serving > kMaxConnections)
        return;
    std::string bytes;
    Record first;
    if (!readPacket(fd, bytes, first) || first.param1 != 1)
        return;
    const int side = first.type & 1;
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = m_answers[side];
    }
    if (answer == Answer::Silent) {
        m_acceptor->waitForStop();
        return;
    }
    const std::string reply = relayPacket(answer == Answer::Accept ? 1 : 0, side, first.transid);
    // The answer goes out before the socket is registered, so no packet from the partner can reach
    // the client ahead of it.
    if (!sendAll(fd, reply.data(), reply.size()) || answer == Answer::Refuse)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registered[keyOf(first.transid, side)] = fd;
        m_changed.notify_all();
    }
    Record record;
    while (awaitPacket(fd, first.transid, side) && readPacket(fd, bytes, record)) {
        if (waitForPartner(first.transid, side) < 0)
            break;
        // Held through the lookup and the send: leave needs the same lock to remove the partner,
        // so its entry stays in place while it is written to.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto partner = m_registered.find(keyOf(first.transid, side ^ 1));
        if (partner == m_registered.end() || !sendAll(partner->second, bytes.data(), bytes.size()))
            break;
        m_forwarded.push_back(record);
    }
    leave(first.transid, side);
}

} // namespace ovtest
