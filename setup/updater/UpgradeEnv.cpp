/*
 * Finds the updater's own file and folder and the user's folders, and reads two switches from the
 * program folder's configuration.
 */
#include "setup/updater/UpgradeEnv.h"

#include "common/util/OHelperSystem.h"
#include "core/base/JsonText.h"
#include "core/client/XdgUserPaths.h"
#include "setup/platform/SetupFiles.h"

#include <json/json.h>

UpgradeEnv UpgradeEnv::ForRunningProgram()
{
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
    std::string text;
    Json::Value root;
    // programFolder must end with a slash, as the name is appended directly. A file that is
    // missing, cannot be parsed or holds no object leaves the defaults.
    if (!setup::ReadFileText(programFolder + "config/app.cfg", text) || !JsonText::Parse(text, root) ||
        !root.isObject())
        return settings;
    // find takes the begin and end of the key, and 17 is its length. A value that is not a boolean
    // is ignored.
    const Json::Value* allow = root.find("update_allow_http", "update_allow_http" + 17);
    if (allow && allow->isBool())
        settings.allowHttp = allow->asBool();
    const Json::Value* start = root.find("update_start_packages", "update_start_packages" + 21);
    if (start && start->isBool())
        settings.startPackages = start->asBool();
    return settings;
}
