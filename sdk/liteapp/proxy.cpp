/*
 * Runs an HTTP endpoint that takes one request per connection and matches the host's later answers
 * to their connections. on_connected gives a connection a random pairid, on_read parses and checks
 * the request and forwards its body with that id, reply looks the id up and writes, and on_write
 * winds the connection down. m_contexts holds the state of each connection and m_pairs maps the id
 * to it; both, with the m_open and m_buffered totals, are guarded by m_pairsLock. Connections
 * dropped to make room are collected under that lock and closed after its release. on_close ends
 * the pairing, on_destroy the state.
 */
#include "sdk/liteapp/proxy.h"

#include "base/buffer/stand_allocator.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "http/parser/parser.h"
#include "networking/connection/base_connection.h"
#include "networking/tcp_server/tcp_server.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/endpoint_rules.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/peer_user.h"
#include "sdk/liteapp/proxy_handler.h"
#include "sdk/liteapp/proxy_reply.h"

#include <unistd.h>

#include <cstring>
#include <exception>

namespace ov {
namespace liteapp {
namespace {

const int kPoolSize = 2;
// A connection may sit idle this long while the host works on its answer; once a reply is written,
// kReplyIdleSeconds takes over.
const int kRequestIdleSeconds = 300;
const int kReplyIdleSeconds = 5;
const uint16_t kLingerSeconds = 30;

// The id goes in unescaped, which works for the hex digits of random_hex_id but not for free text.
// reply parses this same text to find the connection.
std::string pairing_text(const std::string& pairid)
{
    return "{\"pairid\":\"" + pairid + "\"}\n";
}

kqwf::log::ILogAppender* endpoint_log()
{
    return kqwf::log::get_logger("liteapp");
}

} // namespace

IProxy::IProxy() = default;
IProxy::IProxy(const IProxy&) = default;
IProxy& IProxy::operator=(const IProxy&) = default;
IProxy::~IProxy() = default;

Proxy* Proxy::instance()
{
    // The static is initialised once even when threads race here. The added reference keeps
    // balanced add_ref and release calls by users from destroying the endpoint.
    static Proxy* proxy = [] {
        Proxy* made = new Proxy("127.0.0.1");
        made->add_ref();
        return made;
    }();
    return proxy;
}

Proxy::Proxy(std::string address)
    : m_address(std::move(address)), m_handler(std::make_shared<ProxyHandler>(this))
{}

Proxy::~Proxy()
{
    // The handler was built with a plain pointer to this object, so the server has to be stopped
    // and joined before the members go.
    stop();
}

// A second call while the server runs returns the same port and keeps the token. Port 0 lets the
// system pick a free one, read back through local_port. A request arriving during start waits in
// port(), which refusal calls first, until start has released m_serverLock.
int Proxy::start()
{
    std::lock_guard<std::mutex> lock(m_serverLock);
    if (m_server) {
        return m_port;
    }
    kqwf::SharedPtr<kqwf::ITCPServer> server = kqwf::create_tcp_server(
        m_address.c_str(), 0, kPoolSize, m_handler, kqwf::StandAllocator::instance(), false, kLingerSeconds);
    if (!server) {
        return m_port;
    }
    try {
        m_port = server->local_port();
        m_server = server;
        m_token = kqwf::random_hex_id();
        // The calling user of each request comes from the kernel's socket
        // table; without it every request is refused, said here once.
        uid_t listener = 0;
        // The probe looks up the endpoint's own listening socket, which should be found if the
        // table can be read at all; the uid it yields is not used.
        m_callersKnown = loopback_listener_uid(m_port, listener) == SocketOwner::Found;
        if (!m_callersKnown) {
            endpoint_log()->log(kqwf::log::LV_ERROR,
                                "the kernel's socket table cannot be read: the calling user of a local "
                                "request is never known, every request is refused");
        }
    } catch (const std::exception& error) {
        endpoint_log()->log(kqwf::log::LV_ERROR, "local endpoint not started: %s", error.what());
        server->stop();
        server->join();
    }
    return m_port;
}

void Proxy::stop()
{
    std::lock_guard<std::mutex> lock(m_serverLock);
    if (m_server) {
        m_server->stop();
        m_server->join();
        m_server = kqwf::SharedPtr<kqwf::ITCPServer>();
    }
}

const char* Proxy::token()
{
    std::lock_guard<std::mutex> lock(m_serverLock);
    return m_token.c_str();
}

int Proxy::port() const
{
    std::lock_guard<std::mutex> lock(m_serverLock);
    return m_port;
}

void Proxy::set_request_callback(RequestCallback callback)
{
    m_requestCallback.set(std::move(callback));
}

bool Proxy::forward_request(const char* body, int body_length, const char* pairing, int pairing_length)
{
    const std::shared_ptr<const RequestCallback> callback = m_requestCallback.get();
    if (!callback) {
        return false;
    }
    (*callback)(body, body_length, pairing, pairing_length);
    return true;
}

std::size_t Proxy::open_connections()
{
    std::lock_guard<std::mutex> lock(m_pairsLock);
    return m_open;
}

std::size_t Proxy::buffered_bytes()
{
    std::lock_guard<std::mutex> lock(m_pairsLock);
    return m_buffered;
}

// The pairing's length is ignored: the text is read up to its terminating zero. An unreadable
// pairing, an id whose connection has closed, or one whose request was not handed on ends the call
// silently.
void Proxy::reply(const char* pairing, int, const char* body, int body_length)
{
    const std::string text = pairing ? pairing : "";
    Json::Value parsed;
    if (!kqwf::parse_json(text.data(), text.data() + text.size(), parsed)) {
        return;
    }
    const std::string pairid = member_text(parsed, "pairid", "");
    kqwf::SharedPtr<kqwf::IBaseConnection> connection;
    bool gzip = false;
    std::string origin;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        auto found = m_pairs.find(pairid);
        if (found == m_pairs.end()) {
            return;
        }
        // The copied reference keeps the connection alive after the lock is released, so building
        // and writing the reply do not hold up other connections.
        connection = found->second;
        auto context = m_contexts.find(connection.get());
        if (context == m_contexts.end() || !context->second.delivered) {
            return;
        }
        gzip = context->second.gzip;
        origin = context->second.origin;
    }
    const std::string bytes =
        build_proxy_reply(body, body_length > 0 ? static_cast<size_t>(body_length) : 0, gzip, false, origin);
    connection->write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The closing flag makes this count once per connection: when on_close comes later for one dropped
// here, m_open and m_buffered stay as they are. The m_pairs entry is left for on_close and the
// context for on_destroy.
void Proxy::drop_locked(Context& context, Closing& closing)
{
    if (context.closing) {
        return;
    }
    context.closing = true;
    --m_open;
    m_buffered -= context.buffered;
    context.buffered = 0;
    context.parser = kqwf::SharedPtr<kqwf::http::Parser>();
    auto pair = m_pairs.find(context.pairid);
    if (pair != m_pairs.end()) {
        closing.push_back(pair->second);
    }
}

void Proxy::expire_locked(Clock::time_point now, int header_seconds, Closing& closing)
{
    // drop_locked erases nothing from m_contexts, so the loop may call it while walking the map.
    for (auto& entry : m_contexts) {
        Context& context = entry.second;
        if (!context.closing && !context.headers &&
            now - context.accepted > std::chrono::seconds(header_seconds)) {
            drop_locked(context, closing);
        }
    }
}

// Must run without m_pairsLock: closing can lead to on_close, which takes that lock, and a
// std::mutex cannot be taken twice by one thread.
void Proxy::close_all(const Closing& closing)
{
    for (const auto& connection : closing) {
        connection->close();
    }
}

void Proxy::on_connected(kqwf::IBaseConnection* connection)
{
    connection->set_idle_timeout(kRequestIdleSeconds);
    const EndpointLimits limits = LiteAppSettings::instance().endpoint_limits();
    const std::string pairid = kqwf::random_hex_id();
    const Clock::time_point now = Clock::now();
    Closing closing;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        expire_locked(now, limits.header_seconds, closing);
        // With a limit of 3 and 3 open, the oldest connection without a delivered request is
        // dropped and the newcomer brings the count back to 3. If all 3 were delivered, none gives
        // way, the count reaches 4 and the newcomer is dropped below.
        if (m_open >= limits.max_connections) {
            // The oldest connection still waiting for its request makes room.
            Context* oldest = nullptr;
            for (auto& entry : m_contexts) {
                Context& other = entry.second;
                if (!other.closing && !other.delivered && (!oldest || other.accepted < oldest->accepted)) {
                    oldest = &other;
                }
            }
            if (oldest) {
                drop_locked(*oldest, closing);
            }
        }
        Context& context = m_contexts[connection];
        context.pairid = pairid;
        context.accepted = now;
        kqwf::SharedPtr<kqwf::IBaseConnection> held(connection);
        m_pairs.emplace(pairid, held);
        ++m_open;
        if (m_open > limits.max_connections) {
            endpoint_log()->log(kqwf::log::LV_WARN, "local endpoint full (%zu connections), one refused",
                                limits.max_connections);
            drop_locked(context, closing);
        }
    }
    close_all(closing);
}

// Catches a stalled head when no new connection comes in to trigger expire_locked.
void Proxy::on_timer(kqwf::IBaseConnection* connection)
{
    const int header_seconds = LiteAppSettings::instance().endpoint_limits().header_seconds;
    Closing closing;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        auto found = m_contexts.find(connection);
        if (found != m_contexts.end() && !found->second.closing && !found->second.headers &&
            Clock::now() - found->second.accepted > std::chrono::seconds(header_seconds)) {
            drop_locked(found->second, closing);
        }
    }
    close_all(closing);
}

// The first failing check names the reason for the log. The header and token comparisons come
// before the lookup in the kernel's table, which is skipped altogether when start could not read
// that table.
const char* Proxy::refusal(kqwf::http::ParseRequestResult* request, kqwf::IBaseConnection* connection)
{
    const int own = port();
    if (std::strcmp(request->method(), "OPTIONS") == 0) {
        return "OPTIONS";
    }
    if (!endpoint::host_allowed(request->header("Host"), own)) {
        return "another host";
    }
    if (request->has_header("Origin") &&
        !endpoint::origin_allowed(request->header("Origin"), own,
                                  LiteAppSettings::instance().allowed_origins())) {
        return "a foreign origin";
    }
    const std::string given =
        request->url() ? endpoint::query_value(request->url()->query(), "token") : std::string();
    if (!endpoint::same_secret(given, token())) {
        return "no token of this start";
    }
    // A caller gone from the table (reset at once) is refused like one of
    // another user: the user who sent the request is not known.
    uid_t peer = 0;
    if (!m_callersKnown || loopback_peer_uid(connection->remote_address(), connection->remote_port(), own,
                                             peer) != SocketOwner::Found) {
        return "an unknown user";
    }
    if (peer != ::geteuid()) {
        return "another user";
    }
    return nullptr;
}

// Returns -1 when the connection is refused or closed, 1 while the request is incomplete and 0
// when nothing more is wanted. The parser runs outside m_pairsLock, so another thread may drop
// this connection between the locked blocks.
int Proxy::on_read(int error, unsigned, kqwf::IBaseConnection* connection, kqwf::ISharedBuffer* data)
{
    if (error != 0 || !data || data->size() == 0) {
        connection->close();
        return -1;
    }
    const std::size_t size = data->size();
    const EndpointLimits limits = LiteAppSettings::instance().endpoint_limits();
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    std::string pairid;
    bool refused = false;
    bool after = false;
    Closing closing;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        auto found = m_contexts.find(connection);
        refused = found == m_contexts.end() || found->second.closing;
        after = !refused && (found->second.delivered || found->second.answered);
        if (!refused && !after) {
            Context& context = found->second;
            // Room within the total: the connection holding the most gives way.
            while (m_buffered + size > limits.max_buffered) {
                Context* largest = &context;
                for (auto& entry : m_contexts) {
                    if (!entry.second.closing && entry.second.buffered > largest->buffered) {
                        largest = &entry.second;
                    }
                }
                if (largest == &context) {
                    refused = true;
                    break;
                }
                drop_locked(*largest, closing);
            }
            if (!refused) {
                if (!context.parser) {
                    context.parser = kqwf::http::create_parser(0, limits.max_request_body);
                }
                context.buffered += size;
                m_buffered += size;
                // A reference of its own, as drop_locked on another thread may clear
                // context.parser during the parse.
                parser = context.parser;
                pairid = context.pairid;
            } else {
                endpoint_log()->log(kqwf::log::LV_WARN, "local request past %zu bytes held, refused",
                                    limits.max_buffered);
                Closing self;
                drop_locked(context, self);
            }
        }
    }
    close_all(closing);
    if (refused) {
        return -1;
    }
    // One request per connection: what follows it is not read.
    if (after) {
        data->erase(static_cast<uint32_t>(size));
        return 0;
    }
    if (parser->parse(data->data(), size) != 0 || parser->error() != 0) {
        connection->close();
        return -1;
    }
    data->erase(static_cast<uint32_t>(size));
    if (parser->headers_complete()) {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        m_contexts[connection].headers = true;
    }
    if (!parser->complete()) {
        return 1;
    }
    // The request belongs to the parser, and the local reference keeps it usable after
    // context.parser is cleared below, up to the forward_request call.
    auto* request = static_cast<kqwf::http::ParseRequestResult*>(parser->result());
    // Which of two names the request meant is not known: it is answered, not taken.
    const bool hosts = request->header_repeated("Host");
    const char* why = hosts ? nullptr : refusal(request, connection);
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        Context& context = m_contexts[connection];
        // The context's count is already 0 if drop_locked ran in the meantime, so nothing is
        // subtracted twice.
        m_buffered -= context.buffered;
        context.buffered = 0;
        context.parser = kqwf::SharedPtr<kqwf::http::Parser>();
        if (!why && !hosts) {
            // Set before forward_request, as the host may call reply from within the callback and
            // reply ignores ids not yet delivered.
            context.delivered = true;
            context.gzip = request->accepts_gzip();
            context.origin = request->header("Origin");
        }
        context.answered = hosts;
    }
    if (hosts) {
        endpoint_log()->log(kqwf::log::LV_ERROR, "local request naming two hosts refused");
        const std::string answer = bad_request_reply();
        connection->write(answer.data(), static_cast<unsigned>(answer.size()));
        return 0;
    }
    if (why) {
        endpoint_log()->log(kqwf::log::LV_ERROR, "local request from %s refused", why);
        connection->close();
        return -1;
    }
    const std::string pairing = pairing_text(pairid);
    forward_request(request->body(), static_cast<int>(request->body_size()), pairing.c_str(),
                    static_cast<int>(pairing.size()));
    return 0;
}

void Proxy::on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection)
{
    bool delivered = false;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        auto found = m_contexts.find(connection);
        delivered = found != m_contexts.end() && found->second.delivered;
    }
    // A refusal's answer ends the connection once written.
    if (error != 0 || bytes == 0 || !delivered) {
        connection->close();
        return;
    }
    // The client gets a few seconds to close by itself, and further input is no longer read.
    connection->set_idle_timeout(kReplyIdleSeconds);
    connection->set_auto_read(false);
}

void Proxy::on_close(kqwf::IBaseConnection* connection)
{
    // Declared before the lock so that it is released after it: dropping the last reference may
    // run on_destroy, which takes m_pairsLock.
    kqwf::SharedPtr<kqwf::IBaseConnection> dropped;
    std::lock_guard<std::mutex> lock(m_pairsLock);
    auto context = m_contexts.find(connection);
    if (context == m_contexts.end()) {
        return;
    }
    Closing ignored;
    drop_locked(context->second, ignored);
    auto pair = m_pairs.find(context->second.pairid);
    if (pair != m_pairs.end()) {
        dropped = pair->second;
        m_pairs.erase(pair);
    }
}

void Proxy::on_destroy(kqwf::IBaseConnection* connection)
{
    std::lock_guard<std::mutex> lock(m_pairsLock);
    // The key is the bare address, so the entry has to go before a new connection can get the same
    // one. Until then late events still find their state.
    m_contexts.erase(connection);
}

} // namespace liteapp
} // namespace ov
