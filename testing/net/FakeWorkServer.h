#pragma once

#include "testing/net/FakeHttpMessage.h"
#include "testing/net/TestCa.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class ConnectionGate;

// A loopback work-collaboration server: HTTPS POST "/" with a JSON envelope
// whose "action" picks the scripted answer. It listens on six consecutive
// ports, since the client spreads its requests over port .. port + 5.
class FakeWorkServer {
public:
    struct Request {
        int port = 0;       // where it arrived
        std::string action; // the envelope's "action"; "" when the body is no envelope
        std::string body;   // exactly as received
        RecordedRequest http;
    };
    // Runs on the connection's thread before the answer goes out.
    using Hook = std::function<void(const Request&)>;
    // Builds the JSON answer (status 200) to one request, on its connection's thread.
    using Responder = std::function<std::string(const Request&)>;

    explicit FakeWorkServer(const TestCa::ServerCert& cert);
    // On the six ports from firstPort on (0: any six in a row); throws when one
    // is taken. With a gate, serves once it opens (LoopbackAcceptor).
    FakeWorkServer(const TestCa::ServerCert& cert, int firstPort, const ConnectionGate* gate = nullptr);
    ~FakeWorkServer();
    FakeWorkServer(const FakeWorkServer&) = delete;
    FakeWorkServer& operator=(const FakeWorkServer&) = delete;

    // The port to configure: the first of the six.
    int port() const;

    // Answers every request of the action with status 200 and this body.
    void setReply(const std::string& action, const std::string& json);
    // Any scripted answer (another status, a stall, raw bytes ...).
    void setReply(const std::string& action, HttpReply reply);
    void setHook(const std::string& action, Hook hook);
    // Answers each request of the action with what the responder builds; it
    // wins over a scripted reply.
    void setResponder(const std::string& action, Responder responder);

    // Every request received, in arrival order. An action without a script
    // is answered 404.
    std::vector<Request> requests() const;
    std::vector<std::string> bodies() const;
    // Waits until n requests arrived or the time ran out.
    bool waitForRequests(size_t n, int timeoutMs) const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
