#pragma once

#include <string>
#include <vector>

namespace ov {
namespace liteapp {

// Who may use the local endpoint on 127.0.0.1:<port>.
namespace endpoint {

// The request named this endpoint: "127.0.0.1:<port>" or "localhost:<port>"
// (host names without case).
bool host_allowed(const std::string& host, int port);
// An "Origin" value the endpoint answers: its own ("http://127.0.0.1:<port>",
// "http://localhost:<port>") or one of allowed, compared exactly; never "*".
bool origin_allowed(const std::string& origin, int port, const std::vector<std::string>& allowed);
// The value of name in a query text ("a=1&token=x"); empty when absent.
std::string query_value(const std::string& query, const std::string& name);
// Equal texts, compared in a time that does not depend on where they differ.
bool same_secret(const std::string& given, const std::string& secret);

} // namespace endpoint
} // namespace liteapp
} // namespace ov
