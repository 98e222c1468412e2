/*
 * Sets the engine up, runs the worker that looks for an update, and takes everything down again.
 * The local version must be set first, because GetUpgradeType returns without a check while it is
 * empty. The worker's findings leave through Emit, which calls the callback on the thread that
 * raises the event. Versions, the checked file's fields and the callback are shared between
 * threads under m_lock, and Cancel ends the workers before it clears what they left there.
 */
#include "setup/upgradeengine/COVUpgrade.h"

#include "core/base/CurlHttpClient.h"
#include "setup/platform/InstallTransaction.h"
#include "setup/platform/SetupFiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <vector>

namespace {

// Logs of earlier runs kept beside this run's.
constexpr size_t kKeptLogs = 9;
const char kLogPrefix[] = "im_upg_";

// Removes all but the newest kept logs of earlier runs (their names sort by time).
void pruneLogs(const std::string& folder)
{
    std::vector<std::string> logs;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Searching backwards from position 0 can match only at the start, so this is a plain
            // prefix test.
            if (name.rfind(kLogPrefix, 0) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".log") == 0)
                logs.push_back(name);
        }
        ::closedir(dir);
    }
    if (logs.size() <= kKeptLogs)
        return;
    std::sort(logs.begin(), logs.end());
    // With 12 logs i runs from 0 to 2: the three oldest go and nine stay. The sum on the left
    // avoids an unsigned subtraction.
    for (size_t i = 0; i + kKeptLogs < logs.size(); ++i)
        std::remove((folder + logs[i]).c_str());
}

} // namespace

COVUpgrade::COVUpgrade(const UpgradeEnv& env) : m_env(env), m_msi(env.packageInstaller)
{
    CurlHttpClient::GlobalInit(); // counted: each engine takes and gives back one
    OpenLog();
    m_msi.SetListener(this);
}

COVUpgrade::~COVUpgrade()
{
    // The workers use curl and this object's members, so they must have ended before curl is given
    // back and the members are destroyed.
    Cancel();
    CurlHttpClient::GlobalCleanup();
}

// A return before the end leaves m_pLog null, and Log then does nothing: the updater works without
// a log file.
void COVUpgrade::OpenLog()
{
    const std::string documents = UserDocumentsFolder();
    if (documents.empty())
        return;
    const std::string folder = documents + "/orvan/sys/log/";
    if (!setup::MakeDirs(folder))
        return;
    // Done before this run's file exists, so the new log is never among those counted or removed.
    pruneLogs(folder);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[64];
    // The name must keep the prefix and ending that pruneLogs looks for, and the zero-padded
    // fields with the year first that let its text sort put the oldest first.
    std::strftime(name, sizeof name, "im_upg_%Y-%m-%d %H-%M-%S.log", &local);
    auto log = std::make_unique<CLog>();
    if (!log->Open(folder + name))
        return;
    m_pLog = std::move(log);
    m_logPath = folder + name;
}

void COVUpgrade::LocalAppVer(const char* version)
{
    Log("COVUpgrade::LocalAppVer", "%s", version ? version : "null");
    if (!version)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_strLocalAppVer = version;
}

// Returns a copy made under the lock, which stays valid when LocalAppVer replaces the text
// meanwhile.
std::string COVUpgrade::LocalVersion() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strLocalAppVer;
}

void COVUpgrade::SetCallback(Callback callback)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = std::move(callback);
}

int COVUpgrade::GetInstallKind() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nInstallKind;
}

void COVUpgrade::GetUpgradeType()
{
    const char tag[] = "COVUpgrade::GetUpgradeType";
    if (LocalVersion().empty()) {
        Log(tag, "m_strLocalAppVer empty");
        return;
    }
    if (m_thdType.State() != 0) {
        Log(tag, "thread is running");
        return;
    }
    // A run that was killed in the middle of a patch left it half done: the
    // folder is put back as it was before anything else.
    if (!m_env.programFolder.empty() && m_thdInstall.State() == 0) {
        using Recovery = setup::InstallTransaction::Recovery;
        // Reached only while the install worker is idle: a patch still being applied must not be
        // taken for an interrupted one.
        const Recovery recovery = setup::InstallTransaction::Recover(m_env.programFolder);
        if (recovery == Recovery::kRestored || recovery == Recovery::kFinished)
            Log(tag, "an interrupted update was %s", recovery == Recovery::kRestored ? "undone" : "finished");
        else if (recovery == Recovery::kIncomplete)
            Log(tag, "an interrupted update could not be undone: its old files stay in [%s.ovupd-aside]",
                m_env.programFolder.c_str());
    }
    m_thdType.Start(this, &COVUpgrade::thd_run_type, 0);
}

int COVUpgrade::thd_run_type(int)
{
    const char tag[] = "COVUpgrade::thd_run_type";
    Log(tag, "begin");
    int type = upg_none;
    std::string version;
    const std::string local = LocalVersion();
    // A failed check raises no error event here: type stays upg_none and both events below still
    // go out. No address is asked for, so a malformed one does not matter at this stage.
    parse_upg_info(local.c_str(), &type, nullptr, &version);
    Emit(evt_type, type);
    m_nUpgradeType = type;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strNewVer = version;
    }
    Emit(evt_version, 0, version);
    Log(tag, "end");
    return 0;
}

void COVUpgrade::Cancel()
{
    const char tag[] = "COVUpgrade::Cancel";
    Log(tag, "beg");
    // All the signals go out before the first Stop, so the three workers wind down together
    // instead of one after the other.
    m_hDownloadCancel.Set();
    m_hInstallCancel.Set();
    m_msi.Cancel();
    m_abort.Abort();
    m_thdType.Stop();
    m_thdDownload.Stop();
    m_thdInstall.Stop();
    // Only after the three Stop calls, so that no worker's transfer can miss the abort; the same
    // object serves the transfers of the next run.
    m_abort.Reset();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bPack = false;
        m_strFilePath.clear();
        m_verifiedFile = setup::UniqueFd();
        m_strFileSha256.clear();
        m_nInstallKind = 0;
    }
    Log(tag, "end");
}

// Turns a share into a percentage, cutting off the fraction: 0.5 gives 50, 0.999 gives 99 and
// anything above 1 gives 100. Shares below 0.01 are dropped, so no event with the value 0 is
// raised.
void COVUpgrade::ReportProgress(int type, double ratio)
{
    if (type != evt_dl_progress && type != evt_inst_progress)
        return;
    if (ratio >= 0.01)
        Emit(type, static_cast<int>((ratio > 1.0 ? 1.0 : ratio) * 100));
}

void COVUpgrade::OnProgress(float share)
{
    ReportProgress(evt_inst_progress, share);
}

void COVUpgrade::Log(const char* tag, const char* format, ...)
{
    if (!tag || !format || !m_pLog)
        return;
    va_list args;
    va_start(args, format);
    m_pLog->Write(tag, format, args);
    va_end(args);
}

void COVUpgrade::Emit(int type, int value, const std::string& text)
{
    // The callback is copied under the lock and called after its release: it may call back into
    // the engine, for example GetInstallKind, which takes the same non-recursive mutex.
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
    }
    if (callback)
        callback(type, value, text);
}
