/*
 * Asks the management server for the newest version and starts the updater. checkForUpdate posts a
 * JSON request, takes the upgrade object out of the reply and compares its version with the
 * running one. The offered version stays in a static string that launchUpdater passes on, so a
 * check has to come before the launch.
 */
#include "client/app/UpdateCheck.h"

#include "client/app/VersionText.h"
#include "client/framework/VersionResource.h"
#include "common/util/CSMd5.h"
#include "common/util/OHelperSystem.h"
#include "common/util/OHelperTime.h"
#include "core/base/JsonText.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/client/ProgramDir.h"
#include "core/cms/ClientConfig.h"

#include <QProcess>
#include <QStringList>

#include <json/json.h>

#include <cstdio>

namespace {

const int kUpdateTimeoutMs = 5000;
const char kApplication[] = "Orvan";

// No lock guards the string. StartUpdateCheck has it written on its worker thread and calls
// launchUpdater only from the queued answer, which is posted after that write.
std::string& storedOfferedVersion()
{
    static std::string version;
    return version;
}

ClientConfig readUpdateConfig()
{
    ClientConfig config;
    // Set before Read, so the default stands wherever Read leaves the field alone.
    config.cms_url = ClientConfig::DefaultCmsUrl();
    ClientConfig::Read(ProgramDir(), config);
    return config;
}

// Only a reply over verified TLS (or one app.cfg explicitly allows) may offer
// an update: it chooses the program that runs next.
bool post(const ClientConfig& config, const std::string& body, std::string& reply)
{
    const std::string distrust = config.UpdateCheckDistrust();
    // A non-empty text is the reason for refusing; it goes to the log and nothing is sent.
    if (!distrust.empty()) {
        LogWriter::WriteWarning("Update check skipped: " + distrust + ".");
        return false;
    }
    config.ApplyTls();
    CurlHttpClient::GlobalInit();
    bool posted = false;
    {
        // The inner block destroys the client before GlobalCleanup runs.
        CurlHttpClient http;
        http.url = config.cms_url;
        http.timeoutMs = kUpdateTimeoutMs;
        http.maxBytes = ClientConfig::kUpdateReplyMaxBytes;
        if (!config.update_allow_insecure_check)
            http.protocols = "https"; // redirects included
        posted = http.Post(body, &reply);
    }
    CurlHttpClient::GlobalCleanup();
    return posted;
}

bool parseReply(const std::string& reply, Json::Value& upgrade)
{
    Json::Value root;
    if (!JsonText::Parse(reply, root))
        return false;
    // The reply must have exactly four members, rawdata among them; a fifth member makes the check
    // count as failed.
    if (!root.isObject() || root.size() != 4 || !root.isMember("rawdata"))
        return false;
    const Json::Value& rawdata = root["rawdata"];
    if (!rawdata.isObject() || !rawdata.isMember("upgrade"))
        return false;
    // The type of upgrade is not tested here; memberInt answers 0 for anything that is no object.
    upgrade = rawdata["upgrade"];
    return true;
}

// A missing member, or one that is no integer, counts as 0.
int memberInt(const Json::Value& object, const char* name)
{
    if (!object.isObject())
        return 0;
    // On a const value, operator[] adds nothing and gives a null value for a missing name, which
    // isInt rejects.
    const Json::Value& value = object[name];
    return value.isInt() ? value.asInt() : 0;
}

} // namespace

std::string readCmsUrl()
{
    return readUpdateConfig().cms_url;
}

void buildUpdateRequest(Json::Value& request)
{
    request["pv"] = "1.0.0";
    request["type"] = 14000;
    request["subtype"] = 1;
    Json::Value& device = request["rawdata"]["deviceinfo"];
    device["hardwareindentifier"] = std::string("PC") + "Windows";
    device["osidentifier"] = GetOSVersionString();
    const std::string mac = OHelper::GetMacAddress();
    // Without a MAC address the current time is hashed instead, so the id then differs from one
    // request to the next.
    device["deviceid"] = OHelper::Md5Upper(mac.empty() ? std::to_string(OHelper::GetTimeMs()) : mac);
    // Parts that sscanf does not reach keep their 0: "1.2" is sent as 1, 2 and 0.
    int major = 0, minor = 0, patch = 0;
    std::sscanf(productVersion().c_str(), "%d.%d.%d", &major, &minor, &patch);
    Json::Value& app = request["rawdata"]["appinfo"];
    app["version_major"] = std::to_string(major);
    app["version_minor"] = std::to_string(minor);
    app["version_patch"] = std::to_string(patch);
    app["application"] = kApplication;
}

int checkForUpdate()
{
    Json::Value request;
    buildUpdateRequest(request);
    std::string reply;
    Json::Value upgrade;
    if (!post(readUpdateConfig(), request.toStyledString(), reply) || !parseReply(reply, upgrade))
        return 0;
    char offered[48];
    // Three ints of at most 11 characters, two dots and the terminator need 36 bytes, so 48 never
    // cut the text.
    std::snprintf(offered, sizeof offered, "%d.%d.%d", memberInt(upgrade, "major"),
                  memberInt(upgrade, "minor"), memberInt(upgrade, "patch"));
    // Stored before the comparison, so a version that is not newer is kept too. An upgrade object
    // without the three numbers is stored as "0.0.0".
    storedOfferedVersion() = offered;
    if (!compareVersions(offeredVersion(), productVersion()))
        return 0;
    return memberInt(upgrade, "critical") != 0 ? 2 : 1;
}

bool launchUpdater()
{
    const QString program = QString::fromStdString(ProgramDir()) + "/ovupd";
    const QStringList arguments{"-v", QString::fromStdString(productVersion()), "-d",
                                QString::fromStdString(offeredVersion())};
    // The updater runs on after this process ends; true says only that it started, not that it
    // updated anything.
    return QProcess::startDetached(program, arguments);
}

const std::string& offeredVersion()
{
    return storedOfferedVersion();
}
