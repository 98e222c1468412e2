#include "setup/updater/UpgradeEnv.h"

#include "common/util/OHelperSystem.h"
#include "core/client/XdgUserPaths.h"
#include "setup/platform/SetupFiles.h"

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
