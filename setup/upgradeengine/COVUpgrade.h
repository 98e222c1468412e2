#pragma once

#include "core/base/CurlAbort.h"
#include "setup/platform/CEvent.h"
#include "setup/platform/MsiInstaller.h"
#include "setup/platform/NoFollowPath.h"
#include "setup/upgradeengine/CLog.h"
#include "setup/upgradeengine/CThread.h"
#include "setup/upgradeengine/UpgradeEnv.h"
#include "setup/upgradeengine/UpgradeTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ClientConfig;

// The updater's engine: finds the update type, downloads the patch archive or
// the install package with retries, checks its digest, ends the client,
// installs and restarts the client. Each stage runs on a worker of its own and
// reports through the callback; nothing downloaded is installed or started
// unless its MD5 matches the digest of the check reply (and its signature
// verifies, when app.cfg names a key): the install reads the very file that
// was checked, through the descriptor the check read, once its SHA-256 is
// found unchanged.
class COVUpgrade : public setup::IMsiListener {
public:
    // Events: type (UpgradeEventType), value, and a text for evt_version and
    // evt_unzip (empty otherwise). Called on the worker that raises the event,
    // which must not call Cancel.
    using Callback = std::function<void(int type, int value, const std::string& text)>;

    explicit COVUpgrade(const UpgradeEnv& env = UpgradeEnv::ForRunningProgram());
    ~COVUpgrade() override;
    COVUpgrade(const COVUpgrade&) = delete;
    COVUpgrade& operator=(const COVUpgrade&) = delete;

    // The running client's version ("-v"); null is logged and ignored.
    void LocalAppVer(const char* version);
    void SetCallback(Callback callback);

    // The stages, each on its worker; a stage whose worker runs logs and starts nothing.
    void GetUpgradeType();
    void Download(int retries);
    void Install();
    // Stops every stage and waits for the workers.
    void Cancel();
    // 0 nothing, 1 patch unpacked, 2 package started, 3 package installed.
    int GetInstallKind() const;

    // The client: its program name, ending it, starting it again with "/noupd".
    bool IsProductionEnv() const;
    std::string ClientProgramName() const;
    void wait_orvan_quit(const char* clientPath);
    bool RestartClient();

    // Steps of the stages.
    int DownloadFile(const char* url, const char* localPath);
    bool UnzipFile(const char* archive, const char* targetFolder);
    bool reinstall_orvan(const char* package);
    // Ends the client of an old installation and deletes its files, keys and shortcuts.
    void RemoveLegacyInstall(const char* package);
    bool CheckFileMd5(const char* expected, const char* path);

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

    void OnProgress(float share) override;

private:
    int thd_run_type(int);
    int thd_run_download(int retries);
    int thd_run_install(int);
    // Download steps.
    bool DownloadTarget(const std::string& url, std::string& path);
    // The last DownloadFile result; made counts the retries.
    int DownloadAttempts(const std::string& url, const std::string& path, int retries, int& made);
    // The digest, and the signature when app.cfg names a key, read from the
    // file once; a file that fails either is deleted and reported as err_md5.
    bool VerifyDownload(int type, const std::string& expected, const std::string& url);
    // The detached signature beside the package; false when it cannot be fetched.
    bool FetchSignature(const std::string& url, const UpgradeSettings& settings, std::string& signature);
    // protocols: what curl may speak, as DownloadFile read it from the settings.
    int HttpDownload(const std::string& url, const std::string& path, int64_t total,
                     const std::string& protocols);
    // Install steps: path names the downloaded file, verified the descriptor
    // it was checked through, which the install reads.
    int InstallPackage(const std::string& path, int verified);
    int InstallPatch(const std::string& path, int verified);
    bool UnzipEntries(void* zip, const std::string& archive, const std::string& folder, uint64_t count);
    bool IsDownloadRunning() const { return m_thdDownload.State() == 1; }
    bool IsInstallRunning() const { return m_thdInstall.State() == 1; }
    void ReportProgress(int type, double ratio);
    void Emit(int type, int value, const std::string& text = std::string());
    std::string LocalVersion() const;
    // app.cfg's keys of the check, the TLS ones applied; false without a file.
    bool ReadCheckConfig(ClientConfig& config);
    void OpenLog();

    UpgradeEnv m_env;
    mutable std::mutex m_lock; // the object lock
    std::string m_strLocalAppVer;
    std::string m_strNewVer;
    std::string m_strMsiMd5;
    std::string m_strZipMd5;
    bool m_bPack = false;
    std::string m_strFilePath;
    setup::UniqueFd m_verifiedFile; // m_strFilePath as it was checked
    std::string m_strFileSha256;    // of its bytes then
    int m_nInstallKind = 0;
    std::atomic<int> m_nUpgradeType{0};
    CThread<COVUpgrade> m_thdType;
    CThread<COVUpgrade> m_thdDownload;
    CThread<COVUpgrade> m_thdInstall;
    CEvent m_hDownloadCancel;
    CEvent m_hInstallCancel;
    CurlAbort m_abort; // ends every transfer at once on Cancel
    Callback m_callback;
    setup::MsiInstaller m_msi;
    std::unique_ptr<CLog> m_pLog;
    std::string m_logPath;
};
