// Backup of ModuleDBCore: SQLite's online backup into a ".part" file beside
// the ".latestbackup" copy, checked before it is renamed over the copy.
#include "core/db/ModuleDBCore.h"

#include "common/util/OHelperFile.h"
#include "core/base/ModuleLog.h"
#include "core/db/ModuleDBSql_p.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

using ModuleDBSql::IsCorruption;
using ModuleDBSql::kDataVersion;
using ModuleDBSql::kIntegrityCheck;
using ModuleDBSql::kIntegrityOk;
using ModuleDBSql::kRollbackJournal;
using ModuleDBSql::kSynchronousOff;

namespace {

using Clock = std::chrono::steady_clock;

// A step copies pages in runs of this many until its time is used up; between
// steps the lock is free for a while, so that waiting writers get it.
constexpr int kPagesPerRun = 64;
constexpr auto kStepTime = std::chrono::milliseconds(4);
constexpr auto kPause = std::chrono::milliseconds(2);
// The copy is flushed to disk each time this many pages have been added: one
// flush of the whole copy at its end holds up the file system's journal, and
// with it every writer of the store, for as long as it runs.
constexpr int kFlushPages = 4096;
// The previous copy is freed in steps of this many bytes, for the same reason.
constexpr off_t kShrinkStep = 8 << 20;
// Another process writing the file: tried again for about three seconds.
constexpr auto kBusyPause = std::chrono::milliseconds(20);
constexpr int kBusyTries = 150;

bool isBusy(int code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void removePart(const std::string& part)
{
    OHelper::RemoveFile(part);
    ModuleDBCore::RemoveCompanions(part);
}

void shrinkAndRemove(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        for (off_t size = info.st_size; size > 0;) {
            size = size > kShrinkStep ? size - kShrinkStep : 0;
            if (::truncate(path.c_str(), size) != 0)
                break;
            std::this_thread::sleep_for(kPause);
        }
    }
    ::unlink(path.c_str());
}

// Renames the flushed copy over the previous one. Stepwise, the previous one
// keeps a second name meanwhile and is freed in steps afterwards.
bool replaceCopy(const std::string& part, const std::string& target, bool stepwise)
{
    const std::string old = target + ".old";
    ::unlink(old.c_str());
    const bool linked = stepwise && ::link(target.c_str(), old.c_str()) == 0;
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        if (linked)
            ::unlink(old.c_str());
        return false;
    }
    if (linked)
        shrinkAndRemove(old);
    return true;
}

// Switches a connection's file to rollback mode: true when the switch
// answered "delete", which it does only once the file stands alone.
bool rollbackMode(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    bool switched = false;
    if (sqlite3_prepare_v2(db, kRollbackJournal, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(statement, 0);
        switched = mode && std::string(reinterpret_cast<const char*>(mode)) == "delete";
    }
    sqlite3_finalize(statement);
    return switched;
}

// The lock of each step: shared when stepping, none when the caller holds it.
template <class Body> auto underLock(ModuleDBLock& lock, bool stepwise, const Body& body)
{
    if (!stepwise)
        return body();
    const ModuleDBCore::SharedLock guard(lock);
    return body();
}

// "PRAGMA integrity_check;" of a file on a connection of its own: intact when
// a row reads "ok". stopped: keepGoing turned false and ended the check.
bool intactCopy(const std::string& path, const std::function<bool()>& keepGoing, bool& stopped)
{
    sqlite3* db = nullptr;
    bool intact = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        if (keepGoing) {
            sqlite3_progress_handler(
                db, 10000,
                [](void* going) { return (*static_cast<const std::function<bool()>*>(going))() ? 0 : 1; },
                const_cast<std::function<bool()>*>(&keepGoing));
        }
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, kIntegrityCheck, -1, &check, nullptr) == SQLITE_OK) {
            int rc = SQLITE_OK;
            while (!intact && (rc = sqlite3_step(check)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(check, 0);
                intact = text && std::string(reinterpret_cast<const char*>(text)) == kIntegrityOk;
            }
            stopped = !intact && rc == SQLITE_INTERRUPT;
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return intact;
}

} // namespace

// One online backup of a source connection into the ".part" file; on the way
// out it is finished and the file removed unless kept.
class ModuleDBCore::BackupRun {
public:
    explicit BackupRun(const std::string& part) : part(part), target(part) {}
    ~BackupRun()
    {
        Finish();
        if (!kept)
            removePart(part);
    }
    BackupRun(const BackupRun&) = delete;
    BackupRun& operator=(const BackupRun&) = delete;

    // One step: runs of pages until its time is used up (all pages at once
    // unless stepwise). SQLite's code; SQLITE_DONE once the copy is complete.
    int Step(sqlite3* source, bool stepwise)
    {
        if (!backup && target.db)
            backup = sqlite3_backup_init(target.db, "main", source, "main");
        if (!backup)
            return target.db ? sqlite3_errcode(target.db) : SQLITE_CANTOPEN;
        const auto until = Clock::now() + kStepTime;
        int rc;
        do
            rc = sqlite3_backup_step(backup, stepwise ? kPagesPerRun : -1);
        while (rc == SQLITE_OK && Clock::now() < until);
        copied = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        complete = rc == SQLITE_DONE;
        return rc;
    }
    // Ends the backup (a closed source connection goes with it) and closes the
    // copy. A complete copy of a write-ahead store is made a single file again,
    // so that it can be checked, renamed and copied alone.
    void Finish()
    {
        sqlite3_backup_finish(backup);
        backup = nullptr;
        if (complete && target.db)
            single = rollbackMode(target.db);
        complete = false;
        target.close();
    }
    // The complete copy became a single file.
    bool Single() const { return single; }
    void Keep() { kept = true; }
    // Flushes the copy once enough pages were added since the last flush.
    void FlushIfGrown()
    {
        if (copied < flushed + kFlushPages)
            return;
        flushed = copied;
        FlushFile(part);
    }

private:
    // The copy being written: an empty owner-only file. Writes through the source
    // connection reach it from their own thread, hence the connection's mutex.
    class BackupTarget {
    public:
        explicit BackupTarget(const std::string& path)
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            ::close(fd);
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
                SQLITE_OK)
                close();
            else
                sqlite3_exec(db, kSynchronousOff, nullptr, nullptr, nullptr);
        }
        ~BackupTarget() { close(); }
        BackupTarget(const BackupTarget&) = delete;
        BackupTarget& operator=(const BackupTarget&) = delete;

        void close()
        {
            sqlite3_close(db);
            db = nullptr;
        }

        sqlite3* db = nullptr;
    };

    std::string part;
    BackupTarget target;
    sqlite3_backup* backup = nullptr;
    bool kept = false;
    bool complete = false;
    bool single = false;
    int copied = 0;
    int flushed = 0;
};

void ModuleDBCore::BackupDB()
{
    backup(false, {});
}

void ModuleDBCore::BackupDBLocked(const std::function<bool()>& keepGoing)
{
    backup(true, keepGoing);
}

std::pair<uint64_t, uint64_t> ModuleDBCore::changeMark()
{
    // The statement starts a read, which notices what other connections wrote.
    unsigned version = 0;
    if (connection.execute(kDataVersion) == SQLITE_OK)
        sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return {connection.generation(), version};
}

void ModuleDBCore::backup(bool stepwise, const std::function<bool()>& keepGoing)
{
    const std::lock_guard<std::mutex> one(backupMutex);
    std::string file;
    std::pair<uint64_t, uint64_t> mark;
    const bool changed = underLock(lock, stepwise, [&] {
        if (!connection.is_open())
            return false;
        file = fileName;
        mark = changeMark();
        return mark != backedUp || !OHelper::IsFileExist(file + kBackupSuffix);
    });
    if (!changed)
        return;
    const std::string target = file + kBackupSuffix;
    const std::string part = target + ".part";
    const uint64_t generation = mark.first;
    BackupRun run(part);
    const int rc = copy(run, stepwise, keepGoing, mark);
    run.Finish();
    if (rc == SQLITE_DONE && !run.Single()) {
        // Pages may be left in the copy's own log: it is dropped, and the file,
        // which copied whole, is not suspected.
        ModuleLogWarn(ModuleDBCore::kLogger,
                      "backup copy of %s could not be made a single file; last backup kept", file.c_str());
        return;
    }
    if (rc == SQLITE_DONE) {
        bool stopped = false;
        if (intactCopy(part, keepGoing, stopped)) {
            // Flushed first, so that the rename never names a torn copy.
            if (FlushFile(part) && replaceCopy(part, target, stepwise)) {
                run.Keep();
                backedUp = mark;
                ModuleLogInfo(ModuleDBCore::kLogger, "backup of %s written", file.c_str());
                // A file restored from the copy has run with full syncing until now.
                underLock(lock, stepwise, [&] {
                    if (connection.is_open() && connection.generation() == generation)
                        ExecuteSQL(kSynchronousOff);
                    return 0;
                });
            } else {
                ModuleLogWarn(ModuleDBCore::kLogger, "backup of %s could not be written", file.c_str());
            }
            return;
        }
        if (stopped)
            return;
    } else if (!IsCorruption(rc)) {
        if (rc != SQLITE_ABORT)
            ModuleLogWarn(ModuleDBCore::kLogger, "backup of %s failed, code=%d", file.c_str(), rc);
        return;
    }
    confirmDamage(stepwise, generation);
}

int ModuleDBCore::copy(BackupRun& run, bool stepwise, const std::function<bool()>& keepGoing,
                       std::pair<uint64_t, uint64_t>& mark)
{
    const uint64_t generation = mark.first;
    for (int busyTries = 0;;) {
        const int rc = underLock(lock, stepwise, [&] {
            // Closed or replaced since the backup began: the copy is of no use.
            if (!connection.is_open() || connection.generation() != generation)
                return SQLITE_ABORT;
            const int step = run.Step(connection.handle(), stepwise);
            // Pages written through this connection meanwhile are in the copy too.
            if (step == SQLITE_DONE)
                mark = changeMark();
            return step;
        });
        if (rc != SQLITE_OK && !isBusy(rc))
            return rc;
        if (isBusy(rc) && ++busyTries > kBusyTries)
            return rc;
        if (keepGoing && !keepGoing())
            return SQLITE_ABORT;
        if (stepwise)
            run.FlushIfGrown();
        std::this_thread::sleep_for(isBusy(rc) ? kBusyPause : kPause);
    }
}

void ModuleDBCore::confirmDamage(bool stepwise, uint64_t generation)
{
    // A copy can fail on its own disk write; only a file that fails the check
    // itself is set aside. Rare, so the exclusive lock is held for the check.
    std::unique_lock<ModuleDBLock> guard(lock, std::defer_lock);
    if (stepwise)
        guard.lock();
    if (!connection.is_open() || connection.generation() != generation)
        return;
    if (CheckIntegrity()) {
        ModuleLogWarn(ModuleDBCore::kLogger,
                      "backup copy of %s failed its check, the db passed it; last backup kept",
                      fileName.c_str());
        return;
    }
    const std::string message = "integrity check failed: " + fileName;
    fatalError(SQLITE_CORRUPT, message.c_str(), static_cast<int>(message.size()));
}
