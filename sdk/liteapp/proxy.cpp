#include "sdk/liteapp/proxy.h"

#include "base/buffer/stand_allocator.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "http/parser/parser.h"
#include "networking/connection/base_connection.h"
#include "networking/tcp_server/tcp_server.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/proxy_handler.h"
#include "sdk/liteapp/proxy_reply.h"
#include "sdk/core/json/lenient_json.h"

#include <json/writer.h>

#include <exception>

namespace ov {
namespace liteapp {
namespace {

const int kPoolSize = 2;
const int kRequestIdleSeconds = 300;
const int kReplyIdleSeconds = 5;
const uint16_t kLingerSeconds = 30;

std::string pairing_text(const std::string& pairid)
{
    return "{\"pairid\":\"" + pairid + "\"}\n";
}

} // namespace

IProxy::IProxy() = default;
IProxy::IProxy(const IProxy&) = default;
IProxy& IProxy::operator=(const IProxy&) = default;
IProxy::~IProxy() = default;

Proxy* Proxy::instance()
{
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
    stop();
}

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
    } catch (const std::exception& error) {
        kqwf::log::get_logger("liteapp")->log(kqwf::log::LV_ERROR, "local endpoint not started: %s",
                                              error.what());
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
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        auto found = m_pairs.find(pairid);
        if (found == m_pairs.end()) {
            return;
        }
        connection = found->second;
        auto context = m_contexts.find(connection.get());
        gzip = context != m_contexts.end() && context->second.gzip;
    }
    const std::string bytes = build_proxy_reply(body, body_length > 0 ? static_cast<size_t>(body_length) : 0,
                                                gzip, false, LiteAppSettings::instance().allowed_origin());
    connection->write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void Proxy::on_connected(kqwf::IBaseConnection* connection)
{
    connection->set_idle_timeout(kRequestIdleSeconds);
    const std::string pairid = kqwf::random_hex_id();
    std::lock_guard<std::mutex> lock(m_pairsLock);
    m_contexts[connection].pairid = pairid;
    m_pairs.emplace(pairid, kqwf::SharedPtr<kqwf::IBaseConnection>(connection));
}

bool Proxy::host_allowed(const std::string& host) const
{
    int port = -1;
    {
        std::lock_guard<std::mutex> lock(m_serverLock);
        port = m_port;
    }
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

int Proxy::on_read(int error, unsigned, kqwf::IBaseConnection* connection, kqwf::ISharedBuffer* data)
{
    if (error != 0 || !data || data->size() == 0) {
        connection->close();
        return -1;
    }
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    std::string pairid;
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        Context& context = m_contexts[connection];
        if (!context.parser) {
            context.parser = kqwf::http::create_parser(0, LiteAppSettings::instance().max_request_body());
        }
        parser = context.parser;
        pairid = context.pairid;
    }
    if (parser->parse(data->data(), data->size()) != 0 || parser->error() != 0) {
        connection->close();
        return -1;
    }
    data->erase(data->size());
    if (!parser->complete()) {
        return 1;
    }
    auto* request = static_cast<kqwf::http::ParseRequestResult*>(parser->result());
    std::string host = request->header("Host");
    if (host.empty()) {
        host = request->header("host");
    }
    if (!host_allowed(host)) {
        kqwf::log::get_logger("liteapp")->log(kqwf::log::LV_ERROR, "local request for host [%s] refused",
                                              host.c_str());
        connection->close();
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_pairsLock);
        m_contexts[connection].gzip = request->accepts_gzip();
    }
    const std::string pairing = pairing_text(pairid);
    const char* body = request->body() ? request->body() : "";
    forward_request(body, static_cast<int>(request->body_size()), pairing.c_str(),
                    static_cast<int>(pairing.size()));
    return 0;
}

void Proxy::on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection)
{
    if (error != 0 || bytes == 0) {
        connection->close();
        return;
    }
    connection->set_idle_timeout(kReplyIdleSeconds);
    connection->set_auto_read(false);
}

void Proxy::on_close(kqwf::IBaseConnection* connection)
{
    kqwf::SharedPtr<kqwf::IBaseConnection> dropped;
    std::lock_guard<std::mutex> lock(m_pairsLock);
    auto context = m_contexts.find(connection);
    if (context == m_contexts.end()) {
        return;
    }
    auto pair = m_pairs.find(context->second.pairid);
    if (pair != m_pairs.end()) {
        dropped = pair->second;
        m_pairs.erase(pair);
    }
}

void Proxy::on_destroy(kqwf::IBaseConnection* connection)
{
    std::lock_guard<std::mutex> lock(m_pairsLock);
    m_contexts.erase(connection);
}

} // namespace liteapp
} // namespace ov
