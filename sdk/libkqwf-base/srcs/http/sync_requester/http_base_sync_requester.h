#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/shared/shared_ptr.h"
#include "networking/server_options/server_options.h"
#include "networking/sync_connector/sync_tcp_connector.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace kqwf {
namespace http {
class Parser;
}

// A blocking HTTP/1.1 client over one TCP or TLS connection: connect (5 s),
// write (10 s), and read one response in 8000-byte pieces (10 s each).
class HTTPBaseSyncRequester {
public:
    // tls_method 0: plain TCP; otherwise TLS with that method selector.
    explicit HTTPBaseSyncRequester(int tls_method);
    virtual ~HTTPBaseSyncRequester();

    // Makes a fresh connector and connects it (non-zero: connected).
    int connect(const ServerOptions& options);
    int connect(const char* host, int port);
    void set_tls_method(int tls_method);
    bool write(const void* data, std::size_t length);
    // "Connection" is "Close" for keep_alive below 1, else "Keep-Alive".
    bool post_json(const char* target, const Json::Value& value, int keep_alive);
    bool post_file(const char* target, const void* data, std::size_t length, int keep_alive);
    // The longest reply body read_response keeps, as received and as inflated.
    void set_max_body(std::size_t bytes) { m_maxBody = bytes; }
    // Replaces parser with a new response parser; true when the response is complete.
    bool read_response(SharedPtr<http::Parser>& parser);
    // The body parsed as JSON within the reader's default limits.
    bool read_json(Json::Value& value);
    bool read_body(secure_buffer& body);
    // From any thread: a read or write blocked on the connection then fails.
    void close();
    // The connector's SDK error code; -1 without a connector.
    int last_error();
    // The HTTP status of the last response read; 0 before one was complete.
    int last_status() const { return m_lastStatus; }

    int64_t last_activity() const { return m_lastActivity; }

private:
    bool send(const secure_buffer& request);

    SharedPtr<SyncTcpConnector> m_connector;
    // Guards the swap of m_connector against a close from another thread.
    std::mutex m_connectorLock;
    int m_tlsMethod;
    int64_t m_lastActivity;
    std::string m_host;
    int m_port;
    std::size_t m_maxBody;
    int m_lastStatus = 0;
};

} // namespace kqwf
