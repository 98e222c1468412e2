/*
 * Decides whether a request may use the local endpoint, by pure functions over its host, origin,
 * query text and secret. They share no state and can be called in any order and from any thread.
 */
#include "sdk/liteapp/endpoint_rules.h"

#include <algorithm>
#include <cctype>

namespace ov {
namespace liteapp {
namespace endpoint {
namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The port is required: for port 8080 "LOCALHOST:8080" matches, plain "localhost" does not. A port
// of 0 or below matches nothing.
bool host_allowed(const std::string& host, int port)
{
    const std::string suffix = ":" + std::to_string(port);
    const std::string name = lower(host);
    return port > 0 && (name == "127.0.0.1" + suffix || name == "localhost" + suffix);
}

bool origin_allowed(const std::string& origin, int port, const std::vector<std::string>& allowed)
{
    if (origin.empty() || origin == "*") {
        return false;
    }
    const std::string suffix = ":" + std::to_string(port);
    if (port > 0 && (origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix)) {
        return true;
    }
    return std::find(allowed.begin(), allowed.end(), origin) != allowed.end();
}

std::string query_value(const std::string& query, const std::string& name)
{
    size_t start = 0;
    // In "a=1&token=x" the first round takes "a=1" and moves start to 4, the second takes
    // "token=x" and returns "x". The first match wins, a name without '=' is skipped, and values
    // are returned undecoded. After the last pair start passes the size and ends the loop.
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && pair.compare(0, equals, name) == 0 && equals == name.size()) {
            return pair.substr(equals + 1);
        }
        start = end + 1;
    }
    return std::string();
}

bool same_secret(const std::string& given, const std::string& secret)
{
    // An empty secret equals nothing, not even an empty text.
    if (given.size() != secret.size() || secret.empty()) {
        return false;
    }
    // Collects the differing bits of all bytes instead of stopping at the first mismatch.
    unsigned char difference = 0;
    for (size_t i = 0; i < secret.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return difference == 0;
}

} // namespace endpoint
} // namespace liteapp
} // namespace ov
