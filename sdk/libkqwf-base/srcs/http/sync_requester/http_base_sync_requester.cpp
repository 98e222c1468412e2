/*
 * Sends HTTP requests and reads replies, blocking, over the single connector held in m_connector.
 * A connect overload has to run first: until then write, post_file and read_response return false
 * and last_error gives -1. A request is serialized into one buffer that goes through send and
 * write; a reply is collected by read_response, which read_json and read_body build on.
 * m_connectorLock covers only the swap of the pointer in connect and its copy in close, so close
 * can be called while another thread waits on the connection.
 */
#include "http/sync_requester/http_base_sync_requester.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "http/parser/parser.h"
#include "http/request/request.h"
#include "http/sync_requester/secret_mask.h"
#include "networking/sync_tls_connector/sync_tls_connector.h"

#include <json/writer.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace kqwf {
namespace {

const int kConnectTimeout = 5000;
const int kWriteTimeout = 10000;
const int kReadTimeout = 10000;
const unsigned kReadSize = 8000;

// Whole seconds, rounded down: a tick count of 12999 ms gives 12.
int64_t now_seconds()
{
    return static_cast<int64_t>(tick_count_ms() / 1000);
}

std::string compact_json(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

} // namespace

HTTPBaseSyncRequester::HTTPBaseSyncRequester(int tls_method)
    : m_tlsMethod(tls_method), m_lastActivity(now_seconds()), m_host("0.0.0.0"), m_port(0),
      m_maxBody(http::kMaxBodySize)
{}

HTTPBaseSyncRequester::~HTTPBaseSyncRequester() = default;

int HTTPBaseSyncRequester::connect(const ServerOptions& options)
{
    // A fresh connector each time: a live one is closed and replaced, so the
    // connection always goes to the given server.
    SharedPtr<SyncTcpConnector> fresh =
        m_tlsMethod != 0 ? create_sync_tls_connector(m_tlsMethod) : create_sync_tcp_connector();
    // Keeps the old connector alive past the swap, so that it can be closed after the lock is
    // released.
    SharedPtr<SyncTcpConnector> previous;
    {
        // The lock is held for the pointer swap alone. Holding it through the connect below would
        // make a close from another thread wait up to the 5 s timeout.
        std::lock_guard<std::mutex> lock(m_connectorLock);
        previous = m_connector;
        m_connector = fresh;
    }
    if (previous) {
        previous->close();
    }
    // Stored before the outcome is known, so they name the last server tried even when the connect
    // fails. Both post methods build their Host header from them.
    m_host = options.server.host;
    m_port = options.server.port;
    return m_connector->connect(options, kConnectTimeout) ? 1 : 0;
}

int HTTPBaseSyncRequester::connect(const char* host, int port)
{
    return connect(ServerOptions(host, port));
}

void HTTPBaseSyncRequester::set_tls_method(int tls_method)
{
    // Read only by connect, so a connection that is already open keeps its method.
    m_tlsMethod = tls_method;
}

bool HTTPBaseSyncRequester::write(const void* data, std::size_t length)
{
    if (!m_connector) {
        return false;
    }
    // Set before the write, so a failed attempt counts as activity too; reads do not update it.
    m_lastActivity = now_seconds();
    return m_connector->write(data, static_cast<unsigned>(length), kWriteTimeout) != 0;
}

bool HTTPBaseSyncRequester::send(const secure_buffer& request)
{
    return write(request.data(), request.size());
}

bool HTTPBaseSyncRequester::post_json(const char* target, const Json::Value& value, int keep_alive)
{
    // Compact text ending with a line feed, as the servers expect it.
    std::string body = compact_json(value) + "\n";
    http::Request request;
    request.set_method("POST");
    request.set_target(target);
    // The port is 0 until the first connect, and the request then goes to the log without a Host
    // header.
    if (!m_host.empty() && m_port != 0) {
        request.set_host(m_host.c_str(), m_port);
    }
    request.set_accept("application/json");
    request.set_header("Accept-Charset", "utf-8");
    request.set_header("Accept-Encoding", "gzip");
    request.set_content_type("application/json");
    request.set_header("User-Agent", filesystem::executable_path().filename().string().c_str());
    request.set_connection(keep_alive >= 1);
    request.set_body(body.data(), body.size());
    // The body is the tail of the serialized request, so cutting body.size() bytes leaves the
    // request line and headers: for {"a":1} plus its line feed, the last 8 bytes go. A logged
    // Content-Length still counts the unmasked body.
    secure_buffer wire = request.serialize();
    // The logged copy carries the body with its secrets masked.
    std::string logged(wire.data(), wire.size() - body.size());
    logged += compact_json(http::mask_secrets(value)) + "\n";
    log::root_logger()->log(log::LV_DEBUG, "http write json >> %s", logged.c_str());
    // Wipes this unmasked copy of the JSON. The appended line feed means body is never empty, so
    // &body[0] exists.
    explicit_bzero(&body[0], body.size());
    return m_connector && send(wire);
}

bool HTTPBaseSyncRequester::post_file(const char* target, const void* data, std::size_t length,
                                      int keep_alive)
{
    if (!m_connector) {
        return false;
    }
    http::Request request;
    request.set_method("POST");
    request.set_target(target);
    request.set_host(m_host.c_str(), m_port);
    // The stem drops the extension that post_json keeps: a program file agent.bin is named agent
    // here and agent.bin there.
    request.set_header("User-Agent", filesystem::executable_path().stem().string().c_str());
    request.set_connection(keep_alive >= 1);
    request.set_accept("text/json,application/octet-stream");
    request.set_content_type("application/octet-stream");
    request.set_body(data, length);
    return send(request.serialize());
}

bool HTTPBaseSyncRequester::read_response(SharedPtr<http::Parser>& parser)
{
    // Replaced before the connector is checked, so the caller gets a new parser even when the
    // result is false, and the status of an earlier reply is not left behind.
    parser = http::create_parser(1, m_maxBody);
    m_lastStatus = 0;
    if (!m_connector) {
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    for (;;) {
        // The timeout applies to each read, so a reply that trickles in can take longer than 10 s
        // in total.
        int n = m_connector->read_some(buffer.get(), kReadSize, kReadTimeout);
        // The end of the stream lands here as well, so a reply whose body is ended only by the
        // server closing counts as incomplete.
        if (n <= 0) {
            return false;
        }
        if (parser->parse(buffer.get(), static_cast<std::size_t>(n)) != 0 || parser->error() != 0) {
            return false;
        }
        if (parser->complete()) {
            m_lastStatus = static_cast<const http::ParseResponseResult*>(parser->result())->status_code();
            return true;
        }
    }
}

bool HTTPBaseSyncRequester::read_json(Json::Value& value)
{
    SharedPtr<http::Parser> parser;
    // A complete reply with an empty body is a failure here, while read_body accepts it.
    if (!read_response(parser) || parser->result()->body_size() == 0) {
        return false;
    }
    const http::ParseResult* result = parser->result();
    return parse_json(result->body(), result->body() + result->body_size(), value);
}

bool HTTPBaseSyncRequester::read_body(secure_buffer& body)
{
    SharedPtr<http::Parser> parser;
    if (!read_response(parser)) {
        return false;
    }
    const http::ParseResult* result = parser->result();
    // With an empty reply the caller's buffer keeps its old content although the result is true.
    if (result->body_size() > 0) {
        body.reset();
        body.append(result->body(), static_cast<uint32_t>(result->body_size()));
    }
    return true;
}

void HTTPBaseSyncRequester::close()
{
    // This copy keeps the connector alive during interrupt even if connect swaps in another one
    // meanwhile.
    SharedPtr<SyncTcpConnector> connector;
    {
        std::lock_guard<std::mutex> lock(m_connectorLock);
        connector = m_connector;
    }
    if (connector) {
        std::printf("***** http request try close\r\n");
        connector->interrupt();
    }
}

int HTTPBaseSyncRequester::last_error()
{
    return m_connector ? m_connector->error() : -1;
}

} // namespace kqwf
