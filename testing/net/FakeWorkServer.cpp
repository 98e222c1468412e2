/*
 * Runs six HTTPS servers on consecutive loopback ports that share one script of answers. Each
 * server's handler passes its port and request to Impl::answer, which takes the action from the
 * JSON body and lets the script choose the reply. The script also keeps the requests, so requests,
 * bodies and waitForRequests cover all six ports together.
 */
#include "testing/net/FakeWorkServer.h"

#include "testing/net/ActionScript.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <stdexcept>

namespace ovtest {
namespace {

const int kPortCount = 6;
const int kBindAttempts = 200;

} // namespace

struct FakeWorkServer::Impl {
    std::vector<std::unique_ptr<FakeHttpServer>> servers;
    ActionScript<Request> script;

    void listen(const FakeHttpServer::Tls& tls, const ConnectionGate* gate);
    // Throws std::runtime_error when one of the six is taken.
    void listenFrom(const FakeHttpServer::Tls& tls, int first, const ConnectionGate* gate);
    HttpReply answer(int port, const RecordedRequest& http);
};

// Tries up to 200 ranges. The first port was free when asked for, but the five after it may be in
// use, which shows only on binding.
void FakeWorkServer::Impl::listen(const FakeHttpServer::Tls& tls, const ConnectionGate* gate)
{
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        const int first = unusedLoopbackPort();
        // 65530 is the highest start that fits, with 65535 as its last port; a higher one uses up
        // an attempt.
        if (first + kPortCount - 1 > 65535)
            continue;
        try {
            listenFrom(tls, first, gate);
            return;
        } catch (const std::runtime_error&) {
            servers.clear(); // one of the six was taken: try another range
        }
    }
    throw std::runtime_error("fake work server: no six free loopback ports in a row");
}

// When a port is taken, the servers already started stay in the list: listen clears them, and with
// a fixed first port the exception leaves the constructor.
void FakeWorkServer::Impl::listenFrom(const FakeHttpServer::Tls& tls, int first, const ConnectionGate* gate)
{
    for (int i = 0; i < kPortCount; ++i) {
        auto server = std::make_unique<FakeHttpServer>(tls, first + i, gate);
        // Captured by value below, so each handler keeps its own port after the loop has moved on.
        const int port = first + i;
        server->setHandler([this, port](const RecordedRequest& r) { return answer(port, r); });
        servers.push_back(std::move(server));
    }
}

HttpReply FakeWorkServer::Impl::answer(int port, const RecordedRequest& http)
{
    Request request;
    request.port = port;
    request.body = http.body;
    // The script is keyed by action alone; the port is only noted in the request, where a
    // responder can tell the servers apart.
    request.action = envelopeAction(parseJsonBody(http.body));
    request.http = http;
    return script.answer(request.action, request, HttpReply::make(404, "no script for this action"));
}

FakeWorkServer::FakeWorkServer(const TestCa::ServerCert& cert) : FakeWorkServer(cert, 0) {}

FakeWorkServer::FakeWorkServer(const TestCa::ServerCert& cert, int firstPort, const ConnectionGate* gate)
    : m_impl(std::make_unique<Impl>())
{
    const FakeHttpServer::Tls tls{cert.certPath, cert.keyPath};
    // Zero means a range is searched for; any other port is tried once and throws when the range
    // is not free.
    if (firstPort == 0)
        m_impl->listen(tls, gate);
    else
        m_impl->listenFrom(tls, firstPort, gate);
}

FakeWorkServer::~FakeWorkServer()
{
    // Before m_impl goes, since the handlers point into it.
    stop();
}

int FakeWorkServer::port() const
{
    // The first of the range; the other five follow up to port() + 5.
    return m_impl->servers.front()->port();
}

void FakeWorkServer::setReply(const std::string& action, const std::string& json)
{
    setReply(action, jsonReply(json));
}

void FakeWorkServer::setResponder(const std::string& action, Responder responder)
{
    m_impl->script.setResponder(action, std::move(responder));
}

void FakeWorkServer::setReply(const std::string& action, HttpReply reply)
{
    m_impl->script.setReply(action, std::move(reply));
}

void FakeWorkServer::setHook(const std::string& action, Hook hook)
{
    m_impl->script.setHook(action, std::move(hook));
}

std::vector<FakeWorkServer::Request> FakeWorkServer::requests() const
{
    return m_impl->script.requests();
}

std::vector<std::string> FakeWorkServer::bodies() const
{
    std::vector<std::string> out;
    // requests() returns a copy, so requests that arrive during the loop do not disturb it.
    for (const Request& request : requests())
        out.push_back(request.body);
    return out;
}

bool FakeWorkServer::waitForRequests(size_t n, int timeoutMs) const
{
    return m_impl->script.waitForRequests(n, timeoutMs);
}

void FakeWorkServer::stop()
{
    for (auto& server : m_impl->servers)
        server->stop();
}

} // namespace ovtest
