/*
 * Carries out the installer's changes outside the package through the setup platform layer:
 * folders, desktop entries, the autostart entry and the client's start. SetAutostart and
 * StartClient take the install folder with or without a trailing slash, because withSlash
 * completes it before the program name is appended.
 */
#include "setup/installer/InstallActions.h"

#include "setup/installer/InstallerNames.h"
#include "setup/platform/DesktopEntry.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/ProcessStart.h"
#include "setup/platform/SetupFiles.h"

#include <unistd.h>

namespace {

std::string withSlash(const std::string& folder)
{
    // An empty folder stays empty, so it does not turn into the root "/".
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

} // namespace

bool MakeDirectories(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // With the separator, the last folder counts too.
    return setup::MakeDirs(withSlash(path));
}

bool CreateShortcut(const std::string& target, const std::string& linkPath)
{
    const size_t slash = target.rfind('/');
    // For "/opt/Orvan/Orvan" the folder passed on is "/opt/Orvan"; a target without a slash passes
    // an empty one.
    return setup::WriteDesktopEntry(linkPath, target,
                                    slash == std::string::npos ? "" : target.substr(0, slash));
}

void SetAutostart(const std::string& installFolder, bool enabled)
{
    const std::string entry = setup::AutostartEntryPath(installer::kProductName);
    if (entry.empty())
        return;
    const std::string folder = withSlash(installFolder);
    if (enabled) {
        setup::WriteDesktopEntry(entry, folder + installer::kClientProgram, folder);
    } else {
        // Lives until the end of this block, so that it spans the unlink.
        setup::AsInvokingUser asUser;
        ::unlink(entry.c_str());
    }
}

bool StartClient(const std::string& installFolder)
{
    if (installFolder.empty() || installFolder[0] != '/')
        return false;
    return setup::StartProcessAtIntegrity(setup::kIntegrityMedium,
                                          withSlash(installFolder) + installer::kClientProgram, {}, false);
}
