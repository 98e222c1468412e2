/*
 * Serves scripted HTTP replies over plain or TLS sockets. The acceptor hands each accepted
 * descriptor to serve, which does the TLS handshake if there is a context and then lets exchange
 * loop: read a request, record it, choose a reply, send it, and go on until one side ends the
 * connection. Replies, handler and recorded requests are shared between the connections and the
 * test's thread under the mutex in Impl. That mutex is free while a handler runs or a reply is
 * sent.
 */
#include "testing/net/FakeHttpServer.h"

#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <atomic>
#include <thread>

namespace ovtest {
namespace {

// A plain or TLS connection with the bytes received but not yet consumed.
struct Conn {
    // Borrowed: the destructor frees the TLS session but does not close the descriptor.
    int fd = -1;
    int id = 0;
    SSL* ssl = nullptr;
    // May hold more than the current request needs; what is left over is the start of the next one
    // on a kept-alive connection.
    std::string pending;

    ~Conn() { SSL_free(ssl); }

    bool fill()
    {
        char buf[8192];
        int n = ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Makes at least n bytes pending without consuming them; false when the peer closes or fails
    // first.
    bool need(size_t n)
    {
        while (pending.size() < n)
            if (!fill())
                return false;
        return true;
    }
    bool send(const std::string& data)
    {
        if (!ssl)
            return sendAll(fd, data.data(), data.size());
        // Empty data counts as sent without a call, since SSL_write must not be given zero bytes.
        return data.empty() || SSL_write(ssl, data.data(), static_cast<int>(data.size())) > 0;
    }
    // Cuts n bytes from the front into the request's raw record.
    std::string take(size_t n, std::string& raw)
    {
        std::string out = pending.substr(0, n);
        pending.erase(0, n);
        raw += out;
        return out;
    }
    bool takeLine(std::string& raw, std::string& line)
    {
        size_t end;
        while ((end = pending.find("\r\n")) == std::string::npos)
            if (!fill())
                return false;
        // The line end goes into the raw record but is cut from the returned line.
        line = take(end + 2, raw);
        line.resize(end);
        return true;
    }
};

bool readChunkedBody(Conn& c, RecordedRequest& r)
{
    for (std::string line;;) {
        if (!c.takeLine(r.raw, line))
            return false;
        char* end = nullptr;
        // Parsing stops at the first character that is no hexadecimal digit, so a chunk extension
        // is ignored: "1a;x=1" gives 26. A line that starts with no number fails below.
        size_t size = std::strtoul(line.c_str(), &end, 16);
        if (end == line.c_str())
            return false;
        if (size == 0)
            break;
        // The two extra bytes are the line end after the chunk's data. For size 5, seven bytes go
        // to the raw record and the first five to the body.
        if (!c.need(size + 2))
            return false;
        r.body += c.take(size + 2, r.raw).substr(0, size);
    }
    // Trailer lines are consumed up to the empty line, kept in the raw record only; left pending,
    // they would be read as the next request's head.
    for (std::string trailer;;) {
        if (!c.takeLine(r.raw, trailer))
            return false;
        if (trailer.empty())
            return true;
    }
}

// HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it asks
// for close.
bool wantsClose(const RecordedRequest& r)
{
    std::string conn = r.header("Connection");
    return equalsNoCase(conn, "close") || (r.version == "HTTP/1.0" && !equalsNoCase(conn, "keep-alive"));
}

} // namespace

struct FakeHttpServer::Impl {
    SSL_CTX* tls = nullptr;
    bool https = false;
    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::deque<HttpReply> queue;
    HttpReply defaultReply;
    Handler handler;
    bool answerContinue = true;
    bool recording = true;
    std::vector<RecordedRequest> requests;
    std::unique_ptr<LoopbackAcceptor> acceptor;
    std::atomic<int> connectionCount{0};

    // Also when a constructor throws. ~FakeHttpServer has stopped the acceptor
    // by now, and every connection holds its own reference to the context.
    ~Impl() { SSL_CTX_free(tls); }

    void serve(int fd);
    void exchange(Conn& c);
    bool readRequest(Conn& c, RecordedRequest& r, HttpReply& reply);
    HttpReply replyFor(const RecordedRequest& r);
    bool sendReply(Conn& c, const HttpReply& reply);
    // Stores a copy and wakes waitForRequests. With recording off nothing is added, so a waiter's
    // count stands still.
    void record(const RecordedRequest& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!recording)
            return;
        requests.push_back(r);
        recorded.notify_all();
    }
};

void FakeHttpServer::Impl::serve(int fd)
{
    // Turns off Nagle's algorithm, which could otherwise hold back a small part of a split reply
    // until the client acknowledges the one before.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Conn c;
    c.fd = fd;
    // Numbered before the handshake, so a connection that fails TLS uses up a number too.
    c.id = ++connectionCount;
    if (tls) {
        c.ssl = SSL_new(tls);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1)
            return;
    }
    exchange(c);
}

void FakeHttpServer::Impl::exchange(Conn& c)
{
    for (;;) {
        RecordedRequest r;
        HttpReply reply;
        if (!readRequest(c, r, reply))
            return;
        // The connection stays open and silent until the server stops; returning at once would end
        // it, which a client can tell from a hang.
        if (reply.stall) {
            acceptor->waitForStop();
            return;
        }
        if (!sendReply(c, reply) || reply.closeMidBody)
            return;
        if (reply.stallMidBody) {
            acceptor->waitForStop();
            return;
        }
        // Without a length only the end of the connection marks the end of the body. Raw bytes
        // replace the framing, so they do not count here.
        bool untilClose = reply.raw.empty() && reply.framing == HttpReply::Framing::UntilClose;
        if (reply.close || untilClose || wantsClose(r)) {
            if (c.ssl)
                SSL_shutdown(c.ssl);
            return;
        }
    }
}

// Fills r and picks its reply. False means that the peer left or sent something malformed; such a
// request is neither recorded nor answered.
bool FakeHttpServer::Impl::readRequest(Conn& c, RecordedRequest& r, HttpReply& reply)
{
    size_t end;
    while ((end = c.pending.find("\r\n\r\n")) == std::string::npos)
        if (!c.fill())
            return false;
    std::string head = c.take(end + 4, r.raw);
    if (!parseRequestHead(head.substr(0, end), r))
        return false;
    r.connection = c.id;
    bool expect = equalsNoCase(r.header("Expect"), "100-continue");
    if (expect && !answerContinue) {
        record(r);
        reply = replyFor(r);
        // The body was not read, and its bytes would be taken for the next request's head if the
        // connection went on. The recorded request has an empty body.
        reply.close = true;
        return true;
    }
    if (expect && !c.send("HTTP/1.1 100 Continue\r\n\r\n"))
        return false;
    bool ok = true;
    if (equalsNoCase(r.header("Transfer-Encoding"), "chunked")) {
        ok = readChunkedBody(c, r);
    } else if (r.hasHeader("Content-Length")) {
        size_t n = std::strtoul(r.header("Content-Length").c_str(), nullptr, 10);
        ok = c.need(n);
        if (ok)
            r.body = c.take(n, r.raw);
    }
    if (!ok)
        return false;
    // Recorded before the reply is chosen, so a handler already finds the request in requests(). A
    // test woken by waitForRequests may therefore run before the reply is sent.
    record(r);
    reply = replyFor(r);
    return true;
}

HttpReply FakeHttpServer::Impl::replyFor(const RecordedRequest& r)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (handler) {
        // The copy lets the lock go before the call: the handler may call back into the server,
        // which would deadlock on this non-recursive mutex, and a slow one does not hold up other
        // connections.
        Handler h = handler;
        lock.unlock();
        return h(r);
    }
    if (queue.empty())
        return defaultReply;
    HttpReply next = std::move(queue.front());
    queue.pop_front();
    return next;
}

bool FakeHttpServer::Impl::sendReply(Conn& c, const HttpReply& reply)
{
    // A large whole reply sends its body from the reply itself: copies of it
    // would delay the first byte past a loaded client's read time-out. Small
    // ones go out in one write (two small writes meet the delayed ACK).
    bool largeWhole = reply.body.size() >= (1u << 20) && reply.raw.empty()
        && reply.splitAt.empty() && !reply.closeMidBody && !reply.stallMidBody
        && reply.framing != HttpReply::Framing::Chunked;
    if (largeWhole)
        return c.send(reply.serializeHead()) && c.send(reply.body);
    std::string out = reply.serialize();
    if ((reply.closeMidBody || reply.stallMidBody) && reply.raw.empty()) {
        size_t headEnd = out.find("\r\n\r\n") + 4;
        size_t bodyOnWire = out.size() - headEnd;
        // The head still announces the full length: a 10-byte body ends after 5 bytes. For a
        // chunked reply the half is taken of the encoded body, chunk sizes and line ends included.
        out.resize(headEnd + std::max<size_t>(bodyOnWire / 2, 1));
    }
    size_t at = 0;
    // Offsets count from the first byte of the status line and must ascend. With {5, 3, 40} on 20
    // bytes, 3 and 40 are skipped and the parts are bytes 0 to 4 and 5 to 19.
    for (size_t split : reply.splitAt) {
        if (split <= at || split >= out.size())
            continue;
        if (!c.send(out.substr(at, split - at)))
            return false;
        at = split;
        if (reply.atSplit)
            reply.atSplit();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return c.send(out.substr(at));
}

FakeHttpServer::FakeHttpServer() : FakeHttpServer(0) {}

FakeHttpServer::FakeHttpServer(int port, const ConnectionGate* gate) : m_impl(std::make_unique<Impl>())
{
    const ConnectionGate whole; // served once the member holds it
    // The callback uses m_impl->acceptor for stalled replies, and that pointer is null until this
    // assignment is done. Hence a gate is passed even when the caller gives none.
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { m_impl->serve(fd); }, port, "",
                                                          gate ? gate : &whole);
}

FakeHttpServer::FakeHttpServer(const Tls& tls) : FakeHttpServer(tls, 0) {}

FakeHttpServer::FakeHttpServer(const Tls& tls, int port, const ConnectionGate* gate)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->https = true;
    m_impl->tls = SSL_CTX_new(TLS_server_method());
    // The chain is loaded first so that OpenSSL can check the key against it. A failure throws
    // before the acceptor exists, so no port is taken.
    if (!m_impl->tls || SSL_CTX_use_certificate_chain_file(m_impl->tls, tls.certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_impl->tls, tls.keyPath.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("fake HTTPS server: cannot load certificate");
    const ConnectionGate whole; // served once the member holds it
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) { m_impl->serve(fd); }, port, "",
                                                          gate ? gate : &whole);
}

// Stops the acceptor while Impl is still whole, because its callback works on Impl.
FakeHttpServer::~FakeHttpServer()
{
    stop();
}

int FakeHttpServer::port() const
{
    return m_impl->acceptor->port();
}

std::string FakeHttpServer::url(const std::string& target) const
{
    return std::string(m_impl->https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + target;
}

// Each queued reply serves one request, on whichever connection asks first. The queue is left
// untouched while a handler is set.
void FakeHttpServer::enqueue(HttpReply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->queue.push_back(std::move(reply));
}

void FakeHttpServer::setDefaultReply(HttpReply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->defaultReply = std::move(reply);
}

// An empty handler brings back the queue and the default reply. A call already under way finishes
// with the old handler.
void FakeHttpServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

void FakeHttpServer::setAnswerContinue(bool answer)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->answerContinue = answer;
}

void FakeHttpServer::setRecording(bool record)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->recording = record;
}

std::vector<RecordedRequest> FakeHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

// Counts all requests recorded since the start, so it returns at once when n are already there.
// The time-out is passed through scaled() first.
bool FakeHttpServer::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->recorded.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                     [&] { return m_impl->requests.size() >= n; });
}

int FakeHttpServer::connections() const
{
    return m_impl->acceptor->accepted();
}

// Runs again from the destructor after an explicit call, so the acceptor's stop must bear a second
// call.
void FakeHttpServer::stop()
{
    m_impl->acceptor->stop();
}

} // namespace ovtest
