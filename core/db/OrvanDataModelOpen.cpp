// Opening the account's databases, restoring them and the backup thread.
#include "core/db/OrvanDataModel.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperTime.h"
#include "core/base/ModuleLog.h"
#include "core/db/CleanCloseMark.h"
#include "core/db/LwCacheLock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace {

constexpr const char* kBackupSuffix = ModuleDBCore::kBackupSuffix;

// A file that cannot be used is kept under a new name, never deleted. False
// when it could not be moved; nothing may then be copied over it.
bool setAside(const std::string& path)
{
    if (!OHelper::fs::exists(OHelper::fs::path(path)))
        return true;
    const std::string stem = path + "." + std::to_string(OHelper::GetTimeMs() / 1000) + ".damaged";
    const std::string aside = ModuleDBCore::MoveAside(path, stem, ".err");
    if (aside.empty()) {
        ModuleLogError(ModuleDBCore::kLogger, "could not set damaged file aside: %s", path.c_str());
        return false;
    }
    ModuleLogError(ModuleDBCore::kLogger, "damaged file set aside: %s", aside.c_str());
    return true;
}

// "Open" of each class: MsgDB's and UserDB's own, OpenAndUpgrade for the others.
bool openDatabase(MsgDB& db, const std::string& path)
{
    return db.Open(path);
}

bool openDatabase(UserDB& db, const std::string& path)
{
    return db.Open(path);
}

template <class DB> bool openDatabase(DB& db, const std::string& path)
{
    return db.OpenAndUpgrade(path);
}

template <class Step> bool guarded(const char* what, const std::string& path, Step step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        ModuleLogError(ModuleDBCore::kLogger, "%s of %s failed: %s", what, path.c_str(), error.what());
    } catch (...) {
        ModuleLogError(ModuleDBCore::kLogger, "%s of %s failed", what, path.c_str());
    }
    return false;
}

// While the data model opens a file, the store leaves a damaged one to it.
struct RestoreByOpen {
    explicit RestoreByOpen(ModuleDBCore& db) : db(db) { db.SetRestoreOnFatal(false); }
    ~RestoreByOpen() { db.SetRestoreOnFatal(true); }
    ModuleDBCore& db;
};

template <class DB> bool openChecked(DB& db, const std::string& path, bool check)
{
    return guarded("open", path, [&] { return openDatabase(db, path); }) &&
           (!check || guarded("integrity check", path, [&] { return db.CheckIntegrityLocked(); }));
}

} // namespace

template <class DB>
bool OrvanDataModel::OpenDBWithTemplate(DB& db, const std::string& path, const std::string& templatePath,
                                        bool closedCleanly)
{
    if (db.IsOpen())
        db.CloseDB();
    if (path.empty())
        return false;
    if (!OHelper::IsFileExist(path) && !templatePath.empty())
        ModuleDBCore::CopyOwnerOnly(templatePath, path);
    // The open restores a damaged file itself, below, so that it is set aside once.
    const RestoreByOpen byOpen(db);
    if (openChecked(db, path, !closedCleanly))
        return true;
    db.CloseDB();
    if (!setAside(path))
        return false;
    const std::string backup = path + kBackupSuffix;
    if (OHelper::IsFileExist(backup)) {
        // A backup that cannot even be opened is damaged as well: it is kept aside,
        // and the copy of it goes.
        ModuleDBCore::CopyOwnerOnly(backup, path);
        if (openChecked(db, path, true))
            return true;
        db.CloseDB();
        if (!setAside(backup))
            return false;
        OHelper::RemoveFile(path);
        ModuleDBCore::RemoveCompanions(path);
    }
    if (templatePath.empty())
        return false;
    ModuleDBCore::CopyOwnerOnly(templatePath, path);
    return guarded("open", path, [&] { return openDatabase(db, path); });
}

bool OrvanDataModel::OpenAppDB(const std::string& path)
{
    return OpenDBWithTemplate(appDB, path, appDB.TemplatePath(kAppDBFile));
}

void OrvanDataModel::EnsureLatestBackup(const std::string& path, const std::string& templatePath)
{
    const std::string backup = path + kBackupSuffix;
    if (!OHelper::IsFileExist(backup))
        ModuleDBCore::CopyOwnerOnly(templatePath, backup);
}

bool OrvanDataModel::OpenAccountDBs()
{
    std::lock_guard<std::mutex> guard(openMutex);
    stopBackupThread();
    closeAccountDBs();
    // The databases share the model's template folder.
    const std::string userTemplate = userDB.TemplatePath(kUserDBFile);
    const std::string msgTemplate = msgDB.TemplatePath(kMsgDBFile);
    const std::string swapTemplate = lwSwapDB.TemplatePath(kLwSwapDBFile);
    const std::string msgPath = GetMsgDBPath();
    if (!msgPath.empty())
        EnsureLatestBackup(msgPath, msgTemplate);
    // In the fixed order; after a failure the later ones are closed too, so
    // none of them is left on a previously selected account's file.
    // A file closed cleanly last time is not read through for damage here: the
    // check before each backup and the errors of later calls find it.
    const auto open = [](auto& db, const std::string& path, const std::string& templatePath) {
        return OpenDBWithTemplate(db, path, templatePath, CleanCloseMark::Take(path));
    };
    const std::function<bool()> steps[] = {[&] { return open(userDB, GetUserDBPath(), userTemplate); },
                                           [&] { return open(msgDB, msgPath, msgTemplate); },
                                           [&] { return open(lwSwapDB, GetLwSwapDBPath(), swapTemplate); },
                                           [&] { return open(lwDB, GetLwDBPath(), std::string()); }};
    ModuleDBCore* const databases[] = {&userDB, &msgDB, &lwSwapDB, &lwDB};
    for (size_t i = 0; i < 4; ++i) {
        if (steps[i]())
            continue;
        for (size_t later = i + 1; later < 4; ++later)
            databases[later]->CloseDB();
        return false;
    }
    running = true;
    backupThread = std::make_shared<std::thread>(&OrvanDataModel::BackupLoop, this);
    return true;
}

void OrvanDataModel::OpenLwDB()
{
    std::lock_guard<std::mutex> guard(openMutex);
    if (lwDB.IsOpen())
        return;
    const std::string path = GetLwDBPath();
    if (path.empty())
        return;
    // Open from now on: a crash must not leave the mark of the last close.
    CleanCloseMark::Take(path);
    lwDB.OpenAndUpgrade(path);
}

void OrvanDataModel::closeAccountDBs()
{
    ModuleDBCore* const databases[] = {&userDB, &msgDB, &lwSwapDB, &lwDB};
    for (ModuleDBCore* db : databases) {
        // The work-item cache is read under the module's cache lock, not its
        // own: it closes under that lock too, so that no read (a login's
        // initialisation on the IM thread) goes on over a closed connection.
        std::optional<LwCacheLock> cache;
        if (db == &lwDB)
            cache.emplace();
        const std::string closed = db->CloseDBLocked();
        if (!closed.empty() && !CleanCloseMark::Write(closed))
            ModuleLogWarn(ModuleDBCore::kLogger, "no clean-close mark for %s", closed.c_str());
    }
}

void OrvanDataModel::BackupLoop()
{
    int64_t count = 0;
    while (running) {
        if (count > kBackupIntervalMs) {
            if (msgDB.IsOpen())
                guarded("backup", msgDB.FileName(), [&] {
                    msgDB.BackupDBLocked([this] { return running.load(); });
                    return true;
                });
            count = 0;
        }
        if (sleeper) {
            sleeper(kBackupStepMs, running);
        } else {
            // Woken at once when the thread is stopped.
            std::unique_lock<std::mutex> guard(backupSleepMutex);
            backupWake.wait_for(guard, std::chrono::milliseconds(kBackupStepMs), [this] { return !running; });
        }
        count += kBackupStepMs;
    }
}

void OrvanDataModel::stopBackupThread()
{
    {
        const std::lock_guard<std::mutex> guard(backupSleepMutex);
        running = false;
    }
    backupWake.notify_all();
    if (backupThread && backupThread->joinable())
        backupThread->join();
    backupThread.reset();
}
