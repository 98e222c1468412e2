/*
 * Serves length-prefixed JSON frames over TLS, with one serve() call for each accepted connection.
 * That thread alone touches the SSL object: it sleeps in poll on the socket and an eventfd, cuts
 * what it reads into frames, hands them to the handler and records them. The sending methods only
 * put bytes in the session's queue and wake its thread. Impl's mutex guards the shared records,
 * each session's own mutex guards its queue and flags, and where both are held Impl's is taken
 * first.
 */
#include "testing/net/FakeChatServer.h"

#include "testing/HostileInput.h"
#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"

#include <json/json.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace ovtest {
namespace {

// A test server gives up on frames larger than this.
constexpr uint32_t kLargestFrame = 64u << 20;

// Appends the inflated body to text, one chunk at a time. True only when the end of the gzip
// stream was reached: a body that is empty or cut short returns false and may leave partial output
// in text, which the caller has to drop.
bool gunzipText(const std::string& body, std::string& text)
{
    z_stream stream{};
    // 31 is a 15-bit window plus 16, which makes zlib accept a gzip wrapper and nothing else.
    if (inflateInit2(&stream, 31) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = uInt(body.size());
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        text.append(chunk, sizeof chunk - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

Json::Value parseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value();
    return value;
}

// One line of JSON, as the chat server writes a message.
std::string compactText(const Json::Value& message)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, message) + "\n";
}

// Needs at least four bytes; readFrames calls it once it has eight. Unsigned bytes avoid sign
// extension of values from 0x80 up: 00 00 01 0A reads as 266.
uint32_t bigEndian(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// One accepted connection; its thread reads, the test's sends wake it.
struct Session {
    int id = 0;
    // An eventfd: a write makes it readable, which gets the thread out of poll.
    int wake = -1;
    std::mutex mutex;
    std::deque<std::string> out;
    bool closeRequested = false;
    bool live = true;
    bool peerClosed = false;
};

} // namespace

struct FakeChatServer::Impl {
    SSL_CTX* ctx = nullptr;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Frame> frames;
    std::shared_ptr<Session> latest;
    // Weak, so an entry here does not keep an ended session alive.
    std::map<int, std::weak_ptr<Session>> sessions;
    FrameHandler handler;
    bool record = true;
    int handshakes = 0;
    bool closeAfterHandshake = false;
    std::unique_ptr<LoopbackAcceptor> acceptor;

    void serve(int fd);
    void run(SSL* ssl, int fd, Session& session);
    bool readFrames(std::string& in, int connection);
    bool flush(SSL* ssl, Session& session);
    bool queue(const std::shared_ptr<Session>& session, const std::string& bytes);
    // peerClosed changes under the session's mutex, not this one. Taking this one before notifying
    // keeps the wakeup from falling between a waiter's check and its sleep, where it would be
    // lost.
    void notify()
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
    }
    template <class Pred> bool waitFor(int timeoutMs, Pred pred) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)), pred);
    }
};

// Lasts as long as the connection. A failed handshake leaves no session and is not counted.
// SSL_set_fd does not pass on ownership, so fd is still open when this returns.
void FakeChatServer::Impl::serve(int fd)
{
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    auto session = std::make_shared<Session>();
    session->wake = ::eventfd(0, EFD_CLOEXEC);
    bool closeAtOnce;
    {
        std::lock_guard<std::mutex> lock(mutex);
        session->id = ++handshakes;
        closeAtOnce = closeAfterHandshake;
        latest = session;
        sessions[session->id] = session;
        changed.notify_all();
    }
    if (!closeAtOnce)
        run(ssl, fd, *session);
    {
        // live goes false before wake is closed. queue() writes to wake only while it holds this
        // mutex and sees live true, so it cannot hit a closed or reused descriptor.
        std::lock_guard<std::mutex> lock(session->mutex);
        session->live = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.erase(session->id);
    }
    ::close(session->wake);
    SSL_free(ssl);
    notify();
}

void FakeChatServer::Impl::run(SSL* ssl, int fd, Session& session)
{
    std::string in;
    char data[16384];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {session.wake, POLLIN, 0}};
        // Decrypted bytes may already wait inside the SSL object, where poll cannot see them; then
        // poll is skipped, both revents stay 0 and the read follows at once.
        if (SSL_pending(ssl) == 0 && ::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            // Reading resets the counter, so several sends may collapse into one wakeup; flush
            // therefore takes the whole queue.
            uint64_t count = 0;
            (void)!::read(session.wake, &count, sizeof count);
            if (!flush(ssl, session))
                return;
        }
        if (SSL_pending(ssl) == 0 && !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const int n = SSL_read(ssl, data, sizeof data);
        // An orderly shutdown and a failed read both count as the peer's close. Waiters learn of
        // it from serve()'s last notify().
        if (n <= 0) {
            std::lock_guard<std::mutex> lock(session.mutex);
            session.peerClosed = true;
            return;
        }
        in.append(data, size_t(n));
        if (!readFrames(in, session.id))
            return;
    }
}

// Writes what the test queued; false when the connection is to end.
bool FakeChatServer::Impl::flush(SSL* ssl, Session& session)
{
    std::deque<std::string> out;
    bool close;
    {
        std::lock_guard<std::mutex> lock(session.mutex);
        // Swapped out so that the lock is not held during SSL_write, which can block while the
        // peer does not read.
        out.swap(session.out);
        close = session.closeRequested;
    }
    for (const std::string& bytes : out) {
        if (SSL_write(ssl, bytes.data(), int(bytes.size())) != int(bytes.size()))
            return false;
    }
    // Bytes queued before a close request still go out first.
    return !close;
}

// Cuts whole frames off the front of in and leaves a partial one for the next read. The length
// counts the 8-byte header: with 20 bytes buffered and a first length of 12, a frame with 4 body
// bytes is taken and 8 bytes stay. False ends the connection.
bool FakeChatServer::Impl::readFrames(std::string& in, int connection)
{
    while (in.size() >= 8) {
        const uint32_t length = bigEndian(in);
        // A length under 8 would wrap length - 8, and a length of 0 would never shorten in.
        if (length < 8 || length > kLargestFrame)
            return false;
        if (in.size() < length)
            return true;
        Frame frame;
        frame.length = length;
        frame.zip = uint8_t(in[5]);
        const std::string body = in.substr(8, length - 8);
        in.erase(0, length);
        // A zipped body that does not inflate still counts as a frame, with empty text and a null
        // value.
        if (frame.zip != 1)
            frame.text = body;
        else if (!gunzipText(body, frame.text))
            frame.text.clear();
        frame.value = parseJson(frame.text);
        frame.connection = connection;
        // Called without the mutex, so that the handler can answer through sendTo(), which locks
        // it.
        if (handler)
            handler(frame);
        std::lock_guard<std::mutex> lock(mutex);
        if (record)
            frames.push_back(std::move(frame));
        changed.notify_all();
    }
    return true;
}

// True means the bytes were queued and the thread woken, not that they reached the peer.
bool FakeChatServer::Impl::queue(const std::shared_ptr<Session>& session, const std::string& bytes)
{
    if (!session)
        return false;
    std::lock_guard<std::mutex> lock(session->mutex);
    if (!session->live)
        return false;
    session->out.push_back(bytes);
    const uint64_t one = 1;
    return ::write(session->wake, &one, sizeof one) == sizeof one;
}

FakeChatServer::FakeChatServer(const Tls& tls) : FakeChatServer(tls, 0) {}

FakeChatServer::FakeChatServer(const Tls& tls, int port, const ConnectionGate* gate)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(m_impl->ctx, tls.certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_impl->ctx, tls.keyPath.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("chat server: cannot load the certificate");
    const ConnectionGate whole; // served once the member holds it
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { m_impl->serve(fd); }, port, "",
                                                          gate ? gate : &whole);
}

FakeChatServer::~FakeChatServer()
{
    // Connections build their SSL objects from ctx, so the acceptor is stopped before ctx is
    // freed.
    stop();
    SSL_CTX_free(m_impl->ctx);
}

int FakeChatServer::port() const
{
    return m_impl->acceptor->port();
}

int FakeChatServer::accepted() const
{
    return m_impl->acceptor->accepted();
}

int FakeChatServer::handshakes() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->handshakes;
}

void FakeChatServer::setCloseAfterHandshake(bool close)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->closeAfterHandshake = close;
}

void FakeChatServer::setFrameHandler(FrameHandler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

void FakeChatServer::setRecording(bool record)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->record = record;
}

std::vector<FakeChatServer::Frame> FakeChatServer::frames() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames;
}

bool FakeChatServer::waitForFrames(size_t n, int timeoutMs) const
{
    return m_impl->waitFor(timeoutMs, [&] { return m_impl->frames.size() >= n; });
}

bool FakeChatServer::waitForHandshakes(int n, int timeoutMs) const
{
    return m_impl->waitFor(timeoutMs, [&] { return m_impl->handshakes >= n; });
}

bool FakeChatServer::waitForPeerClose(int timeoutMs) const
{
    return m_impl->waitFor(timeoutMs, [&] {
        // latest outlasts its connection, so a close that has already happened is still seen. This
        // is the one place that holds both mutexes.
        std::shared_ptr<Session> session = m_impl->latest;
        if (!session)
            return false;
        std::lock_guard<std::mutex> lock(session->mutex);
        return session->peerClosed;
    });
}

bool FakeChatServer::sendRaw(const std::string& bytes)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // The copied pointer keeps the session alive once the mutex is released, even if a newer
        // connection becomes the latest.
        session = m_impl->latest;
    }
    return m_impl->queue(session, bytes);
}

bool FakeChatServer::sendTo(int connection, const Json::Value& message, bool compress)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto it = m_impl->sessions.find(connection);
        if (it != m_impl->sessions.end())
            session = it->second.lock();
    }
    return m_impl->queue(session, frame(compactText(message), compress));
}

bool FakeChatServer::isOpen(int connection) const
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto it = m_impl->sessions.find(connection);
        if (it != m_impl->sessions.end())
            session = it->second.lock();
    }
    if (!session)
        return false;
    std::lock_guard<std::mutex> lock(session->mutex);
    return session->live && !session->peerClosed;
}

bool FakeChatServer::send(const Json::Value& message, bool compress)
{
    return sendRaw(frame(compactText(message), compress));
}

void FakeChatServer::closeConnection()
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        session = m_impl->latest;
    }
    if (!session)
        return;
    std::lock_guard<std::mutex> lock(session->mutex);
    if (!session->live)
        return;
    session->closeRequested = true;
    const uint64_t one = 1;
    (void)!::write(session->wake, &one, sizeof one);
}

void FakeChatServer::stop()
{
    m_impl->acceptor->stop();
}

// The big-endian length fills bytes 0 to 3 and the zip flag byte 5; the rest is zero. The length
// covers the header and the body as sent, after compression: a plain text of 8 bytes gives 16, so
// the header starts 00 00 00 10.
std::string FakeChatServer::frame(const std::string& text, bool compress)
{
    const std::string body = compress ? gzipped(text) : text;
    const uint32_t length = uint32_t(body.size() + 8);
    std::string header = {char(length >> 24),
                          char(length >> 16),
                          char(length >> 8),
                          char(length),
                          0,
                          char(compress ? 1 : 0),
                          0,
                          0};
    return header + body;
}

} // namespace ovtest
