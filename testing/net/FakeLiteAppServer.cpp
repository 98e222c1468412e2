/*
 * Answers JSON requests by the action named in their envelope. The HTTP server's handler parses
 * each body, and the ActionScript finds the answer and keeps the requests that the accessors
 * return. Setters and accessors pass straight through to that script.
 */
#include "testing/net/FakeLiteAppServer.h"

#include "testing/net/ActionScript.h"
#include "testing/net/FakeHttpServer.h"

namespace ovtest {

struct FakeLiteAppServer::Impl {
    std::unique_ptr<FakeHttpServer> server;
    ActionScript<Request> script;

    // Runs on connection threads, without the HTTP server's lock, so the script is what parallel
    // requests share. The 404 is built for every request and handed over as the fallback.
    HttpReply answer(const RecordedRequest& http)
    {
        Request request;
        request.envelope = parseJsonBody(http.body);
        request.http = http;
        HttpReply notFound = HttpReply::make(404, "<html><body>Not Found</body></html>");
        notFound.headers.emplace_back("Content-Type", "text/html");
        return script.answer(envelopeAction(request.envelope), request, std::move(notFound));
    }
};

FakeLiteAppServer::FakeLiteAppServer() : m_impl(new Impl)
{
    m_impl->server = std::make_unique<FakeHttpServer>();
    // Capturing this is sound because the class cannot be copied or moved.
    m_impl->server->setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

FakeLiteAppServer::FakeLiteAppServer(const TestCa::ServerCert& cert) : m_impl(new Impl)
{
    m_impl->server = std::make_unique<FakeHttpServer>(FakeHttpServer::Tls{cert.certPath, cert.keyPath});
    m_impl->server->setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

// Stopping first matters: the script is declared after the server and so is destroyed before it,
// while a running handler would still use it.
FakeLiteAppServer::~FakeLiteAppServer()
{
    stop();
}

int FakeLiteAppServer::port() const
{
    return m_impl->server->port();
}

void FakeLiteAppServer::setReply(const std::string& action, const std::string& json)
{
    setReply(action, jsonReply(json));
}

void FakeLiteAppServer::setReply(const std::string& action, HttpReply reply)
{
    m_impl->script.setReply(action, std::move(reply));
}

void FakeLiteAppServer::setResponder(const std::string& action, Responder responder)
{
    m_impl->script.setResponder(action, std::move(responder));
}

std::vector<FakeLiteAppServer::Request> FakeLiteAppServer::requests() const
{
    return m_impl->script.requests();
}

bool FakeLiteAppServer::waitForRequests(size_t n, int timeoutMs) const
{
    return m_impl->script.waitForRequests(n, timeoutMs);
}

void FakeLiteAppServer::stop()
{
    m_impl->server->stop();
}

} // namespace ovtest
