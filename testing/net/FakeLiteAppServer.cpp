#include "testing/net/FakeLiteAppServer.h"

#include "testing/net/FakeHttpServer.h"

#include <json/reader.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace ovtest {
namespace {

Json::Value parseEnvelope(const std::string& body)
{
    Json::Value envelope;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &envelope, &errors)) {
        return Json::Value();
    }
    return envelope;
}

HttpReply jsonReply(const std::string& json)
{
    HttpReply reply = HttpReply::make(200, json);
    reply.headers.emplace_back("Content-Type", "application/json");
    return reply;
}

} // namespace

struct FakeLiteAppServer::Impl {
    std::unique_ptr<FakeHttpServer> server;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::map<std::string, HttpReply> replies;
    std::map<std::string, Responder> responders;
    std::vector<Request> requests;

    HttpReply answer(const RecordedRequest& http)
    {
        Request request;
        request.envelope = parseEnvelope(http.body);
        request.http = http;
        const Json::Value& action = request.envelope.isObject() ? request.envelope["action"] : Json::Value();
        const std::string name = action.isString() ? action.asString() : std::string();
        Responder responder;
        HttpReply reply = HttpReply::make(404, "<html><body>Not Found</body></html>");
        reply.headers.emplace_back("Content-Type", "text/html");
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
            arrived.notify_all();
            auto found = responders.find(name);
            if (found != responders.end()) {
                responder = found->second;
            } else if (replies.count(name)) {
                reply = replies[name];
            }
        }
        return responder ? jsonReply(responder(request)) : reply;
    }
};

FakeLiteAppServer::FakeLiteAppServer() : m_impl(new Impl)
{
    m_impl->server = std::make_unique<FakeHttpServer>();
    m_impl->server->setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

FakeLiteAppServer::FakeLiteAppServer(const TestCa::ServerCert& cert) : m_impl(new Impl)
{
    m_impl->server = std::make_unique<FakeHttpServer>(FakeHttpServer::Tls{cert.certPath, cert.keyPath});
    m_impl->server->setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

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
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->replies[action] = std::move(reply);
}

void FakeLiteAppServer::setResponder(const std::string& action, Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responders[action] = std::move(responder);
}

std::vector<FakeLiteAppServer::Request> FakeLiteAppServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

bool FakeLiteAppServer::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->requests.size() >= n; });
}

void FakeLiteAppServer::stop()
{
    m_impl->server->stop();
}

} // namespace ovtest
