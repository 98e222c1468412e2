/*
 * Runs one installation on a worker thread: Run extracts the package, checks the target, installs,
 * cleans up, deletes the package file and posts the end. Each step starts only if the one before
 * it succeeded. The worker leaves the controls alone; it stores the percent in an atomic and posts
 * a message, and UpdateDisplay then draws from that value on the window thread. The package path
 * and digest are plain members written by the worker, so they are not protected against use from
 * another thread during a run.
 */
#include "setup/installer/InstallWorker.h"

#include "setup/dx/dxLabel.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/installer/InstallActions.h"
#include "setup/installer/InstallerNames.h"
#include "setup/platform/IPackageInstaller.h"
#include "setup/platform/InstallTarget.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/MsiPackage.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"

#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxCommandLine = 1024;

// Returns the 32 raw digest bytes, not hex text. An empty string means that hashing failed, and
// callers must test for it.
std::string sha256(const void* data, size_t size)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data, size, md, &length, EVP_sha256(), nullptr))
        return std::string();
    return std::string(reinterpret_cast<const char*>(md), length);
}

// The package folder: made when missing, a real folder of this user that
// only this user can enter.
bool privateFolder(const std::string& folder)
{
    if (!MakeDirectories(folder))
        return false;
    struct stat st {};
    // The trailing slash is cut because lstat would follow a symbolic link named with one; without
    // it a link is seen as a link and fails S_ISDIR.
    const std::string path = folder.substr(0, folder.size() - 1);
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

InstallWorker::InstallWorker(InstallerEnv env, Post post) : m_env(std::move(env)), m_post(std::move(post)) {}

InstallWorker::~InstallWorker()
{
    // Destroying a std::thread that is still joinable ends the program, so destruction waits for a
    // run in progress.
    Join();
}

void InstallWorker::Wire(dxLabel* status, dxProgressCtrl* bar, std::function<void()> repaint)
{
    m_label = status;
    m_bar = bar;
    m_repaint = std::move(repaint);
    if (m_bar)
        m_bar->SetRange(100);
}

void InstallWorker::Start(const std::string& previousLocation, const std::string& installFolder)
{
    // The exchange tests and sets the flag in one step, so two calls cannot both start a run.
    if (m_running.exchange(true))
        return;
    // A finished run leaves its thread joinable, and assigning a new thread over it would
    // terminate the program.
    Join();
    // Both strings are captured by value, because the caller's may be gone while the thread still
    // runs.
    m_thread = std::thread([this, previousLocation, installFolder] { Run(previousLocation, installFolder); });
}

void InstallWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void InstallWorker::Run(const std::string& previousLocation, const std::string& installFolder)
{
    m_status = kInstalling;
    m_post(installer::kMsgProgress, 0);
    // Nothing of an earlier installation goes before the new one is in place.
    const bool installed = ExtractPackage() && CheckTarget(installFolder) && Install(m_packagePath, installFolder);
    if (installed)
        CleanUp(previousLocation, installFolder);
    // The path is set before the file is written, so a failed or partial extraction is cleaned up
    // too.
    if (!m_packagePath.empty())
        ::unlink(m_packagePath.c_str());
    // Cleared before the end is posted, so whoever handles that message already finds Running()
    // false and can call Start again.
    m_running = false;
    m_post(installer::kMsgInstallEnded, installed ? 1 : 0);
}

bool InstallWorker::ExtractPackage()
{
    // Results of an earlier run are dropped first; otherwise a failure here could leave an old
    // path and digest in place.
    m_packagePath.clear();
    m_digest.clear();
    if (m_env.dataFolder.empty())
        return false;
    const std::string folder = m_env.dataFolder + "/Orvan/temp/";
    if (!privateFolder(folder))
        return false;
    m_packagePath = folder + "setup.msi";
    if (!m_env.package || !m_env.packageSize)
        return false;
    m_digest = sha256(m_env.package, m_env.packageSize);
    return !m_digest.empty() && setup::ReplaceFile(m_packagePath, m_env.package, m_env.packageSize, 0600);
}

bool InstallWorker::CheckTarget(const std::string& installFolder)
{
    return setup::CheckInstallTarget(installFolder, setup::SumPackageFileSizes(m_packagePath)) ==
           setup::TargetCheck::kOk;
}

void InstallWorker::CleanUp(const std::string& previousLocation, const std::string& installFolder)
{
    if (!m_env.registry)
        return;
    setup::LegacyCleanup cleanup;
    cleanup.package = m_packagePath;
    cleanup.installFolder = installFolder;
    setup::RemoveLegacyInstall(*m_env.registry, previousLocation, cleanup);
}

bool InstallWorker::Install(const std::string& packagePath, const std::string& installFolder)
{
    setup::IPackageInstaller* msi = m_env.packageInstaller;
    std::string bytes;
    // The file is read back and hashed again, so a package that changed since ExtractPackage is
    // refused. An empty digest, left by a failed extraction, is refused as well.
    if (!msi || m_digest.empty() || !setup::ReadFileText(packagePath, bytes) ||
        sha256(bytes.data(), bytes.size()) != m_digest)
        return false;
    msi->SetInternalUi(setup::msi::kUiLevelNone);
    InstallProgress progress;
    progress.total = setup::SumPackageFileSizes(packagePath);
    progress.onPercent = [this](int percent) {
        m_percent = percent;
        m_post(installer::kMsgProgress, 0);
    };
    // The handler receives a pointer to the local progress object, so it has to be detached below
    // before this method returns.
    msi->SetExternalUi(&InstallProgressHandler, setup::msi::kMessageFilterAll, &progress);
    const std::string commandLine =
        "ACTION=INSTALL REINSTALLMODE=\"a\" TARGETDIR=\"" + installFolder + "\" ALLUSER=1";
    // A quote in the folder would end the TARGETDIR value early and turn the rest into further
    // arguments. Such a folder, or a command line over 1024 bytes, fails without InstallProduct
    // being called.
    const bool ok = commandLine.size() <= kMaxCommandLine && installFolder.find('"') == std::string::npos &&
                    msi->InstallProduct(packagePath, commandLine) == setup::msi::kSuccess;
    msi->SetExternalUi(nullptr, 0, nullptr);
    return ok;
}

void InstallWorker::UpdateDisplay()
{
    if (m_status == kIdle)
        return;
    if (m_status == kInstalling && m_label)
        m_label->SetText(L"正在安装...");
    // Raw percents can leave the bar's range of 0 to 100: 104 is shown as 100 and -3 as 0. The
    // limited value is stored back for Percent().
    int percent = m_percent;
    percent = percent > 100 ? 100 : percent < 0 ? 0 : percent;
    m_percent = percent;
    if (m_bar)
        m_bar->SetPos(percent);
    if (m_repaint)
        m_repaint();
}
