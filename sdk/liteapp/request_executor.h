#pragma once

#include <json/value.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace ov {
namespace liteapp {

// The outcome of one exchange with the lite-app server.
struct RequestResult {
    int32_t code = 0;
    std::string message;
    Json::Value data; // the reply's "rawdata"; null when absent or on failure
};

// The lite-app server client: one blocking POST "/" per request, over plain
// TCP or verified TLS.
class BuildRequest;

class RequestExecutor {
public:
    static const int32_t kNotInitialised = 16001;

    static RequestExecutor* instance();

    // Valid when host and token are not empty and port and uid not 0.
    void init(const std::string& host, int port, int uid, const std::string& token, bool tls);
    bool is_valid() const;
    RequestResult request(const std::string& action, const Json::Value& rawdata) const;
    // Starts the package download of the request's app; returns at once.
    void build_app(BuildRequest* request) const;

    // The envelope of one request, with a fresh "reqid".
    Json::Value envelope(const std::string& action, const Json::Value& rawdata) const;

private:
    struct Settings {
        std::string host;
        int port = 0;
        int uid = 0;
        std::string token;
        bool tls = false;
        bool valid = false;
    };

    RequestExecutor() = default;
    Settings settings() const;

    mutable std::mutex m_lock;
    Settings m_settings;
};

} // namespace liteapp
} // namespace ov
