/*
 * Opens a log file for the run and gives the engine its logging, its local version and its event
 * callback. m_lock guards the version and the callback; the log is set up once, in the
 * constructor, and is used without that lock.
 */
#include "setup/updater/COVUpgrade.h"

#include "setup/platform/SetupFiles.h"

#include <cstdarg>
#include <ctime>

COVUpgrade::COVUpgrade(const UpgradeEnv& env) : m_env(env)
{
    OpenLog();
}

COVUpgrade::~COVUpgrade() = default;

void COVUpgrade::OpenLog()
{
    const std::string documents = UserDocumentsFolder();
    if (documents.empty())
        return;
    const std::string folder = documents + "/orvan/sys/log/";
    if (!setup::MakeDirs(folder))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "im_upg_%Y-%m-%d %H-%M-%S.log", &local);
    // Held in a local until Open succeeds, so m_pLog stays null after a failure and Log then does
    // nothing.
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

void COVUpgrade::SetCallback(Callback callback)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_callback = std::move(callback);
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
    // The copy lets the callback run without m_lock held, so it can call SetCallback or
    // LocalAppVer without a deadlock.
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        callback = m_callback;
    }
    if (callback)
        callback(type, value, text);
}
