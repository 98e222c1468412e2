#pragma once

#include "testing/net/FakeHttpMessage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class ConnectionGate;

// A loopback HTTP/1.1 server (optionally over TLS) that answers with scripted
// replies and records the raw requests. Replies come from the handler when one
// is set, else from the queue in order, else the default reply (200, no body).
// "Expect: 100-continue" is answered with an interim 100 before the body is read.
class FakeHttpServer {
public:
    struct Tls {
        std::string certPath;
        std::string keyPath;
    };
    using Handler = std::function<HttpReply(const RecordedRequest&)>;

    FakeHttpServer();
    // Plain HTTP on that loopback port (0: any); throws when it is taken.
    // With a gate, serves once it opens (LoopbackAcceptor).
    explicit FakeHttpServer(int port, const ConnectionGate* gate = nullptr);
    explicit FakeHttpServer(const Tls& tls);
    // Over TLS on that loopback port (0: any); throws when it is taken.
    FakeHttpServer(const Tls& tls, int port, const ConnectionGate* gate = nullptr);
    ~FakeHttpServer();

    int port() const;
    // "http://127.0.0.1:<port>" (or https) followed by target.
    std::string url(const std::string& target) const;

    void enqueue(HttpReply reply);
    void setDefaultReply(HttpReply reply);
    void setHandler(Handler handler);
    // When false, a request with "Expect: 100-continue" gets its reply at once,
    // before the body is read.
    void setAnswerContinue(bool answer);
    // When false, requests are answered but not kept (for a long-running server).
    void setRecording(bool record);

    std::vector<RecordedRequest> requests() const;
    // Waits until n requests were recorded or the time ran out.
    bool waitForRequests(size_t n, int timeoutMs) const;
    int connections() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
