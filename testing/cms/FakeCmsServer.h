#pragma once

#include "testing/net/FakeHttpServer.h"

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

class ConnectionGate;

// A loopback management server: reads "type" and "subtype" from each posted JSON
// body, records it and answers from the responder or the script of that pair. A
// script's replies are used in order and its last one repeats; a pair without
// either gets the responder for other pairs, or else
// {"rawdata":{"result":{"code":0,"msg":""}}}.
class FakeCmsServer {
public:
    // Builds the reply to a posted body (null when it is not JSON); runs on the
    // connection's thread, several at once.
    using Responder = std::function<HttpReply(const Json::Value& body)>;

    FakeCmsServer();
    explicit FakeCmsServer(const FakeHttpServer::Tls& tls);
    // On that loopback port (0: any); throws when it is taken. With a gate,
    // serves once it opens (LoopbackAcceptor).
    FakeCmsServer(const FakeHttpServer::Tls& tls, int port, const ConnectionGate* gate = nullptr);
    ~FakeCmsServer();

    // "http://127.0.0.1:<port>/" (https with a certificate)
    std::string url() const;
    int port() const;

    // A responder wins over a script of the same pair.
    void respond(int type, int subtype, Responder responder);
    void respondToOthers(Responder responder);
    // Runs with every posted body before it is answered (null: none), on the
    // connection's thread: a test holds a reply back until it lets it go.
    void beforeAnswer(std::function<void(const Json::Value& body)> hook);
    void script(int type, int subtype, std::vector<HttpReply> replies);
    void script(int type, int subtype, HttpReply reply)
    {
        script(type, subtype, std::vector<HttpReply>{reply});
    }

    // Replies to script with.
    static HttpReply Json(const std::string& rawdata); // {"rawdata": <rawdata>}
    static HttpReply Refusal(int code, const std::string& msg);
    static HttpReply Html(int status = 502);
    static HttpReply Stall();      // never answers
    static HttpReply CloseEarly(); // drops the connection in the middle of the reply
    // One server of a login reply's "provisioninfo/allocations", on 127.0.0.1:
    // type "im", "file.https", ...; protocol "xmpp", "https", ...
    static Json::Value Allocation(const std::string& type, int port, const std::string& protocol);

    // The posted bodies in arrival order (null for a body that is not JSON).
    std::vector<Json::Value> requests() const;
    std::vector<Json::Value> requestsOf(int type, int subtype) const;
    std::vector<RecordedRequest> rawRequests() const;
    bool waitForRequests(size_t n, int timeoutMs) const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
