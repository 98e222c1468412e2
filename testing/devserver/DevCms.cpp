/*
 * Answers the management requests of the development stack from the user directory and the
 * organisations. The constructor registers one handler per type and subtype, and each of these
 * requests passes the same gate first: rawdata present, passport valid where the route asks for
 * it, no failure queued by failNext. Sign-in issues the token that later passport requests must
 * present, and sign-up or a change of number needs a code requested beforehand. Handlers return
 * their own members through Ok, which adds the result, or a refusal with a code; the version check
 * builds a different envelope.
 */
#include "testing/devserver/DevCms.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevOrgs.h"
#include "testing/devserver/DevStanza.h"
#include "testing/upgrade/FakeUpgradeServer.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace devserver {

using ovtest::FakeCmsServer;
using ovtest::HttpReply;

namespace {

constexpr int kPassportInvalid = -5;
constexpr int kNotAUser = -21001;
constexpr int kPasswordWrong = -22004;

// A missing member or one of another type reads as empty text, so handlers need no type checks of
// their own. The object test comes first because JsonCpp allows lookup by key only on objects and
// null.
std::string Text(const Json::Value& raw, const char* key)
{
    return raw.isObject() && raw[key].isString() ? raw[key].asString() : std::string();
}

// Shared by the sign-in and profile replies. The keys, "telphone" included, must match those
// updateUserInfo reads. The mobile number and password digest are left out; userInfo adds the
// number itself.
Json::Value UserInfoJson(const DevUser& u)
{
    Json::Value info(Json::objectValue);
    info["uid"] = u.uid;
    info["realname"] = u.name;
    info["sex"] = u.sex;
    info["telphone"] = u.telephone;
    info["email"] = u.email;
    info["birthday"] = u.birthday;
    info["fav"] = u.fav;
    info["remark"] = u.remark;
    return info;
}

} // namespace

// Keeps references to the directory and the organisations and registers callbacks that capture
// this, so all of them must stay alive, and this object in place, while the server can still
// deliver requests.
DevCms::DevCms(FakeCmsServer& server, DevDirectory& users, DevOrgs& orgs, Servers servers, Notify notify,
               std::string smsFile)
    : m_users(users), m_orgs(orgs), m_servers(servers), m_notify(std::move(notify)),
      m_smsFile(std::move(smsFile))
{
    struct Route {
        int type;
        int subtype;
        Handler handler;
        bool passport;
    };
    // The last column makes the gate below demand a valid passport. It is false for what a client
    // needs before it has signed in: codes, sign-up, sign-in and the version check.
    const Route routes[] = {
        {11000, 101, &DevCms::checkMobile, false},   {11000, 102, &DevCms::sendCode, false},
        {11000, 103, &DevCms::signup, false},        {11000, 201, &DevCms::login, false},
        {11000, 202, &DevCms::resetPassword, true},  {11000, 511, &DevCms::userInfo, true},
        {11000, 512, &DevCms::updateUserInfo, true}, {11000, 602, &DevCms::uidByMobile, true},
        {11000, 605, &DevCms::changeMobile, true},   {11000, 301, &DevCms::invite, true},
        {11000, 302, &DevCms::answerInvite, true},   {12000, 101, &DevCms::orgInfo, true},
        {12000, 211, &DevCms::quitOrg, true},        {12000, 221, &DevCms::updateMember, true},
        {13000, 101, &DevCms::structure, true},      {14000, 1, &DevCms::appVersion, false},
    };
    for (const Route& route : routes) {
        // The route is captured by value because the table ends with the constructor while the
        // callback lives on.
        server.respond(route.type, route.subtype, [this, route](const Json::Value& body) {
            const Json::Value& raw = body.isObject() ? body["rawdata"] : Json::Value::nullSingleton();
            if (!raw.isObject())
                return FakeCmsServer::Refusal(kParameterError, "no rawdata");
            // Checked before the queued failures, so a request with a bad passport does not use
            // one up.
            if (route.passport && passportUid(raw) == 0)
                return FakeCmsServer::Refusal(kPassportInvalid, "passport invalid");
            {
                // The lock covers only the counter and is released before the handler runs. After
                // two failNext calls for 11000/511, the next two valid requests get status 500 and
                // the third is served; an entry counted down to 0 stays in the map without effect.
                std::lock_guard<std::mutex> lock(m_failMutex);
                auto failure = m_failures.find({route.type, route.subtype});
                if (failure != m_failures.end() && failure->second > 0) {
                    --failure->second;
                    return FakeCmsServer::Html(500);
                }
            }
            return (this->*route.handler)(raw);
        });
    }
    server.respondToOthers([](const Json::Value& body) {
        // Both numbers are checked first because asInt throws on values such as text. An unknown
        // request is logged by its numbers, which shows what a client asked for in vain.
        const bool known = body.isObject() && body["type"].isInt() && body["subtype"].isInt();
        Log(known ? "management request not served: " + std::to_string(body["type"].asInt()) + "/" +
                        std::to_string(body["subtype"].asInt())
                  : std::string("management request that is not JSON"));
        return FakeCmsServer::Refusal(kParameterError, "not served by the development server");
    });
}

void DevCms::failNext(int type, int subtype)
{
    std::lock_guard<std::mutex> lock(m_failMutex);
    ++m_failures[{type, subtype}];
}

HttpReply DevCms::Ok(Json::Value raw)
{
    // Written into the handler's own object, beside its members, so a handler must not use
    // "result" for data of its own.
    raw["result"]["code"] = 0;
    raw["result"]["msg"] = "";
    return FakeCmsServer::Json(Compact(raw));
}

HttpReply DevCms::Reply(int code, Json::Value raw)
{
    // On a refusal the prepared members are dropped and only the code goes out.
    return code != 0 ? FakeCmsServer::Refusal(code, "refused") : Ok(std::move(raw));
}

// 0 means no valid passport, so it can't serve as a real user's id. The uid counts only together
// with a token the directory accepts for it.
uint32_t DevCms::passportUid(const Json::Value& raw) const
{
    const Json::Value& passport = raw["passport"];
    if (!passport.isObject() || !passport["uid"].isUInt() || !passport["token"].isString())
        return 0;
    const uint32_t uid = passport["uid"].asUInt();
    return m_users.tokenValid(uid, passport["token"].asString()) ? uid : 0;
}

HttpReply DevCms::login(const Json::Value& raw)
{
    const std::optional<DevUser> user = m_users.userByMobile(Text(raw, "mobile"));
    if (!user)
        return FakeCmsServer::Refusal(kNotAUser, "mobile number not registered");
    // The mere presence of "passwd" selects the password check; without it the request must carry
    // an SMS code.
    if (raw.isMember("passwd")) {
        // An account without a digest can't sign in by password. Without the empty test, an empty
        // or non-text "passwd" would read as "" and match it.
        if (user->passwordDigest.empty() || Text(raw, "passwd") != user->passwordDigest) {
            Log("sign-in refused, wrong password: " + user->mobile);
            return FakeCmsServer::Refusal(kPasswordWrong, "wrong password");
        }
    } else if (const int code = m_users.takeCode(user->mobile, Text(raw, "validcode"))) {
        // takeCode returns 0 for a good code; any other value is passed on as the refusal's code.
        return FakeCmsServer::Refusal(code, "wrong or expired code");
    }
    Json::Value reply(Json::objectValue);
    reply["passport"]["uid"] = user->uid;
    reply["passport"]["token"] = m_users.issueToken(user->uid);
    reply["passport"]["expires"] = Json::UInt64(m_users.tokenExpiry());
    reply["userinfo"] = UserInfoJson(*user);
    // Set explicitly so that a user in no organisation gets an empty list, not a missing member.
    reply["orgs"] = Json::Value(Json::arrayValue);
    for (const DevOrg* member : m_orgs.of(user->uid)) {
        Json::Value org(Json::objectValue);
        org["grpid"] = member->rootGroup();
        org["version"] = Json::UInt64(member->version());
        reply["orgs"].append(org);
    }
    Json::Value& allocations = reply["provisioninfo"]["allocations"];
    // The reference points into the reply, so the entries appended here need no copying back. They
    // tell the client the port of each service.
    allocations = Json::Value(Json::arrayValue);
    allocations.append(ovtest::FakeCmsServer::Allocation("im", m_servers.imPort, "xmpp"));
    allocations.append(ovtest::FakeCmsServer::Allocation("file.https", m_servers.filePort, "https"));
    allocations.append(ovtest::FakeCmsServer::Allocation("offlinefile", m_servers.offlineFilePort, "tcp"));
    allocations.append(ovtest::FakeCmsServer::Allocation("litework", m_servers.workPort, "https"));
    allocations.append(ovtest::FakeCmsServer::Allocation("stun", m_servers.stunPort, "tcp"));
    Log("sign-in: " + user->name + " (" + user->mobile + ")");
    return Ok(reply);
}

HttpReply DevCms::checkMobile(const Json::Value& raw)
{
    Json::Value reply(Json::objectValue);
    // An unregistered number is a normal answer here, with result code 0, not a refusal.
    reply["exists"] = m_users.userByMobile(Text(raw, "mobile")) ? 1 : 0;
    return Ok(reply);
}

// Doesn't look at whether the number is registered, since the same request serves sign-in by code,
// sign-up and a change of number.
HttpReply DevCms::sendCode(const Json::Value& raw)
{
    const std::string mobile = Text(raw, "mobile");
    if (mobile.size() != 11 || mobile.find_first_not_of("0123456789") != std::string::npos)
        return FakeCmsServer::Refusal(kParameterError, "not a mobile number");
    // The stand-in for the SMS: a line in a file only the owner reads.
    const std::string line = mobile + " " + m_users.issueCode(mobile) + "\n";
    // Appending keeps earlier codes, so the newest line for a number is the last one. The mode
    // applies only when this call creates the file.
    const int fd = ::open(m_smsFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A partial write counts as a failure too, as the line would hold a cut-off code.
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        if (fd >= 0)
            ::close(fd);
        return FakeCmsServer::Refusal(kParameterError, "cannot send the code");
    }
    ::close(fd);
    Log("SMS code for " + mobile + " written to " + m_smsFile);
    Json::Value reply(Json::objectValue);
    reply["validid"] = 1;
    reply["expires"] = 300;
    return Ok(reply);
}

int DevCms::takeNewNumber(const Json::Value& raw) const
{
    const std::string mobile = Text(raw, "mobile");
    // Registration is tested first, so a refusal for a taken number leaves its code unused.
    return m_users.userByMobile(mobile) ? kParameterError : m_users.takeCode(mobile, Text(raw, "validcode"));
}

HttpReply DevCms::signup(const Json::Value& raw)
{
    const std::string mobile = Text(raw, "mobile");
    if (const int code = takeNewNumber(raw))
        return FakeCmsServer::Refusal(code, "number registered, or wrong or expired code");
    // Filled by createUser and returned in the reply. No token is issued here; the new user still
    // has to sign in.
    std::string passwd;
    const DevUser user = m_users.createUser(mobile, passwd);
    Log("signed up: " + mobile + " as " + std::to_string(user.uid));
    Json::Value reply(Json::objectValue);
    reply["uid"] = user.uid;
    reply["passwd"] = passwd;
    return Ok(reply);
}

HttpReply DevCms::resetPassword(const Json::Value& raw)
{
    const std::string digest = Text(raw, "passwd");
    // Exactly 32 lowercase hex digits. Uppercase is refused because sign-in compares the text
    // exactly, and an empty digest can't be stored this way.
    if (digest.size() != 32 || digest.find_first_not_of("0123456789abcdef") != std::string::npos)
        return FakeCmsServer::Refusal(kParameterError, "not a password digest");
    // The account comes from the passport, not from a separate uid in the request.
    m_users.update(passportUid(raw), [&](DevUser& user) { user.passwordDigest = digest; });
    return Ok();
}

HttpReply DevCms::userInfo(const Json::Value& raw)
{
    // Here the uid is the one asked about, not the passport's. A missing or negative one is looked
    // up as 0.
    const std::optional<DevUser> user = m_users.user(raw["uid"].isUInt() ? raw["uid"].asUInt() : 0);
    if (!user)
        return FakeCmsServer::Refusal(kNotAUser, "no such user");
    Json::Value reply(Json::objectValue);
    reply["mobile"] = user->mobile;
    reply["userinfo"] = UserInfoJson(*user);
    return Ok(reply);
}

HttpReply DevCms::updateUserInfo(const Json::Value& raw)
{
    const Json::Value& info = raw["userinfo"];
    if (!info.isObject())
        return FakeCmsServer::Refusal(kParameterError, "no userinfo");
    m_users.update(passportUid(raw), [&](DevUser& user) {
        // The pointers lead into the user being updated and hold only inside this callback. Only
        // members present with the right type change: {"email": "", "sex": 2} clears the email,
        // sets the sex and leaves the rest.
        const std::pair<const char*, std::string*> texts[] = {
            {"realname", &user.name},      {"birthday", &user.birthday}, {"email", &user.email},
            {"telphone", &user.telephone}, {"fav", &user.fav},           {"remark", &user.remark}};
        for (const auto& text : texts)
            if (info[text.first].isString())
                *text.second = info[text.first].asString();
        if (info["sex"].isInt())
            user.sex = info["sex"].asInt();
    });
    return Ok();
}

HttpReply DevCms::uidByMobile(const Json::Value& raw)
{
    const std::optional<DevUser> user = m_users.userByMobile(Text(raw, "mobile"));
    if (!user)
        return FakeCmsServer::Refusal(kNotAUser, "mobile number not registered");
    Json::Value reply(Json::objectValue);
    reply["uid"] = user->uid;
    reply["realname"] = user->name;
    return Ok(reply);
}

HttpReply DevCms::changeMobile(const Json::Value& raw)
{
    const std::string mobile = Text(raw, "mobile");
    // The code must be the one sent to the new number; until it is accepted the old number stays.
    if (const int code = takeNewNumber(raw))
        return FakeCmsServer::Refusal(code, "number registered, or wrong or expired code");
    m_users.update(passportUid(raw), [&](DevUser& user) { user.mobile = mobile; });
    return Ok();
}

HttpReply DevCms::appVersion(const Json::Value& raw)
{
    // The updater sends the version as numbers, the client as decimal text.
    const Json::Value& app = raw["appinfo"];
    // Parts that are missing or of another type stay 0. Text goes through atoi, so "7" gives 7 and
    // text without leading digits gives 0.
    int version[3] = {0, 0, 0};
    int i = 0;
    for (const char* part : {"major", "minor", "patch"}) {
        const Json::Value& value = app["version_" + std::string(part)];
        version[i++] = value.isInt() ? value.asInt() : value.isString() ? std::atoi(value.asCString()) : 0;
    }
    Json::Value upgrade(Json::objectValue);
    // An offer supplies the whole upgrade object; nothing is added to it here.
    if (m_updateOffer) {
        upgrade = m_updateOffer(version[0], version[1], version[2]);
    } else {
        // Without an offer the running version is the newest.
        upgrade["critical"] = 0;
        upgrade["major"] = version[0];
        upgrade["minor"] = version[1];
        upgrade["patch"] = version[2];
        upgrade["update_url"] = "";
        upgrade["ov_new_feature"] = "";
    }
    // In the management server's whole envelope, which the updater checks.
    ovtest::HttpReply reply = ovtest::HttpReply::make(200, ovtest::FakeUpgradeServer::OfferReply(upgrade));
    // Replaces the whole header list of the reply.
    reply.headers = {{"Content-Type", "application/json;charset=UTF-8"}};
    return reply;
}

} // namespace devserver
