/*
 * Answers management requests over a loopback HTTP server, choosing the reply by the type and
 * subtype in the posted body. A request passes from the HTTP server's handler into Impl::answer,
 * which runs the hook, then looks for a responder, a script and finally the plain success reply.
 * One mutex guards the hook, responders and scripts, because tests may change them while
 * connection threads read them; it is released while the hook or a responder runs. The recorded
 * requests stay in the HTTP server and are parsed anew when asked for.
 */
#include "testing/cms/FakeCmsServer.h"

#include <deque>
#include <mutex>

namespace ovtest {

namespace {

Json::Value parseBody(const std::string& body)
{
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(body, root))
        return Json::Value();
    return root;
}

// Gives {0, 0} for a body that is not an object or lacks an integer type or subtype, so such
// requests share the pair 0, 0 in the lookups and in requestsOf.
std::pair<int, int> typeOf(const Json::Value& body)
{
    if (!body.isObject() || !body["type"].isInt() || !body["subtype"].isInt())
        return {0, 0};
    return {body["type"].asInt(), body["subtype"].asInt()};
}

} // namespace

struct FakeCmsServer::Impl {
    explicit Impl(std::unique_ptr<FakeHttpServer> server) : http(std::move(server)) {}

    std::unique_ptr<FakeHttpServer> http;
    mutable std::mutex mutex;
    std::map<std::pair<int, int>, Responder> responders;
    Responder others;
    std::function<void(const Json::Value&)> before;
    std::map<std::pair<int, int>, std::deque<HttpReply>> scripts;

    HttpReply answer(const RecordedRequest& request)
    {
        const Json::Value body = parseBody(request.body);
        std::unique_lock<std::mutex> lock(mutex);
        if (before) {
            // The hook may block for long, so a copy runs without the lock: setters and other
            // requests go on meanwhile, and replacing the hook does not disturb the running copy.
            const std::function<void(const Json::Value&)> hook = before;
            lock.unlock();
            hook(body);
            lock.lock();
        }
        // Looked up after the hook, so a reply set while the request was held back still counts.
        const auto pair = typeOf(body);
        auto responder = responders.find(pair);
        auto it = scripts.find(pair);
        // A script set with an empty list counts as no script, here and below.
        if (responder != responders.end() || ((it == scripts.end() || it->second.empty()) && others)) {
            // Responders keep state of their own and run without the lock.
            Responder respond = responder != responders.end() ? responder->second : others;
            lock.unlock();
            return respond(body);
        }
        if (it == scripts.end() || it->second.empty())
            return Json(R"({"result":{"code":0,"msg":""}})");
        HttpReply reply = it->second.front();
        // The last reply stays in the queue: a script of A, B answers A, B, B and so on.
        if (it->second.size() > 1)
            it->second.pop_front();
        return reply;
    }
    void serve()
    {
        http->setHandler([this](const RecordedRequest& r) { return answer(r); });
    }
};

FakeCmsServer::FakeCmsServer() : m_impl(std::make_unique<Impl>(std::make_unique<FakeHttpServer>()))
{
    m_impl->serve();
}

FakeCmsServer::FakeCmsServer(const FakeHttpServer::Tls& tls) : FakeCmsServer(tls, 0) {}

FakeCmsServer::FakeCmsServer(const FakeHttpServer::Tls& tls, int port, const ConnectionGate* gate)
    : m_impl(std::make_unique<Impl>(std::make_unique<FakeHttpServer>(tls, port, gate)))
{
    m_impl->serve();
}

FakeCmsServer::~FakeCmsServer()
{
    // The handler uses Impl, whose first member http is destroyed last, after the mutex and the
    // maps; stopping comes first, while they still exist.
    m_impl->http->stop();
}

std::string FakeCmsServer::url() const
{
    return m_impl->http->url("/");
}

int FakeCmsServer::port() const
{
    return m_impl->http->port();
}

void FakeCmsServer::respond(int type, int subtype, Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responders[{type, subtype}] = std::move(responder);
}

void FakeCmsServer::beforeAnswer(std::function<void(const Json::Value& body)> hook)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->before = std::move(hook);
}

void FakeCmsServer::respondToOthers(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->others = std::move(responder);
}

void FakeCmsServer::script(int type, int subtype, std::vector<HttpReply> replies)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Replaces whatever is left of an earlier script for the pair.
    m_impl->scripts[{type, subtype}] = std::deque<HttpReply>(replies.begin(), replies.end());
}

HttpReply FakeCmsServer::Json(const std::string& rawdata)
{
    HttpReply reply;
    reply.headers = {{"Content-Type", "application/json;charset=UTF-8"}};
    // The text goes in unparsed, so it must be valid JSON itself: {"exists":1} becomes
    // {"rawdata":{"exists":1}}.
    reply.body = "{\"rawdata\":" + rawdata + "}";
    return reply;
}

HttpReply FakeCmsServer::Refusal(int code, const std::string& msg)
{
    ::Json::Value rawdata;
    // Indexing a null value turns it into an object, so both levels come into being on assignment.
    rawdata["result"]["code"] = code;
    rawdata["result"]["msg"] = msg;
    return Json(rawdata.toStyledString());
}

HttpReply FakeCmsServer::Html(int status)
{
    HttpReply reply;
    reply.status = status;
    reply.reason = "Bad Gateway";
    reply.headers = {{"Content-Type", "text/html"}};
    reply.body = "<html><head><title>Error</title></head><body><h1>Bad Gateway</h1></body></html>";
    return reply;
}

HttpReply FakeCmsServer::Stall()
{
    HttpReply reply;
    reply.stall = true;
    return reply;
}

HttpReply FakeCmsServer::CloseEarly()
{
    HttpReply reply = Json(R"({"result":{"code":0,"msg":""},"padding":"0123456789"})");
    reply.closeMidBody = true;
    return reply;
}

Json::Value FakeCmsServer::Allocation(const std::string& type, int port, const std::string& protocol)
{
    Json::Value a(Json::objectValue);
    a["expiration"] = 0;
    a["host"] = "127.0.0.1";
    a["port"] = port;
    a["protocal"] = protocol;
    a["resource_type"] = "com.orvan.resource." + type;
    a["attributes"] = Json::Value(Json::arrayValue);
    return a;
}

std::vector<Json::Value> FakeCmsServer::requests() const
{
    std::vector<Json::Value> list;
    for (const RecordedRequest& r : m_impl->http->requests())
        list.push_back(parseBody(r.body));
    return list;
}

std::vector<Json::Value> FakeCmsServer::requestsOf(int type, int subtype) const
{
    std::vector<Json::Value> list;
    for (const Json::Value& body : requests())
        if (typeOf(body) == std::make_pair(type, subtype))
            list.push_back(body);
    return list;
}

std::vector<RecordedRequest> FakeCmsServer::rawRequests() const
{
    return m_impl->http->requests();
}

bool FakeCmsServer::waitForRequests(size_t n, int timeoutMs) const
{
    // Counts the requests of all pairs together, not those of one pair.
    return m_impl->http->waitForRequests(n, timeoutMs);
}

void FakeCmsServer::stop()
{
    m_impl->http->stop();
}

} // namespace ovtest
