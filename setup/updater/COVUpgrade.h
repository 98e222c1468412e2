#pragma once

#include "setup/updater/CLog.h"
#include "setup/updater/UpgradeEnv.h"
#include "setup/updater/UpgradeTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The updater's engine: the update check against the management server.
class COVUpgrade {
public:
    // Events: type (UpgradeEventType), value, and a text for evt_version and
    // evt_unzip (empty otherwise). Called on the worker that raises the event.
    using Callback = std::function<void(int type, int value, const std::string& text)>;

    explicit COVUpgrade(const UpgradeEnv& env = UpgradeEnv::ForRunningProgram());
    virtual ~COVUpgrade();
    COVUpgrade(const COVUpgrade&) = delete;
    COVUpgrade& operator=(const COVUpgrade&) = delete;

    // The running client's version ("-v"); null is logged and ignored.
    void LocalAppVer(const char* version);
    void SetCallback(Callback callback);

    // The update check.
    bool GetDeviceInfo(std::string& deviceId);
    bool GetUpgradeData(UpgradeRequest& req);
    bool JsonUpgradeInfo(const std::string& upgradeText, UpgradeInfo& info);
    // One complete check; the outputs after type are optional.
    bool parse_upg_info(const char* localVersion, int* type, std::string* url, std::string* version,
                        UpgradeInfo* info = nullptr);
    // "cms_url" of the program folder's config/app.cfg, "" without one.
    std::string GetCmsUrl();

    void Log(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The log file of this run; "" when none could be made.
    const std::string& LogPath() const { return m_logPath; }
    const UpgradeEnv& Env() const { return m_env; }

protected:
    void Emit(int type, int value, const std::string& text = std::string());

    UpgradeEnv m_env;
    mutable std::mutex m_lock; // the object lock
    std::string m_strLocalAppVer;
    std::string m_strNewVer;
    std::string m_strMsiMd5;
    std::string m_strZipMd5;
    Callback m_callback;
    std::unique_ptr<CLog> m_pLog;
    std::string m_logPath;

private:
    void OpenLog();
};
