/*
 * Turns HTTP messages into wire bytes and back for the fake servers: a scripted reply is
 * serialized, and a request head is parsed into its start line and headers. Serializing builds the
 * head first and then adds the body in the reply's framing, unless raw bytes replace both. Header
 * names are compared without regard to letter case.
 */
#include "testing/net/FakeHttpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace ovtest {

bool equalsNoCase(const std::string& a, const std::string& b)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

bool hasHeaderIn(const HeaderList& headers, const std::string& name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsNoCase(h.first, name); });
}

// Sizes are written in hexadecimal. "hello" with a chunk size of 2 gives chunks of 2, 2 and 1
// bytes and then the closing "0" chunk; an empty body gives the closing chunk alone.
std::string chunked(const std::string& body, size_t chunkSize)
{
    std::string out;
    size_t step = chunkSize ? chunkSize : std::max<size_t>(body.size(), 1);
    for (size_t at = 0; at < body.size(); at += step) {
        size_t n = std::min(step, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

HttpReply HttpReply::make(int status, std::string body)
{
    HttpReply r;
    r.status = status;
    switch (status) {
    case 200: r.reason = "OK"; break;
    case 206: r.reason = "Partial Content"; break;
    case 302: r.reason = "Found"; break;
    case 404: r.reason = "Not Found"; break;
    default: r.reason = "Other"; break;
    }
    r.body = std::move(body);
    return r;
}

std::string HttpReply::serializeHead() const
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& h : headers)
        out += h.first + ": " + h.second + "\r\n";
    // A Content-Length among the headers wins, so a script can announce a length that differs from
    // the body's.
    if (framing == Framing::ContentLength && !hasHeaderIn(headers, "Content-Length"))
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (framing == Framing::Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    return out + "\r\n";
}

std::string HttpReply::serialize() const
{
    if (!raw.empty())
        return raw;
    return serializeHead() + (framing == Framing::Chunked ? chunked(body, chunkSize) : body);
}

std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& h : headers)
        if (equalsNoCase(h.first, name))
            return h.second;
    return std::string();
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return hasHeaderIn(headers, name);
}

// Appends to out.headers and may leave out partly filled on failure, so pass a fresh request. A
// line without a colon fails, an empty one included, which is why the head must come without its
// closing empty line.
bool parseRequestHead(const std::string& head, RecordedRequest& out)
{
    std::istringstream in(head);
    std::string line;
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream start(line);
    if (!(start >> out.method >> out.target >> out.version))
        return false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        // Blanks before the value are skipped, those after it are kept; a header with nothing
        // after the colon gets an empty value.
        size_t valueAt = line.find_first_not_of(" \t", colon + 1);
        out.headers.emplace_back(line.substr(0, colon),
                                 valueAt == std::string::npos ? "" : line.substr(valueAt));
    }
    return true;
}

} // namespace ovtest
