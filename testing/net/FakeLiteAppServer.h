#pragma once

#include "testing/net/FakeHttpMessage.h"
#include "testing/net/TestCa.h"

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// A loopback lite-app server: POST "/" with a JSON envelope whose "action"
// picks the answer; plain HTTP, or TLS with a test certificate. Every request
// is recorded. An action without a script gets a 404 with an HTML body.
class FakeLiteAppServer {
public:
    struct Request {
        Json::Value envelope; // null when the body is no JSON
        RecordedRequest http;
    };
    // Builds the JSON answer (status 200) on the connection's thread.
    using Responder = std::function<std::string(const Request&)>;

    FakeLiteAppServer();
    explicit FakeLiteAppServer(const TestCa::ServerCert& cert);
    ~FakeLiteAppServer();
    FakeLiteAppServer(const FakeLiteAppServer&) = delete;
    FakeLiteAppServer& operator=(const FakeLiteAppServer&) = delete;

    int port() const;

    // Status 200 with this body for every request of the action.
    void setReply(const std::string& action, const std::string& json);
    void setReply(const std::string& action, HttpReply reply);
    // Wins over a scripted reply.
    void setResponder(const std::string& action, Responder responder);

    std::vector<Request> requests() const;
    bool waitForRequests(size_t n, int timeoutMs) const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
