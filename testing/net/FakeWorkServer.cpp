#include "testing/net/FakeWorkServer.h"

#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <json/reader.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

namespace ovtest {
namespace {

const int kPortCount = 6;
const int kBindAttempts = 200;

std::string actionOf(const std::string& body)
{
    Json::Value envelope;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &envelope, &errors) || !envelope.isObject())
        return std::string();
    const Json::Value& action = envelope["action"];
    return action.isString() ? action.asString() : std::string();
}

HttpReply jsonReply(const std::string& json)
{
    HttpReply reply = HttpReply::make(200, json);
    reply.headers.emplace_back("Content-Type", "application/json");
    return reply;
}

} // namespace

struct FakeWorkServer::Impl {
    std::vector<std::unique_ptr<FakeHttpServer>> servers;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::map<std::string, HttpReply> replies;
    std::map<std::string, Hook> hooks;
    std::map<std::string, Responder> responders;
    std::vector<Request> requests;

    void listen(const FakeHttpServer::Tls& tls);
    // Throws std::runtime_error when one of the six is taken.
    void listenFrom(const FakeHttpServer::Tls& tls, int first);
    HttpReply answer(int port, const RecordedRequest& http);
};

void FakeWorkServer::Impl::listen(const FakeHttpServer::Tls& tls)
{
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        const int first = unusedLoopbackPort();
        if (first + kPortCount - 1 > 65535)
            continue;
        try {
            listenFrom(tls, first);
            return;
        } catch (const std::runtime_error&) {
            servers.clear(); // one of the six was taken: try another range
        }
    }
    throw std::runtime_error("fake work server: no six free loopback ports in a row");
}

void FakeWorkServer::Impl::listenFrom(const FakeHttpServer::Tls& tls, int first)
{
    for (int i = 0; i < kPortCount; ++i) {
        auto server = std::make_unique<FakeHttpServer>(tls, first + i);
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
    request.action = actionOf(http.body);
    request.http = http;
    Hook hook;
    Responder responder;
    HttpReply reply = HttpReply::make(404, "no script for this action");
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        auto scripted = replies.find(request.action);
        if (scripted != replies.end())
            reply = scripted->second;
        auto hooked = hooks.find(request.action);
        if (hooked != hooks.end())
            hook = hooked->second;
        auto built = responders.find(request.action);
        if (built != responders.end())
            responder = built->second;
    }
    arrived.notify_all();
    if (hook)
        hook(request);
    if (responder)
        reply = jsonReply(responder(request));
    return reply;
}

FakeWorkServer::FakeWorkServer(const TestCa::ServerCert& cert) : FakeWorkServer(cert, 0) {}

FakeWorkServer::FakeWorkServer(const TestCa::ServerCert& cert, int firstPort) : m_impl(std::make_unique<Impl>())
{
    const FakeHttpServer::Tls tls{cert.certPath, cert.keyPath};
    if (firstPort == 0)
        m_impl->listen(tls);
    else
        m_impl->listenFrom(tls, firstPort);
}

FakeWorkServer::~FakeWorkServer()
{
    stop();
}

int FakeWorkServer::port() const
{
    return m_impl->servers.front()->port();
}

void FakeWorkServer::setReply(const std::string& action, const std::string& json)
{
    setReply(action, jsonReply(json));
}

void FakeWorkServer::setResponder(const std::string& action, Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responders[action] = std::move(responder);
}

void FakeWorkServer::setReply(const std::string& action, HttpReply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->replies[action] = std::move(reply);
}

void FakeWorkServer::setHook(const std::string& action, Hook hook)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->hooks[action] = std::move(hook);
}

std::vector<FakeWorkServer::Request> FakeWorkServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

std::vector<std::string> FakeWorkServer::bodies() const
{
    std::vector<std::string> out;
    for (const Request& request : requests())
        out.push_back(request.body);
    return out;
}

bool FakeWorkServer::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->requests.size() >= n; });
}

void FakeWorkServer::stop()
{
    for (auto& server : m_impl->servers)
        server->stop();
}

} // namespace ovtest
