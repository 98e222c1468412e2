#pragma once

#include "base/buffer/basic_buffer.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace kqwf {
namespace http {

// Header name (exact case) to value; a name set again replaces its value.
class HeaderTable {
public:
    HeaderTable();

    // Refuses (returns false, stores nothing) names or values that carry CR
    // or LF, and empty names: they would split the message.
    bool set(const std::string& name, const std::string& value);
    const std::string* find(const std::string& name) const;
    void clear();
    std::size_t size() const { return m_headers.size(); }

    // The connection rule: no "Connection" gets "Close"; exactly "Keep-Alive"
    // without a "Keep-Alive" entry gets "Keep-Alive: 30".
    void apply_connection_rule();
    // Request line, header lines, empty line, body.
    void write_request(const std::string& method, const std::string& target, const std::string& body,
                       std::string& out) const;

    auto begin() const { return m_headers.begin(); }
    auto end() const { return m_headers.end(); }

private:
    std::unordered_map<std::string, std::string> m_headers;
};

// Texts that may not go on a request line or header line.
bool has_line_break(const std::string& text);

// Serialises into a secure buffer reserved for the body plus 1 KiB.
void write_request_into(const HeaderTable& headers, const std::string& method, const std::string& target,
                        const std::string& body, secure_buffer& out);

} // namespace http
} // namespace kqwf
