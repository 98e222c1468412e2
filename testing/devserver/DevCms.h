#pragma once

#include "testing/cms/FakeCmsServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace devserver {

class DevDirectory;
class DevOrg;
class DevOrgs;

// The management server of the development stack on the fake one: sign-up,
// logins with the passport and server allocation, SMS codes, profiles, the
// version check and the organisation requests. Requests that carry a passport
// are refused (-5) unless its token is the one issued at sign-in.
class DevCms {
public:
    struct Servers {
        int imPort = 0;
        int filePort = 0;
        int offlineFilePort = 0;
        int workPort = 0;
        int stunPort = 0;
    };
    // Hands a management-server notice (JSON text) to a user over IM.
    using Notify = std::function<void(uint32_t uid, const std::string& body)>;

    DevCms(ovtest::FakeCmsServer& server, DevDirectory& users, DevOrgs& orgs, Servers servers, Notify notify,
           std::string smsFile);

    // A member's invitation of a user into a group, as the invite request
    // makes it: kept for the user's answer and announced to the user. 0, or
    // the refusal's code.
    int inviteMember(uint32_t from, uint32_t to, uint32_t grpid, const Json::Value& raw);
    // A user founds an organisation (the web pages' form): made, and the user
    // told, so that the client loads it. Null for an unknown user.
    const DevOrg* foundOrg(uint32_t uid, const std::string& name);
    // The next request of that type and subtype is refused as a server failure.
    void failNext(int type, int subtype);

    // What the version check offers a client of that version (the reply's
    // "upgrade" object); without one the running version is the newest.
    using UpdateOffer = std::function<Json::Value(int major, int minor, int patch)>;
    void setUpdateOffer(UpdateOffer offer) { m_updateOffer = std::move(offer); }

    // Writes the organisation's structure ahead of the first request.
    void prepareStructure();

private:
    using Handler = ovtest::HttpReply (DevCms::*)(const Json::Value& rawdata);
    // The reply with result code 0, or the refusal with the code.
    static ovtest::HttpReply Ok(Json::Value raw = Json::Value(Json::objectValue));
    static ovtest::HttpReply Reply(int code, Json::Value raw = Json::Value(Json::objectValue));

    ovtest::HttpReply login(const Json::Value& raw);
    ovtest::HttpReply checkMobile(const Json::Value& raw);
    ovtest::HttpReply sendCode(const Json::Value& raw);
    ovtest::HttpReply signup(const Json::Value& raw);
    ovtest::HttpReply resetPassword(const Json::Value& raw);
    ovtest::HttpReply userInfo(const Json::Value& raw);
    ovtest::HttpReply updateUserInfo(const Json::Value& raw);
    ovtest::HttpReply uidByMobile(const Json::Value& raw);
    ovtest::HttpReply changeMobile(const Json::Value& raw);
    ovtest::HttpReply appVersion(const Json::Value& raw);
    ovtest::HttpReply orgInfo(const Json::Value& raw);
    ovtest::HttpReply structure(const Json::Value& raw);
    // The organisation's structure as the reply lists it, made again only
    // after the organisation or a user changed (a large company takes seconds):
    // the seeded one's written once, the others' each time.
    std::string structureText(const DevOrg& org);
    ovtest::HttpReply quitOrg(const Json::Value& raw);
    ovtest::HttpReply updateMember(const Json::Value& raw);
    ovtest::HttpReply invite(const Json::Value& raw);
    ovtest::HttpReply answerInvite(const Json::Value& raw);
    // Tells every member (and the user who left) that the organisation changed.
    void notifyOrgChanged(const DevOrg& org, uint32_t alsoUid);
    // 0 when "mobile" is not registered yet and "validcode" is the code sent to it
    // (which is then used), else the refusal's code.
    int takeNewNumber(const Json::Value& raw) const;
    // The passport's user; 0 when its token is not valid.
    uint32_t passportUid(const Json::Value& raw) const;

    DevDirectory& m_users;
    DevOrgs& m_orgs;
    UpdateOffer m_updateOffer;
    Servers m_servers;
    Notify m_notify;
    std::string m_smsFile;
    std::mutex m_failMutex;
    std::map<std::pair<int, int>, int> m_failures;
    std::mutex m_structureMutex;
    std::pair<uint64_t, uint64_t> m_structureMark{UINT64_MAX, UINT64_MAX}; // org version, user changes
    std::string m_structureText;
};

} // namespace devserver
