#pragma once

#include "common/util/FileLock.h"
#include "core/cms/CMSData.h"
#include "core/cms/OSUserPathsApi.h"
#include "core/db/AccountSession.h"
#include "core/db/AppDB.h"
#include "core/db/LwDB.h"
#include "core/db/LwSwapDB.h"
#include "core/db/NetworkProxy.h"
#include "core/db/UserDB.h"
#include "core/db/msgdb/MsgDB.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The storage root of the core: the installation's account database, the
// selected account's databases, folders and lock file, the login state and
// passport, and the proxy setting.
class ORVANCORE_API OrvanDataModel {
public:
    // Sleeps the backup thread for one step; may return early once running
    // turns false. Tests pass their own.
    using Sleeper = std::function<void(uint32_t ms, const std::atomic<bool>& running)>;

    // Keeps the address of the client's table; the table must outlive the model.
    explicit OrvanDataModel(const OSUserPathsApi& paths);
    ~OrvanDataModel();
    OrvanDataModel(const OrvanDataModel&) = delete;
    OrvanDataModel& operator=(const OrvanDataModel&) = delete;

    bool Init(const std::string& dataFolderName);
    AppDB& GetAppDB() { return appDB; }
    UserDB& GetUserDB() { return userDB; }
    MsgDB& GetMsgDB() { return msgDB; }
    LwSwapDB& GetLwSwapDB() { return lwSwapDB; }
    LwDB& GetLwDB() { return lwDB; }

    // The account.
    bool SetAccount(const std::string& account);
    // The account chosen without its folder and databases (a number that may
    // not have an account yet): they come with OpenAccount once it signs in or
    // up. The previous account's databases are closed.
    bool SelectAccount(const std::string& account);
    // Opens the current account's databases, making its folder, unless they are open.
    bool OpenAccount();
    bool IsAccountOpen() const { return accountOpen.load(); }
    // Closes the account's databases, each with its clean-close mark, and
    // releases its lock file.
    void CloseAccount();
    void ClearAccountPassword(const std::string& account);
    // The account's password was changed at the server: later logins and
    // checks use the new one, and a remembered password follows it.
    void ReplacePassword(const std::string& newPassword);
    // The signed-in user's passport: written by the login's pool thread, read
    // by the IM dispatch thread, the managers and the GUI; read as a copy.
    void SetCurrentUser(const CMSData::passport_t& passport);
    CMSData::passport_t GetCurrentUser() const;
    // The sign-in now under way or running: a login of another user (or after
    // the last one ended) starts a new one; null before the first login.
    std::shared_ptr<AccountSession> CurrentSession() const;
    // The sign-in ends (logout, account switch, closing the account): waits
    // for the results being written for it.
    void EndSession();
    uint32_t GetCurrentUid() const { return currentUid.load(); }
    std::string GetMyName();
    bool SetLoginOption(int option);
    int GetLoginOption() const { return loginOption; }
    // Records the session's login and enters the logged-in state, only from
    // the IM stage of a login (connecting, logged in, reconnecting): false when
    // it was cancelled or ended meanwhile.
    bool SaveAccountLogin(int64_t time);
    int64_t GetLoginTime() const { return loginTime; }
    std::string GetAccountPhoto(const std::string& account);

    // Login state and lock file.
    void SetLoginState(int state);
    // Moves the state on only when it still is `from`: a cancel or sign-out set
    // meanwhile by another thread stays.
    bool AdvanceLoginState(int from, int to);
    int GetLoginState() const { return loginState.load(); }
    bool IsAccountInUse() const { return loginState.load() >= 2; }
    bool IsLoggedIn() const { return loginState.load() >= 4; }
    bool IsLoginStateNone() const { return loginState.load() == -1; }
    bool IsAccountLocked(const std::string& account);
    void SetAccountLock(const std::string& account, bool wanted);
    std::string GetLockFilePath(const std::string& account) const;

    // Paths; empty when no account is selected, the account text cannot
    // name a folder, or a selected account is not open yet.
    static std::string GetProgramDir();
    std::string GetOrvanPath() const;
    std::string GetDBFilePath(const std::string& folder, const std::string& fileName) const;
    std::string GetAppDBPath() const;
    std::string GetUserPath() const;
    std::string GetUserDBPath() const;
    std::string GetMsgDBPath() const;
    std::string GetLwSwapDBPath() const;
    std::string GetLwDBPath() const;
    std::string GetCustomHeadDir() const;
    std::string GetImagePath() const;
    std::string GetAudioPath() const;
    std::string GetCacheDir() const;
    std::string GetUserPhotoPath(unsigned uid) const;
    std::string GetImageFilePath(const std::string& name, const std::string& extension) const;
    std::string GetCacheFilePath(const std::string& name) const;
    std::string GetAudioFilePath(const std::string& name) const;
    // The folder of an account below the data folder, not created; empty
    // unless the account text is one plain path component.
    std::string GetAccountFolder(const std::string& account) const;
    static bool IsPlainAccount(const std::string& account);

    // Proxy setting; its password is sealed at rest.
    Orvan::NetworkProxy GetNetworkProxy();
    bool SetNetworkProxy(const Orvan::NetworkProxy& proxy);

    // Opening, restore and backup.
    bool OpenAccountDBs();
    void OpenLwDB();
    // closedCleanly: the file's clean-close mark was valid, so the integrity
    // check is left out unless the file cannot be opened.
    template <class DB>
    static bool OpenDBWithTemplate(DB& db, const std::string& path, const std::string& templatePath,
                                   bool closedCleanly = false);
    static void EnsureLatestBackup(const std::string& path, const std::string& templatePath);
    // The installation's account database: a damaged file is set aside and made
    // anew from its template in the same start.
    bool OpenAppDB(const std::string& path);
    bool IsBackupRunning() const { return backupThread != nullptr; }

    // Settings: the folder of the template databases (the program folder
    // unless set) and the backup thread's sleep.
    void SetTemplateDir(const std::string& folder);
    std::string TemplateDir() const;
    void SetBackupSleeper(Sleeper sleeper);

    // File names of the databases; each but lw.db3 has a template of that name.
    static constexpr const char* kAppDBFile = AppDB::kTemplateFile;
    static constexpr const char* kUserDBFile = UserDB::kTemplateFile;
    static constexpr const char* kMsgDBFile = "1002.db3";
    static constexpr const char* kLwSwapDBFile = "lwswap.db3";
    static constexpr const char* kLwDBFile = "lw.db3";

    static constexpr int64_t kBackupIntervalMs = 300000;
    static constexpr uint32_t kBackupStepMs = 50;

    std::string account;
    std::string password;

private:
    // The stored password and login option of the current account.
    void loadAccountOptions();
    void BackupLoop();
    void stopBackupThread();
    // Closes the account's databases that are open, each with its clean-close mark.
    void closeAccountDBs();
    std::string accountSubDir(const std::string& sub) const;
    std::string baseFolder() const;
    // base folder / data folder name / name, not created; empty without a base.
    std::string dataFolderEntry(const std::string& name) const;

    const OSUserPathsApi* paths;
    std::string dataFolderName;
    mutable std::mutex passportMutex;
    CMSData::passport_t passport;
    std::atomic<uint32_t> currentUid{0};
    std::shared_ptr<AccountSession> session; // under passportMutex
    int loginOption = 0;
    std::atomic<int> loginState{0};
    std::atomic<bool> accountOpen{false};
    // False while a selected account waits for OpenAccount: its folder is
    // neither named nor made.
    std::atomic<bool> accountFolderAllowed{true};
    int64_t loginTime = 0;
    // The own name last read from the user table, for the uid and the user
    // database's write mark it was read at: every message sent carries it.
    struct StoredName {
        bool valid = false;
        uint32_t uid = 0;
        std::pair<uint64_t, int64_t> mark;
        std::string name;
    };
    std::mutex myNameMutex;
    StoredName myStoredName;
    AppDB appDB;
    UserDB userDB;
    MsgDB msgDB;
    LwSwapDB lwSwapDB;
    LwDB lwDB;
    FileLock lockFile;
    // Worker threads ask about the lock while the IM thread moves it with the login state.
    std::mutex lockFileMutex;
    std::mutex openMutex;
    std::atomic<bool> running{false};
    std::mutex backupSleepMutex;
    std::condition_variable backupWake;
    std::shared_ptr<std::thread> backupThread;
    std::string templateDir;
    Sleeper sleeper;
};
