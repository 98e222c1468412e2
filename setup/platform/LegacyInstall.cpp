/*
 * Removes what earlier installations left: files, registry keys and shortcuts. RemoveLegacyInstall
 * drives it: it gathers the old folders, deletes the listed names in each through DeleteFilesIn,
 * then drops the keys and finally the shortcuts. Deletions of files and shortcuts run under
 * AsInvokingUser, while the keys are removed with the process's own ids. Single failures are
 * reported or ignored and do not stop the rest.
 */
#include "setup/platform/LegacyInstall.h"

#include "setup/platform/DesktopEntry.h"
#include "setup/platform/InstalledSettings.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/MsiPackage.h"
#include "setup/platform/NoFollowPath.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "setup/platform/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

constexpr size_t kMaxPathValue = 259;
constexpr const char* kProductName = "Orvan";

std::string withSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

const std::vector<std::string>& LegacyFiles()
{
    static const std::vector<std::string> files{
        "Rsc/ICON.png",      "Rsc/qt_zh_CN.qm",  "avcodec-54.dll",        "avdevice-54.dll",
        "avfilter-3.dll",    "avformat-54.dll",  "avutil-51.dll",         "msiexec.exe",
        "postproc-52.dll",   "swresample-0.dll", "swscale-2.dll",         "update.exe",
        "crashrpt_lang.ini", "CrashRpt1300.dll", "CrashRptProbe1300.dll", "CrashSender1300.exe"};
    return files;
}

void DeleteFilesIn(const std::string& folder, const std::vector<std::string>& names,
                   const DeleteReport& report)
{
    if (folder.empty())
        return;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const int opened = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is saved at once, so that each name can be reported with the reason the folder did not
    // open.
    const int openError = opened < 0 ? errno : 0;
    const UniqueFd dir(opened);
    for (const std::string& name : names) {
        // A name that is not a plain relative path is reported as EINVAL and no deletion is tried
        // for it.
        const int error = !dir.Valid()                ? openError
                          : IsPlainRelativePath(name) ? UnlinkBelow(dir.Get(), name)
                                                      : EINVAL;
        if (report)
            report(base + name, error);
    }
}

bool ReadLegacyInstallPath(const RegistryFile& registry, std::string& folder)
{
    std::string value;
    if (!registry.ReadString(RegHive::CurrentUser, kLegacyProductKey, kLegacyInstallPathValue, value,
                             kMaxPathValue) ||
        value.empty())
        return false;
    folder = value.back() == '/' ? value : value + "/";
    return true;
}

void RemoveLegacyKeys(RegistryFile& registry)
{
    registry.DeleteKey(RegHive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                       kProductName);
    registry.DeleteKey(RegHive::CurrentUser, "Software", kProductName);
}

std::string DesktopShortcutPath()
{
    const std::string desktop = UserDesktopFolder();
    return desktop.empty() ? std::string() : desktop + "/" + kProductName + ".desktop";
}

std::string ProgramsShortcutPath()
{
    const std::string programs = UserApplicationsFolder();
    return programs.empty() ? std::string() : programs + "/" + kProductName + "/" + kProductName + ".desktop";
}

namespace {

// Whether the entry at path starts a program of folder (its Exec key names
// the program quoted, as WriteDesktopEntry writes it).
bool startsProgramIn(const std::string& path, const std::string& folder)
{
    // lstat looks at the entry itself: a symbolic link is no regular file, so it does not count as
    // starting a program and the caller unlinks the link. An empty folder also gives false, which
    // is why the default keepFolder protects no shortcut.
    struct stat st {};
    std::string entry;
    if (folder.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !ReadFileText(path, entry))
        return false;
    // For the folder /opt/x/ this leaves "/opt/x/ with its opening quote, which matches
    // Exec="/opt/x/app". The slash at the end keeps /opt/x2/ from matching. The line break put
    // before the entry lets Exec match on the first line, yet not inside a key such as TryExec.
    std::string quoted = DesktopExecArgument(folder);
    quoted.pop_back(); // the closing quote: the program's name follows
    return ("\n" + entry).find("\nExec=" + quoted) != std::string::npos;
}

} // namespace

void DeleteLegacyShortcuts(const std::string& keepFolder)
{
    AsInvokingUser asUser;
    const std::string programs = ProgramsShortcutPath();
    if (!programs.empty() && !startsProgramIn(programs, keepFolder)) {
        ::unlink(programs.c_str());
        ::rmdir(programs.substr(0, programs.rfind('/')).c_str());
    }
    const std::string desktop = DesktopShortcutPath();
    if (!desktop.empty() && !startsProgramIn(desktop, keepFolder))
        ::unlink(desktop.c_str());
}

void RemoveLegacyInstall(RegistryFile& registry, const std::string& previousFolder,
                         const LegacyCleanup& cleanup)
{
    // Both sources end with a slash, so /opt/a and /opt/a/ compare equal and the folder is cleaned
    // once. An empty previousFolder stays empty and is skipped by isFolder.
    std::vector<std::string> folders{withSlash(previousFolder)};
    std::string legacy;
    // The old key has to be read here, before RemoveLegacyKeys deletes it at the end.
    if (ReadLegacyInstallPath(registry, legacy) &&
        std::find(folders.begin(), folders.end(), legacy) == folders.end())
        folders.push_back(legacy);
    std::vector<std::string> packageFiles;
    if (!cleanup.package.empty())
        ListPackageFiles(cleanup.package, packageFiles);
    // The user's settings stay where they are.
    packageFiles.erase(std::remove_if(packageFiles.begin(), packageFiles.end(), IsSettingsFile),
                       packageFiles.end());
    const std::string installFolder = withSlash(cleanup.installFolder);
    for (const std::string& folder : folders) {
        // Scoped to one turn of the loop, so the ids are back to the process's own before the keys
        // are removed. The beforeDelete callback also runs with the user's ids.
        AsInvokingUser asUser;
        if (!isFolder(folder))
            continue;
        if (cleanup.beforeDelete)
            cleanup.beforeDelete(folder);
        // Binds the kind letter, turning the three-argument callback into the two-argument report
        // that DeleteFilesIn takes.
        const auto report = [&cleanup](char kind) {
            return [&cleanup, kind](const std::string& path, int error) {
                if (cleanup.report)
                    cleanup.report(kind, path, error);
            };
        };
        DeleteFilesIn(folder, LegacyFiles(), report('d'));
        // In the install folder these names are the files just installed; the legacy names above
        // are deleted there as well.
        if (folder != installFolder)
            DeleteFilesIn(folder, packageFiles, report('m'));
    }
    RemoveLegacyKeys(registry);
    DeleteLegacyShortcuts(installFolder);
}

} // namespace setup
