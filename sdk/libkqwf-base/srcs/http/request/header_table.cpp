/*
 * Keeps request headers under their exact names and writes them, with a request line and a body,
 * as HTTP/1.1 bytes. Caller input enters through set, which refuses text that would break the
 * header layout. The connection rule has to run before writing, because the writers put out just
 * what the table holds at that moment.
 */
#include "http/request/header_table.h"

#include "base/log/logger.h"

namespace kqwf {
namespace http {

HeaderTable::HeaderTable() : m_headers(8)
{
    m_headers.max_load_factor(1.0f);
}

bool has_line_break(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool HeaderTable::set(const std::string& name, const std::string& value)
{
    // A colon would move the split between name and value: name "A:b" with value "c" would go out
    // as "A:b: c" and be read as header "A".
    if (name.empty() || has_line_break(name) || has_line_break(value) ||
        name.find(':') != std::string::npos) {
        log::get_logger("http")->log(log::LV_WARN, "header refused: %s", name.c_str());
        return false;
    }
    m_headers[name] = value;
    return true;
}

const std::string* HeaderTable::find(const std::string& name) const
{
    auto it = m_headers.find(name);
    // The pointer leads into the map, so it must not be used after clear().
    return it == m_headers.end() ? nullptr : &it->second;
}

void HeaderTable::clear()
{
    m_headers.clear();
    m_headers.rehash(8);
}

void HeaderTable::apply_connection_rule()
{
    const std::string* connection = find("Connection");
    if (!connection) {
        m_headers["Connection"] = "Close";
    } else if (*connection == "Keep-Alive" && !find("Keep-Alive")) {
        m_headers["Keep-Alive"] = "30";
    }
}

void HeaderTable::write_request(const std::string& method, const std::string& target, const std::string& body,
                                std::string& out) const
{
    out += method;
    out += ' ';
    out += target;
    out += " HTTP/1.1\r\n";
    for (const auto& header : m_headers) {
        out += header.first;
        out += ": ";
        out += header.second;
        out += "\r\n";
    }
    out += "\r\n";
    out += body;
}

void write_request_into(const HeaderTable& headers, const std::string& method, const std::string& target,
                        const std::string& body, secure_buffer& out)
{
    std::string head;
    // The body is left out here and appended below, so the temporary holds only the head.
    headers.write_request(method, target, std::string(), head);
    out.reset();
    out.reserve(static_cast<uint32_t>(body.size() + 1024), false);
    out.append(head.data(), static_cast<uint32_t>(head.size()));
    out.append(body.data(), static_cast<uint32_t>(body.size()));
    // The head held header values (tokens among them): wipe it.
    explicit_bzero(&head[0], head.size());
}

} // namespace http
} // namespace kqwf
