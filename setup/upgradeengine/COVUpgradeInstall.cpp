// The install stage: a patch archive unpacked over the program folder, an
// install package installed through the package installer or started.
#include "setup/upgradeengine/COVUpgrade.h"

#include "common/util/OHelperString.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/MsiPackage.h"
#include "setup/platform/ProcessList.h"
#include "setup/platform/ProcessStart.h"
#include "setup/platform/RegistryFile.h"
#include "setup/upgradeengine/PackageSignature.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTag[] = "COVUpgrade::thd_run_install";
const char kTagMsi[] = "COVUpgrade::reinstall_orvan";
constexpr std::chrono::milliseconds kInstallCancelWait{1000};

// The extension of the file name (not of a folder), lower case; "" without a dot.
std::string fileExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return OHelper::ToLower(path.substr(dot));
}

// The file behind an open descriptor, as a path that every reader opens.
std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

void COVUpgrade::Install()
{
    const char tag[] = "COVUpgrade::Install";
    Log(tag, "beg");
    if (m_thdInstall.State() != 0) {
        Log(tag, "thread is running");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_msi.ClearCancel();
    }
    m_hInstallCancel.Reset();
    m_thdInstall.Start(this, &COVUpgrade::thd_run_install, 0);
    Log(tag, "end");
}

int COVUpgrade::thd_run_install(int)
{
    Log(kTag, "begin");
    setup::EnableDebugPrivilege(static_cast<int>(::getpid()));
    std::string path;
    std::string digest;
    setup::UniqueFd verified;
    bool pack = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        path = m_strFilePath;
        digest = m_strFileSha256;
        verified = std::move(m_verifiedFile);
        pack = m_bPack;
    }
    int result = 1;
    // Only the file that was checked is installed, and only while its bytes
    // are still the ones checked.
    if (path.empty() || digest.empty() || !verified.Valid() || PackageSha256(verified.Get()) != digest) {
        if (!path.empty()) {
            Emit(evt_error, err_install);
            Log(kTag, "[%s] changed since it was checked", path.c_str());
        }
    } else {
        wait_orvan_quit(nullptr);
        if (!m_hInstallCancel.Wait(kInstallCancelWait))
            result = pack ? InstallPackage(path, verified.Get()) : InstallPatch(path, verified.Get());
    }
    Emit(evt_inst_progress, 100);
    Emit(evt_inst_done, result);
    Log(kTag, "end [r]:%d", result);
    return 0;
}

int COVUpgrade::InstallPatch(const std::string& path, int verified)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nInstallKind = 1;
    }
    const std::string& folder = m_env.programFolder;
    if (folder.empty()) {
        Emit(evt_error, err_install);
        Log(kTag, "GetCurModuleDir err");
        return 1;
    }
    if (!UnzipFile(descriptorPath(verified).c_str(), folder.c_str())) {
        Emit(evt_error, err_install);
        Log(kTag, "UnzipFile [%s] [%s] err", path.c_str(), folder.c_str());
        return 1;
    }
    Log(kTag, "UnzipFile [%s] [%s] ok", path.c_str(), folder.c_str());
    return 0;
}

int COVUpgrade::InstallPackage(const std::string& path, int verified)
{
    const std::string extension = fileExtension(path);
    if (extension.empty()) {
        Emit(evt_error, err_install);
        Log(kTag, "install url [%s] format err", path.c_str());
        return 1;
    }
    bool ok = false;
    if (extension == ".msi") {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_nInstallKind = 3;
        }
        // This updater stays in place until the install swaps the package's
        // in; the package installer keeps it as "u.old" then.
        ok = reinstall_orvan(descriptorPath(verified).c_str());
    } else {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_nInstallKind = 2;
        }
        // The program started is the file checked; it may read itself by its
        // name, so the descriptor stays open in it.
        ok = UpgradeSettings::Read(m_env.programFolder).startPackages && ::fcntl(verified, F_SETFD, 0) == 0 &&
             setup::ShellRun(descriptorPath(verified), {});
        ::fcntl(verified, F_SETFD, FD_CLOEXEC);
    }
    if (!ok) {
        Emit(evt_error, err_install);
        Log(kTag, "shell install [%s] err", path.c_str());
        return 1;
    }
    Log(kTag, "shell install [%s] ok", path.c_str());
    return 0;
}

bool COVUpgrade::reinstall_orvan(const char* package)
{
    Log(kTagMsi, "MsiFilePath %s", package ? package : "null");
    if (!package)
        return false;
    // Nothing is removed before the new product is in place: the install
    // replaces the installed product of the same code, and only once it
    // succeeded do older installations go.
    if (!m_msi.Install(package, m_env.programFolder, true, false)) {
        Log(kTagMsi, "install msi failed, the installed product stays");
        return false;
    }
    RemoveLegacyInstall(package);
    return true;
}

void COVUpgrade::RemoveLegacyInstall(const char* package)
{
    setup::RegistryFile registry;
    std::string folder;
    setup::ReadLegacyInstallPath(registry, folder);
    Log(kTagMsi, "old install dir:%s", folder.c_str());
    setup::LegacyCleanup cleanup;
    cleanup.package = package ? package : "";
    cleanup.installFolder = m_env.programFolder;
    cleanup.beforeDelete = [this](const std::string& old) {
        wait_orvan_quit((old + ClientProgramName()).c_str());
    };
    cleanup.report = [this](char kind, const std::string& path, int error) {
        if (error == 0)
            Log(kTagMsi, "delete file -%c- ok %s", kind, path.c_str());
        else
            Log(kTagMsi, "delete file -%c- failed errcode:%d, %s", kind, error, path.c_str());
    };
    setup::RemoveLegacyInstall(registry, folder, cleanup);
}
