// The update check: the request, the reply's checks and the update type.
#include "setup/upgradeengine/COVUpgrade.h"

#include "common/util/CSMd5.h"
#include "core/base/CurlAbort.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/JsonText.h"
#include "core/base/SecretMask.h"
#include "core/cms/ClientConfig.h"
#include "setup/platform/AdapterList.h"
#include "setup/upgradeengine/UpgradeJson.h"

#include <json/json.h>

#include <cstdio>

namespace {

const char kTagDevice[] = "COVUpgrade::GetDeviceInfo";
const char kTagData[] = "COVUpgrade::GetUpgradeData";
const char kTagInfo[] = "COVUpgrade::JsonUpgradeInfo";
const char kTagParse[] = "COVUpgrade::parse_upg_info";

// Leaves out as it was when the member is not an int, so the caller's default stands.
void takeInt(const Json::Value& object, const char* name, int& out)
{
    const Json::Value& value = JsonMember(object, name);
    if (value.isInt())
        out = value.asInt();
}

bool takeString(const Json::Value& object, const char* name, std::string& out)
{
    const Json::Value& value = JsonMember(object, name);
    if (!value.isString())
        return false;
    out = value.asString();
    return true;
}

// The reply as the log shows it: at most its first kLoggedReplyBytes.
constexpr size_t kLoggedReplyBytes = 2048;

// A reply of 5000 bytes is logged as its first 2048 followed by "... (5000 bytes)", which keeps
// one large reply from swelling the log.
std::string loggedReply(const std::string& reply)
{
    if (reply.size() <= kLoggedReplyBytes)
        return reply;
    return reply.substr(0, kLoggedReplyBytes) + "... (" + std::to_string(reply.size()) + " bytes)";
}

// Offered against running, major first.
bool isNewer(const UpgradeInfo& offer, int major, int minor, int patch)
{
    // The first part that differs decides: 2.0.0 is newer than 1.9.9, although its minor and patch
    // are smaller. An equal version is not newer, so it gives no update.
    if (offer.major != major)
        return offer.major > major;
    if (offer.minor != minor)
        return offer.minor > minor;
    return offer.patch > patch;
}

} // namespace

// The id is the MD5 of the first listed adapter's name, so it depends on the order of that list.
// An empty list counts as failure, which also makes front() below valid.
bool COVUpgrade::GetDeviceInfo(std::string& deviceId)
{
    std::vector<setup::AdapterInfo> adapters;
    if (!setup::GetAdapterList(adapters) || adapters.empty()) {
        Log(kTagDevice, "err");
        return false;
    }
    deviceId = OHelper::Md5Upper(adapters.front().adapterName);
    Log(kTagDevice, "ok");
    return true;
}

// Goes through ReadCheckConfig, so asking for the address also applies the file's TLS keys.
std::string COVUpgrade::GetCmsUrl()
{
    ClientConfig config;
    return ReadCheckConfig(config) ? config.cms_url : std::string();
}

// Reading the file and applying its TLS keys belong together: a caller that gets true can post at
// once. When the file cannot be read, the TLS settings stay as they were.
bool COVUpgrade::ReadCheckConfig(ClientConfig& config)
{
    if (!ClientConfig::Read(m_env.programFolder, config))
        return false;
    // The check trusts what the file says, as the client does: chain and host
    // name verified unless "tls_verify" is false, plus the extra CA file.
    CurlHttpClient::SetVerifyTls(config.tls_verify);
    CurlHttpClient::SetCaFile(config.tls_ca_file);
    return true;
}

// Takes the version numbers the caller has put into req, fills in the device fields, posts the
// request and leaves the reply's "upgrade" object in req.upgradeText for JsonUpgradeInfo. That
// text is set only on the successful way out.
bool COVUpgrade::GetUpgradeData(UpgradeRequest& req)
{
    // A null text leaves out the line with the reason; the closing "err" is logged either way.
    const auto fail = [this](const char* text) {
        if (text)
            Log(kTagData, "%s", text);
        Log(kTagData, "err");
        return false;
    };
    if (!GetDeviceInfo(req.deviceId))
        return fail("GetDeviceInfo err");
    int osMajor = 0, osMinor = 0, osBuild = 0;
    setup::GetOsVersion(osMajor, osMinor, osBuild);
    char osId[256];
    std::snprintf(osId, sizeof osId, "pc|%d.%d.%d", osMajor, osMinor, osBuild);
    req.application = "Orvan";
    req.hardwareId = "pc";
    req.osId = osId;

    Json::Value request;
    request["pv"] = "1.0.0";
    request["type"] = 14000;
    request["subtype"] = 1;
    // The non-const operator[] of jsoncpp creates members that do not exist, so this makes both
    // levels; "appinfo" is added below to the same "rawdata".
    Json::Value& device = request["rawdata"]["deviceinfo"];
    device["hardwareindentifier"] = req.hardwareId;
    device["osidentifier"] = req.osId;
    device["deviceid"] = req.deviceId;
    Json::Value& app = request["rawdata"]["appinfo"];
    app["version_major"] = req.versionMajor;
    app["version_minor"] = req.versionMinor;
    app["version_patch"] = req.versionPatch;
    app["application"] = req.application;
    const std::string body = request.toStyledString();

    // The reply chooses what is downloaded and run: it counts only over
    // verified TLS, or when app.cfg explicitly allows less.
    ClientConfig config;
    if (!ReadCheckConfig(config) || config.cms_url.empty())
        return fail(nullptr);
    // An empty text means that the check may go ahead, any other is the reason against it. It is
    // asked before the post, so a refused check sends nothing.
    const std::string distrust = config.UpdateCheckDistrust();
    if (!distrust.empty()) {
        Log(kTagData, "no update over an unverified check: %s", distrust.c_str());
        return fail(nullptr);
    }
    std::string reply;
    {
        CurlHttpClient http;
        http.url = config.cms_url;
        // The reply is collected in memory, so its size is bounded; the abort object below lets
        // Cancel end the post.
        http.maxBytes = ClientConfig::kUpdateReplyMaxBytes;
        http.abort = &m_abort;
        if (!config.update_allow_insecure_check)
            http.protocols = "https"; // redirects included
        if (!http.Post(body, &reply)) {
            if (http.lastCode == CurlHttpClient::kTooLarge)
                Log(kTagData, "reply longer than %lld bytes", ClientConfig::kUpdateReplyMaxBytes);
            return fail(nullptr);
        }
    }
    Log(kTagData, "[post]:%s [ret]:[%s]", MaskSecrets(body).c_str(), MaskSecrets(loggedReply(reply)).c_str());

    Json::Value root;
    // The reply must be an object of exactly four members: one more or one less is refused, even
    // when "rawdata" is complete.
    if (!JsonText::Parse(reply, root) || !root.isObject() || root.size() != 4)
        return fail("json err parse");
    const Json::Value& rawdata = JsonMember(root, "rawdata");
    if (rawdata.empty())
        return fail("json err root rawdata empty");
    if (rawdata.isNull())
        return fail("json err obj null");
    const Json::Value& code = JsonMember(JsonMember(rawdata, "result"), "code");
    // For jsoncpp, empty() is true for null and for arrays or objects without members, not for
    // numbers, so a code of 0 passes on to the success test below.
    if (code.empty() || !code.isInt())
        return fail("json err result code err");
    if (code.asInt() != 0) {
        const Json::Value& msg = JsonMember(JsonMember(rawdata, "result"), "msg");
        // jsoncpp's asCString needs a string value, hence the type test first.
        Log(kTagData, "json err [%s]", msg.isString() ? msg.asCString() : "");
        return fail(nullptr);
    }
    const Json::Value& upgrade = JsonMember(rawdata, "upgrade");
    if (!upgrade.isObject())
        return fail("json err upgrade null");
    // The reference points into root, which ends with this function; the text outlives it.
    req.upgradeText = upgrade.toStyledString();
    Log(kTagData, "ok");
    return true;
}

// Fields that are missing or of the wrong type do not fail the parse: they keep the values info
// came with. Only text that is not JSON gives false.
bool COVUpgrade::JsonUpgradeInfo(const std::string& upgradeText, UpgradeInfo& info)
{
    Json::Value upgrade;
    if (!JsonText::Parse(upgradeText, upgrade)) {
        Log(kTagInfo, "err");
        return false;
    }
    takeInt(upgrade, "critical", info.critical);
    takeInt(upgrade, "major", info.major);
    takeInt(upgrade, "minor", info.minor);
    takeInt(upgrade, "patch", info.patch);
    takeString(upgrade, "update_url", info.updateUrl);
    // The member is a string that itself holds JSON, such as {"zip": "...", "msi": "..."}, so it
    // is parsed a second time. If that fails, the digests are not set but the function still
    // succeeds; the download stage then fetches nothing for want of a digest.
    if (takeString(upgrade, "ov_new_feature", info.newFeature)) {
        Json::Value feature;
        if (JsonText::Parse(info.newFeature, feature)) {
            // The check worker and the download worker can both come through here, hence the lock.
            // The download compares against its own info, not against these shared members.
            std::lock_guard<std::mutex> lock(m_lock);
            if (takeString(feature, "zip", info.zipMd5))
                m_strZipMd5 = info.zipMd5;
            if (takeString(feature, "msi", info.msiMd5))
                m_strMsiMd5 = info.msiMd5;
        }
    }
    // Three ints of at most 11 characters, two dots and the zero make 36, so 48 bytes are enough.
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", info.major, info.minor, info.patch);
    info.version = version;
    return true;
}

// The lambda lets each failure return early, while the outputs and the log line after it are still
// written. The outputs are therefore set on failure too, and the return value must be looked at
// before they are used.
bool COVUpgrade::parse_upg_info(const char* localVersion, int* type, std::string* url, std::string* version,
                                UpgradeInfo* infoOut)
{
    int utype = upg_none;
    std::string downloadUrl;
    std::string offered;
    const bool ok = [&] {
        if (!localVersion)
            return false;
        UpgradeRequest req;
        // "2.5.7" gives 2, 5 and 7. Parts that cannot be read keep the defaults of req: "2.5"
        // leaves the patch number alone.
        std::sscanf(localVersion, "%d.%d.%d", &req.versionMajor, &req.versionMinor, &req.versionPatch);
        if (!GetUpgradeData(req)) {
            Log(kTagParse, "GetUpgradeData err");
            return false;
        }
        UpgradeInfo info;
        if (!JsonUpgradeInfo(req.upgradeText, info)) {
            Log(kTagParse, "JsonUpgradeInfo err");
            return false;
        }
        if (infoOut)
            *infoOut = info;
        offered = info.version;
        // Running 1.2.3 and offered 1.3.0 gives upg_patch, or upg_pack when critical is not 0.
        // Offered 1.2.3 or 1.2.2, the type stays upg_none.
        if (isNewer(info, req.versionMajor, req.versionMinor, req.versionPatch))
            utype = info.critical != 0 ? upg_pack : upg_patch;
        // A caller that passes no url wants the type alone, so the address is neither split nor
        // judged.
        if (utype == upg_none || !url)
            return true;
        // The text holds both addresses, "A$$B": A is the patch archive, B the install package.
        // Without "$$" the whole text serves as the patch address, since substr(0, npos) takes
        // everything, while a package has no address and fails.
        const size_t split = info.updateUrl.find("$$");
        if (utype == upg_pack) {
            if (split == std::string::npos) {
                Log(kTagParse, "get install pack url err");
                // utype is already upg_pack here, so the caller sees a type together with false.
                return false;
            }
            downloadUrl = info.updateUrl.substr(split + 2);
        } else {
            downloadUrl = info.updateUrl.substr(0, split);
        }
        return true;
    }();
    if (type)
        *type = utype;
    if (url)
        *url = downloadUrl;
    if (version)
        *version = offered;
    Log(kTagParse, "type:%d url:%s ver:%s", utype, MaskSecrets(downloadUrl).c_str(), offered.c_str());
    return ok;
}
