/*
 * Plays the server side of an upgrade: any POST is taken as an update check and answered with the
 * prepared body, while other requests look up a served file by target. A single handler, answer(),
 * makes every reply from state that the setters change, and both sides take the same mutex, so a
 * test can change the behaviour between requests. The failure switches affect file requests only,
 * never the check. Checks and the times of HEAD probes are recorded for the test to read back.
 */
#include "testing/upgrade/FakeUpgradeServer.h"

#include <map>
#include <mutex>

namespace ovtest {

struct FakeUpgradeServer::Impl {
    explicit Impl(const FakeHttpServer::Tls& tls) : http(tls) {}
    Impl() = default;

    FakeHttpServer http;
    // Guards all the members below; http is used without it.
    mutable std::mutex mutex;
    std::string checkBody;
    std::map<std::string, std::string> files;
    // Lengths told to HEAD requests in place of the real size, by target.
    std::map<std::string, size_t> announced;
    int failFirst = 0;
    bool alwaysFail = false;
    bool slow = false;
    std::vector<Json::Value> checks;
    std::vector<std::chrono::steady_clock::time_point> probes;

    HttpReply answer(const RecordedRequest& request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request.method == "POST") {
            Json::Value body;
            Json::Reader reader;
            // A body that is not JSON is recorded as a null value, so the number of checks still
            // equals the number of POSTs.
            checks.push_back(reader.parse(request.body, body) ? body : Json::Value());
            return HttpReply::make(200, checkBody);
        }
        const bool head = request.method == "HEAD";
        if (head)
            probes.push_back(std::chrono::steady_clock::now());
        // With failFirst at 2, the first two HEAD requests get 503 and the third is served; a GET
        // is not counted and not failed by it. This comes before the file lookup, so under
        // alwaysFail even an unknown target gets 503 and not 404.
        if (alwaysFail || (head && failFirst > 0)) {
            if (head)
                --failFirst;
            return HttpReply::make(503);
        }
        auto file = files.find(request.target);
        if (file == files.end())
            return HttpReply::make(404);
        HttpReply reply = HttpReply::make(200, head ? std::string() : file->second);
        if (head) {
            // A HEAD reply has no body to measure, so its length is set by hand. With 1000
            // announced for a file of 10 bytes, HEAD says 1000 while GET still sends the 10.
            const auto told = announced.find(request.target);
            const size_t length = told == announced.end() ? file->second.size() : told->second;
            reply.headers.emplace_back("Content-Length", std::to_string(length));
        }
        // Only downloads stall; probes are answered at once even when slow is set.
        reply.stallMidBody = slow && !head;
        return reply;
    }
};

FakeUpgradeServer::FakeUpgradeServer(const FakeHttpServer::Tls& tls) : m_impl(std::make_unique<Impl>(tls))
{
    m_impl->http.setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

FakeUpgradeServer::FakeUpgradeServer() : m_impl(std::make_unique<Impl>())
{
    m_impl->http.setHandler([this](const RecordedRequest& r) { return m_impl->answer(r); });
}

FakeUpgradeServer::~FakeUpgradeServer()
{
    // Members are destroyed in reverse order, so http would go last, after the mutex and maps that
    // answer() uses. Stopping it first keeps a late request from reaching them.
    m_impl->http.stop();
}

std::string FakeUpgradeServer::url(const std::string& target) const
{
    return m_impl->http.url(target);
}

// Wraps the offer in the envelope of a successful check: both result code and status are 0, and
// the offer sits under rawdata.upgrade.
std::string FakeUpgradeServer::OfferReply(const Json::Value& upgrade)
{
    Json::Value root;
    root["rawdata"]["result"]["code"] = 0;
    root["rawdata"]["result"]["msg"] = "";
    root["rawdata"]["upgrade"] = upgrade;
    root["status"] = 0;
    root["version"] = "1.0";
    root["timestamp"] = 1700000000;
    return root.toStyledString();
}

void FakeUpgradeServer::setOffer(const Json::Value& upgrade)
{
    // The lock is taken in setCheckBody; taking it here as well would deadlock, since std::mutex
    // is not recursive.
    setCheckBody(OfferReply(upgrade));
}

void FakeUpgradeServer::setCheckBody(const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->checkBody = body;
}

Json::Value FakeUpgradeServer::Offer(int major, int minor, int patch, int critical,
                                     const std::string& updateUrl, const std::string& zipMd5,
                                     const std::string& msiMd5)
{
    Json::Value upgrade;
    upgrade["critical"] = critical;
    upgrade["major"] = major;
    upgrade["minor"] = minor;
    upgrade["patch"] = patch;
    upgrade["update_url"] = updateUrl;
    // Made an object from the start, so that without any checksum it is written as {} and not as
    // null.
    Json::Value feature(Json::objectValue);
    if (!zipMd5.empty())
        feature["zip"] = zipMd5;
    if (!msiMd5.empty())
        feature["msi"] = msiMd5;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // The field holds JSON as text, not a nested object: a zipMd5 of "ab" alone gives the string
    // {"zip":"ab"}. An empty checksum leaves its key out.
    upgrade["ov_new_feature"] = Json::writeString(writer, feature);
    return upgrade;
}

void FakeUpgradeServer::serveFile(const std::string& target, const std::string& content)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->files[target] = content;
}

void FakeUpgradeServer::announceLength(const std::string& target, size_t length)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->announced[target] = length;
}

void FakeUpgradeServer::setFailFirst(int probes)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->failFirst = probes;
}

void FakeUpgradeServer::setAlwaysFail(bool fail)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->alwaysFail = fail;
}

void FakeUpgradeServer::setSlow(bool slow)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->slow = slow;
}

std::vector<Json::Value> FakeUpgradeServer::checkRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // The copy is made while the lock is held, so the caller's list does not change with later
    // requests.
    return m_impl->checks;
}

std::vector<std::chrono::steady_clock::time_point> FakeUpgradeServer::probeTimes() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->probes;
}

std::vector<RecordedRequest> FakeUpgradeServer::requests() const
{
    return m_impl->http.requests();
}

} // namespace ovtest
