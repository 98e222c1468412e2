/*
 * Tells where the user's folders and installed programs belong, asking a new XdgUserPathsApi at
 * each call or, for programs, the effective user and $HOME.
 */
#include "setup/platform/UserFolders.h"

#include "core/client/XdgUserPaths.h"

#include <cstdlib>
#include <unistd.h>

namespace setup {

std::string UserConfigFolder()
{
    return XdgUserPathsApi().genericConfig();
}

std::string UserDataFolder()
{
    return XdgUserPathsApi().genericData();
}

std::string UserDesktopFolder()
{
    return XdgUserPathsApi().desktop();
}

std::string UserApplicationsFolder()
{
    return XdgUserPathsApi().applications();
}

std::string ProgramFilesFolder()
{
    if (::geteuid() == 0)
        return "/opt";
    const char* home = std::getenv("HOME");
    // An unset or relative HOME gives an empty result.
    return home && home[0] == '/' ? std::string(home) + "/.local/opt" : std::string();
}

} // namespace setup
