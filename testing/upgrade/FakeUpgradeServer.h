#pragma once

#include "testing/net/FakeHttpServer.h"

#include <json/json.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// A loopback update server: answers every POST with the check reply (a root
// of four members around "rawdata") and records the posted JSON; serves files
// to HEAD and GET. Download failures: the first n probes, or all of them, get
// 503 without a body; a slow file sends half its body and stalls.
class FakeUpgradeServer {
public:
    explicit FakeUpgradeServer(const FakeHttpServer::Tls& tls);
    // Over plain http.
    FakeUpgradeServer();
    ~FakeUpgradeServer();

    // "https://127.0.0.1:<port>" (or http) followed by target.
    std::string url(const std::string& target) const;

    // {"rawdata": {"result": {"code": 0, "msg": ""}, "upgrade": upgrade}} plus three envelope members.
    void setOffer(const Json::Value& upgrade);
    // Any reply body, as is.
    void setCheckBody(const std::string& body);
    // The reply body of setOffer.
    static std::string OfferReply(const Json::Value& upgrade);
    // An "upgrade" object; the digests go into "ov_new_feature" when not empty.
    static Json::Value Offer(int major, int minor, int patch, int critical, const std::string& updateUrl,
                             const std::string& zipMd5 = std::string(),
                             const std::string& msiMd5 = std::string());

    void serveFile(const std::string& target, const std::string& content);
    // The HEAD probe of target announces this length, whatever GET sends.
    void announceLength(const std::string& target, size_t length);
    void setFailFirst(int probes);
    void setAlwaysFail(bool fail);
    void setSlow(bool slow);

    std::vector<Json::Value> checkRequests() const;
    // Arrival times of the HEAD probes.
    std::vector<std::chrono::steady_clock::time_point> probeTimes() const;
    std::vector<RecordedRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
