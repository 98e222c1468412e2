#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One scripted answer of the fake HTTP server.
struct HttpReply {
    enum class Framing {
        ContentLength, // adds "Content-Length" unless the headers carry one
        Chunked,       // adds "Transfer-Encoding: chunked"
        UntilClose,    // no length; the connection closes after the body
    };

    int status = 200;
    std::string reason = "OK";
    HeaderList headers;
    std::string body;
    Framing framing = Framing::ContentLength;
    size_t chunkSize = 0;        // chunked: bytes per chunk; 0: one chunk
    bool closeMidBody = false;   // sends the head and half the body, then drops
    bool stallMidBody = false;   // sends the head and half the body, then waits for the stop
    bool stall = false;          // reads the request, never answers
    bool close = false;          // closes the connection after this reply
    std::string raw;             // when not empty, sent instead of all of the above
    std::vector<size_t> splitAt; // byte offsets where the output pauses briefly
    // When set, called at each split instead of the pause: returns once the
    // client has taken what was sent, so the next part arrives as a read of its own.
    std::function<void()> atSplit;

    // A reply with this status, its usual reason text and body.
    static HttpReply make(int status, std::string body = std::string());

    // The bytes on the wire (without the effect of closeMidBody or stallMidBody).
    std::string serialize() const;
    // The status line and headers up to and with the empty line (raw aside).
    std::string serializeHead() const;
};

// One request as the fake HTTP server received it.
struct RecordedRequest {
    std::string raw; // head and body bytes exactly as received
    std::string method;
    std::string target;
    std::string version;
    HeaderList headers; // in arrival order, names as sent
    std::string body;   // de-chunked when the request was chunked
    int connection = 0; // the connection it came on, numbered from 1 in accepting order

    // Value of the first header with this name (any letter case); "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// Parses a request head (up to, without, the empty line); false when malformed.
bool parseRequestHead(const std::string& head, RecordedRequest& out);

bool equalsNoCase(const std::string& a, const std::string& b);

} // namespace ovtest
