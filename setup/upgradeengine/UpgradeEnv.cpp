/*
 * Finds the updater's own location, the user's folders and the update settings. A setting is taken
 * only when app.cfg holds it with the expected JSON type; otherwise its default stays.
 */
#include "setup/upgradeengine/UpgradeEnv.h"

#include "common/util/OHelperSystem.h"
#include "core/client/XdgUserPaths.h"
#include "setup/platform/SetupFiles.h"
#include "setup/upgradeengine/UpgradeJson.h"

#include <json/json.h>

UpgradeEnv UpgradeEnv::ForRunningProgram()
{
    // packageInstaller stays null here.
    UpgradeEnv env;
    setup::GetModulePath(env.selfPath);
    setup::GetModuleFolder(env.programFolder);
    return env;
}

std::string UserDocumentsFolder()
{
    return XdgUserDir("DOCUMENTS", "Documents");
}

std::string UserDataFolder()
{
    return OHelper::GetAppDataPath(true);
}

UpgradeSettings UpgradeSettings::Read(const std::string& programFolder)
{
    UpgradeSettings settings;
    Json::Value root;
    // The path is joined without adding a separator, so programFolder must end with a slash.
    if (!ReadJsonObject(programFolder + "config/app.cfg", root))
        return settings;
    const Json::Value& allow = JsonMember(root, "update_allow_http");
    if (allow.isBool())
        settings.allowHttp = allow.asBool();
    const Json::Value& start = JsonMember(root, "update_start_packages");
    if (start.isBool())
        settings.startPackages = start.asBool();
    const Json::Value& key = JsonMember(root, "update_public_key");
    if (key.isString())
        settings.publicKey = key.asString();
    return settings;
}
