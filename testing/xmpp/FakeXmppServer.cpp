/*
 * Plays the server side of XMPP. serve() runs each connection with its own Session, whose stage
 * goes from "plain" to "tls" and "sasl". Expat's callbacks only queue events; after each parse
 * handle() turns them into stream headers, rule-based answers or the stream's end. Other threads
 * do not write to the socket: they fill a Session's outboxes or set its closing flag, and serve()
 * acts on them at its next turn. Impl::mutex guards the shared state and outMutex the outboxes;
 * where both are needed, Impl::mutex is locked first.
 */
#include "testing/xmpp/FakeXmppServer.h"
#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"

#include <expat.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ovtest {
namespace {

// Ends the opening tag only: the root element stays open until finish() closes it.
const char kHeaderTail[] =
    " xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

// What the Expat callbacks saw during one feed; handled after the feed so
// that the parser may be replaced.
struct ParseEvent {
    // Start and End are the tags of the stream root, Element is a complete direct child of it.
    // attrs is filled for Start only, element for Element only.
    enum Kind { Start, Element, End } kind;
    std::map<std::string, std::string> attrs;
    XmlElement element;
};

// For the features sent inside TLS, where STARTTLS is no longer on offer.
std::string withoutStartTls(const std::string& features)
{
    size_t at = features.find("<starttls");
    if (at == std::string::npos)
        return features;
    size_t end = features.find("/>", at);
    size_t close = features.find("</starttls>", at);
    if (close != std::string::npos && (end == std::string::npos || close < end))
        end = close + 11;
    else if (end != std::string::npos)
        end += 2;
    // If no end of the element is found, the rest of the text is dropped with it.
    return features.substr(0, at) + (end == std::string::npos ? "" : features.substr(end));
}

} // namespace

// One client connection, served on its acceptor thread.
struct Session {
    int fd = -1;
    // Null while the connection is plain; write() and serve() choose between TLS and the bare
    // socket by it.
    SSL* ssl = nullptr;
    XML_Parser parser = nullptr;
    // Counts all open elements with the stream root, while stack leaves the root out.
    int depth = 0;
    // The open elements below the root, innermost last.
    std::vector<XmlElement> stack;
    std::vector<ParseEvent> events;
    // Becomes "tls" after the handshake and "sasl" after an action with restartStream; it selects
    // the features and is what the header hook receives.
    std::string stage = "plain";
    std::mutex outMutex;
    std::string outbox;
    // Goes straight to the socket even under TLS, whereas outbox passes through write() and is
    // encrypted there.
    std::string rawOutbox;
    // Set from the test thread: end the stream (graceful) or drop the socket.
    std::atomic<bool> closing{false};
    // This and closingError are written under outMutex before closing is set, so serve() finds
    // them ready once it sees the flag.
    bool closingGraceful = false;
    std::string closingError;
    // Touched by the serving thread only, so it needs no lock.
    bool done = false;
    int number = 0;
};

namespace {
// Lets a callback ask which connection it is running for: serve() sets it on its own thread, and
// elsewhere it stays 0, which is no connection's number.
thread_local int t_connection = 0;
} // namespace

struct FakeXmppServer::Impl {
    Options options;
    std::unique_ptr<LoopbackAcceptor> acceptor;
    SSL_CTX* sslCtx = nullptr;
    mutable std::mutex mutex;
    mutable std::condition_variable receivedCond;
    // Tried in the order they were added; the first match wins.
    std::vector<std::pair<Matcher, Responder>> rules;
    std::vector<XmlElement> received;
    std::string plainBytes;
    std::function<void(const std::string&)> headerHook;
    std::vector<std::map<std::string, std::string>> headers;
    // The target of inject, injectRaw, endStream and closeSocket; a newer connection takes its
    // place.
    std::shared_ptr<Session> latest;
    // Holds the sessions weakly, as serve() owns them and removes its own entry when it ends.
    std::map<int, std::weak_ptr<Session>> open;
    bool ending = false; // going down: connections accepted from now on are closed at once
    // Numbers the stream ids. A restarted stream gets a new id, while its connection keeps its
    // number.
    std::atomic<int> counter{0};
    std::atomic<int> connectionCounter{0};

    void serve(int fd);
    void resetParser(Session& s);
    bool write(Session& s, const std::string& data);
    void handle(Session& s, ParseEvent& ev);
    void onStreamStart(Session& s, const std::map<std::string, std::string>& attrs);
    void onElement(Session& s, const XmlElement& e);
    void finish(Session& s, bool withError, const std::string& error);
    bool startTls(Session& s);
    // Appends to one of the latest connection's outboxes.
    void queue(std::string Session::*box, const std::string& bytes)
    {
        // Without a connection the bytes are dropped, not kept for the next one.
        std::lock_guard<std::mutex> lock(mutex);
        if (!latest)
            return;
        std::lock_guard<std::mutex> out(latest->outMutex);
        (*latest).*box += bytes;
    }
};

namespace {

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs)
{
    auto* s = static_cast<Session*>(data);
    XmlElement e;
    e.name = name;
    // Expat passes names and values in turn, ended by a null pointer.
    for (int i = 0; attrs[i]; i += 2)
        e.attrs[attrs[i]] = attrs[i + 1];
    // The first element is the stream root. It is reported at once, since its end comes only with
    // the end of the stream, and it is not put on the stack.
    if (s->depth++ == 0) {
        s->events.push_back(ParseEvent{ParseEvent::Start, e.attrs, {}});
        return;
    }
    s->stack.push_back(std::move(e));
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* s = static_cast<Session*>(data);
    if (--s->depth == 0) {
        s->events.push_back(ParseEvent{ParseEvent::End, {}, {}});
        return;
    }
    XmlElement e = std::move(s->stack.back());
    s->stack.pop_back();
    // With "<iq><query/></iq>", query closes while iq is still on the stack and becomes its child;
    // iq then leaves the stack empty and is reported as a whole element.
    if (s->stack.empty())
        s->events.push_back(ParseEvent{ParseEvent::Element, {}, std::move(e)});
    else
        s->stack.back().children.push_back(std::move(e));
}

void XMLCALL onText(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<Session*>(data);
    // Text directly inside the stream root, such as keepalive spaces, is ignored. Expat may
    // deliver one text in several pieces, hence the append.
    if (!s->stack.empty())
        s->stack.back().text.append(text, static_cast<size_t>(len));
}

} // namespace

void FakeXmppServer::Impl::resetParser(Session& s)
{
    // Must not run inside an Expat callback, as it frees the parser; that is why events are
    // handled after the parse.
    if (s.parser)
        XML_ParserFree(s.parser);
    s.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(s.parser, onText);
    // The client opens a new stream without closing the old one, so its next header has to count
    // as a root again.
    s.depth = 0;
    s.stack.clear();
}

bool FakeXmppServer::Impl::write(Session& s, const std::string& data)
{
    // Called on the serving thread only, so the SSL object is not used by two threads at once.
    if (s.ssl)
        return SSL_write(s.ssl, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
    return sendAll(s.fd, data.data(), data.size());
}

void FakeXmppServer::Impl::finish(Session& s, bool withError, const std::string& error)
{
    std::string text;
    // error is inserted as XML, not escaped, so it has to be well formed.
    if (withError)
        text += "<stream:error>" + error + "</stream:error>";
    text += "</stream:stream>";
    write(s, text);
    // Ends the loop in serve() and makes it skip the events still left from the same read.
    s.done = true;
}

bool FakeXmppServer::Impl::startTls(Session& s)
{
    // With no certificate the request is refused and the stream closed, unless the handshake is
    // meant to stall.
    if (!options.cert && !options.stallTls) {
        write(s, "<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:stream>");
        s.done = true;
        return false;
    }
    write(s, "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    if (options.stallTls) {
        // The client has been told to proceed, but no handshake follows; the connection ends after
        // this wait.
        acceptor->waitForStop();
        s.done = true;
        return false;
    }
    // Stored in the session before the handshake, so serve() frees it even when SSL_accept fails.
    s.ssl = SSL_new(sslCtx);
    SSL_set_fd(s.ssl, s.fd);
    if (SSL_accept(s.ssl) != 1) {
        s.done = true;
        return false;
    }
    s.stage = "tls";
    // The client sends a new stream header inside TLS, which the old parser would take for a
    // nested element.
    resetParser(s);
    return true;
}

void FakeXmppServer::Impl::onStreamStart(Session& s, const std::map<std::string, std::string>& attrs)
{
    // Copied under the lock and called outside it, so the hook may call methods of the server that
    // lock the same mutex.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex);
        headers.push_back(attrs);
        hook = headerHook;
    }
    if (hook)
        hook(s.stage);
    auto to = attrs.find("to");
    // The address the client asked for in "to" comes back as "from"; ids run "fake1", "fake2" and
    // so on across all connections.
    std::string header = "<?xml version='1.0'?><" + options.rootName + " id='fake" +
                         std::to_string(++counter) + "' from='" + (to == attrs.end() ? "" : to->second) +
                         "'" + kHeaderTail;
    if (options.sendFeatures && (s.stage != "sasl" || options.sendFeaturesAfterSasl)) {
        std::string features = options.features;
        // Inside TLS the plain features serve as the default, less their starttls element.
        if (s.stage == "tls")
            features = options.featuresAfterTls.empty() ? withoutStartTls(options.features)
                                                        : options.featuresAfterTls;
        else if (s.stage == "sasl")
            features = options.featuresAfterSasl;
        header += "<stream:features>" + features + "</stream:features>";
    }
    write(s, header);
}

void FakeXmppServer::Impl::onElement(Session& s, const XmlElement& e)
{
    // With record off the list stays empty, and waitForReceived() has nothing to count.
    if (options.record) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(e);
    }
    receivedCond.notify_all();
    // Handled before the rules, so a rule for "starttls" is not asked while the stream is plain.
    if (e.name == "starttls" && s.stage == "plain") {
        startTls(s);
        return;
    }
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& rule : rules) {
            // Matchers run under the mutex and must not call methods that lock it. The responder
            // runs after its release and may, for example, inject.
            if (rule.first(e)) {
                responder = rule.second;
                break;
            }
        }
    }
    if (!responder)
        return;
    Action action = responder(e);
    for (const std::string& r : action.replies)
        write(s, r);
    // Comes after the replies, so a SASL success is sent before the parser is made ready for the
    // client's new header.
    if (action.restartStream) {
        s.stage = "sasl";
        resetParser(s);
    }
    if (action.endStream)
        finish(s, !action.streamError.empty(), action.streamError);
}

void FakeXmppServer::Impl::handle(Session& s, ParseEvent& ev)
{
    // If the client's stream end is not to be answered, the connection stays open until the client
    // closes it or the server ends it.
    if (ev.kind == ParseEvent::Start)
        onStreamStart(s, ev.attrs);
    else if (ev.kind == ParseEvent::Element)
        onElement(s, ev.element);
    else if (options.answerStreamEnd)
        finish(s, false, std::string());
}

void FakeXmppServer::Impl::serve(int fd)
{
    // Each answer goes out at once: held back behind the client's delayed
    // acknowledgement, the last answers of a burst would wait 40 ms.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Shared, so that a test thread which has just locked the weak pointer keeps the session alive
    // while serve() returns.
    auto session = std::make_shared<Session>();
    Session& s = *session;
    s.fd = fd;
    s.number = ++connectionCounter;
    t_connection = s.number;
    resetParser(s);
    {
        std::lock_guard<std::mutex> lock(mutex);
        latest = session;
        open[s.number] = session;
        // Under the same lock as in endStreams(): a connection is either already in open when
        // ending is set and is told to close, or it sees the flag here and skips the loop.
        s.done = ending;
    }
    char buf[65536];
    while (!s.done && !acceptor->stopping()) {
        std::string out, raw;
        {
            std::lock_guard<std::mutex> lock(s.outMutex);
            // Taken under the lock but sent after it, so a slow send does not hold up a thread
            // that calls inject().
            out.swap(s.outbox);
            raw.swap(s.rawOutbox);
        }
        if (!out.empty())
            write(s, out);
        if (!raw.empty())
            sendAll(s.fd, raw.data(), raw.size());
        // Without closingGraceful the loop just ends and no closing tag is sent, as when a
        // connection drops.
        if (s.closing) {
            std::lock_guard<std::mutex> lock(s.outMutex);
            if (s.closingGraceful)
                finish(s, !s.closingError.empty(), s.closingError);
            break;
        }
        // TLS may hold decrypted bytes that poll() cannot see on the socket; without this test
        // they would wait for the client's next packet.
        bool pending = s.ssl && SSL_pending(s.ssl) > 0;
        pollfd p{fd, POLLIN, 0};
        // The 20 ms limit is also how soon outboxes, closing and a stop are noticed on a silent
        // connection.
        if (!pending && ::poll(&p, 1, 20) <= 0)
            continue;
        int n = s.ssl ? SSL_read(s.ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
        if (n <= 0)
            break;
        // Only what crossed the wire before TLS is kept, so a test can check what was sent in the
        // clear.
        if (!s.ssl && options.record) {
            std::lock_guard<std::mutex> lock(mutex);
            plainBytes.append(buf, static_cast<size_t>(n));
        }
        // The final flag stays 0 because the stream arrives in pieces: an element cut by the end
        // of a read is completed by the next one.
        if (XML_Parse(s.parser, buf, n, 0) != XML_STATUS_OK) {
            finish(s, true, "<xml-not-well-formed xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>");
            break;
        }
        // Handled after the parse, so that a stream restart may replace the parser.
        std::vector<ParseEvent> events;
        events.swap(s.events);
        for (ParseEvent& ev : events)
            if (!s.done)
                handle(s, ev);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A newer connection may already have taken this place and must keep it.
        if (latest == session)
            latest.reset();
        // endStreams() waits for this entry to go.
        open.erase(s.number);
    }
    t_connection = 0;
    // Frees the TLS state only; the descriptor set with SSL_set_fd stays open.
    if (s.ssl)
        SSL_free(s.ssl);
    XML_ParserFree(s.parser);
}

FakeXmppServer::FakeXmppServer(Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
    if (m_impl->options.cert) {
        // Without a certificate the context stays null, and startTls() returns before it would use
        // it.
        m_impl->sslCtx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(m_impl->sslCtx, m_impl->options.cert->certPath.c_str());
        SSL_CTX_use_PrivateKey_file(m_impl->sslCtx, m_impl->options.cert->keyPath.c_str(), SSL_FILETYPE_PEM);
    }
    Impl* impl = m_impl.get();
    // serve() uses the acceptor member, so no connection may reach it before the assignment is
    // complete.
    const ConnectionGate whole; // served once the member holds it
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>(
        [impl](int fd) { impl->serve(fd); }, m_impl->options.port, "", options.gate ? options.gate : &whole);
}

FakeXmppServer::~FakeXmppServer()
{
    // Comes before the context is freed, because a connection still being served could need it for
    // a handshake.
    stop();
    if (m_impl->sslCtx)
        SSL_CTX_free(m_impl->sslCtx);
}

int FakeXmppServer::port() const
{
    return m_impl->acceptor->port();
}

void FakeXmppServer::on(Matcher match, Responder respond)
{
    // Rules may be added while connections are served; they count from the next element looked up.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->rules.emplace_back(std::move(match), std::move(respond));
}

FakeXmppServer::Matcher FakeXmppServer::named(const std::string& name)
{
    return [name](const XmlElement& e) { return e.name == name; };
}

FakeXmppServer::Action FakeXmppServer::reply(const std::string& xml)
{
    Action a;
    a.replies.push_back(xml);
    return a;
}

void FakeXmppServer::inject(const std::string& xml)
{
    m_impl->queue(&Session::outbox, xml);
}

void FakeXmppServer::injectRaw(const std::string& bytes)
{
    m_impl->queue(&Session::rawOutbox, bytes);
}

void FakeXmppServer::endStream(const std::string& streamError)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (!m_impl->latest)
        return;
    std::lock_guard<std::mutex> out(m_impl->latest->outMutex);
    m_impl->latest->closingGraceful = true;
    m_impl->latest->closingError = streamError;
    // Set last, as this flag is what serve() reacts to.
    m_impl->latest->closing = true;
}

void FakeXmppServer::endStreams()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Set in the same locked step as the flags below, so no connection can slip in between.
        m_impl->ending = true;
        for (const auto& entry : m_impl->open) {
            if (std::shared_ptr<Session> session = entry.second.lock()) {
                std::lock_guard<std::mutex> out(session->outMutex);
                session->closingGraceful = true;
                session->closingError.clear();
                session->closing = true;
            }
        }
    }
    // Each ends at its next turn, within a poll's time.
    for (int wait = 0; wait < 250; ++wait) {
        {
            // Locked anew for each look, since serve() needs this mutex to remove its entry.
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            if (m_impl->open.empty())
                return;
        }
        // 250 turns of 20 ms: the wait is given up after about five seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FakeXmppServer::closeSocket()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // closingGraceful is left alone, so by default the client sees no closing tag.
    if (m_impl->latest)
        m_impl->latest->closing = true;
}

int FakeXmppServer::currentConnection()
{
    return t_connection;
}

bool FakeXmppServer::injectTo(int connection, const std::string& xml)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->open.find(connection);
    std::shared_ptr<Session> session = it == m_impl->open.end() ? nullptr : it->second.lock();
    // A session told to close sends nothing more after that turn, so the caller learns that the
    // text was not taken. True means queued, not yet sent.
    if (!session || session->closing)
        return false;
    std::lock_guard<std::mutex> out(session->outMutex);
    session->outbox += xml;
    return true;
}

bool FakeXmppServer::isOpen(int connection) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->open.find(connection);
    std::shared_ptr<Session> session = it == m_impl->open.end() ? nullptr : it->second.lock();
    // A connection that has been told to close counts as closed, even before serve() has removed
    // it.
    return session && !session->closing;
}

void FakeXmppServer::onStreamHeader(std::function<void(const std::string& stage)> hook)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->headerHook = std::move(hook);
}

std::string FakeXmppServer::plainReceived() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->plainBytes;
}

std::vector<XmlElement> FakeXmppServer::received() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->received;
}

bool FakeXmppServer::waitForReceived(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Counts all elements recorded so far, not only new ones, so it returns at once when enough
    // have already come.
    return m_impl->receivedCond.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                         [&] { return m_impl->received.size() >= count; });
}

std::vector<std::map<std::string, std::string>> FakeXmppServer::headers() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->headers;
}

int FakeXmppServer::connections() const
{
    return m_impl->acceptor->accepted();
}

void FakeXmppServer::stop()
{
    m_impl->acceptor->stop();
}

} // namespace ovtest
