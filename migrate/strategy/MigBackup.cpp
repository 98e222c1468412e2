/*
 * Produces a verified copy of a database that appears under its final name only once it is whole.
 * Make first looks for a complete copy and keeps it; otherwise it creates an empty temporary file,
 * lets SQLite's backup interface fill it, flushes it and renames it. Completeness is judged from
 * the file itself, by its header, size and a quick check, so no separate record is needed. The
 * order copy, flush, rename must stay, because the final name is what later runs look at.
 */
#include "migrate/strategy/MigBackup.h"

#include "migrate/sql/MigSqlDB.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace MigBackup {

namespace {

const char* const kBackupFolder = "databasebackup";
constexpr int kPagesPerStep = 64;

// Each round shifts the value up one byte: 0x10 0x00 gives 16, then 16 * 256 + 0 = 4096. With a
// 32-bit unsigned, count must not exceed 4.
unsigned bigEndian(const unsigned char* bytes, int count)
{
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The file's size agrees with its header.
bool sizeMatchesHeader(const std::string& path)
{
    // Size and header are read through one descriptor, so both belong to the same file even if the
    // path is replaced meanwhile.
    MigFiles::Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    unsigned char header[100];
    // A file shorter than the 100-byte header, an empty one included, gives a short read and is
    // refused here.
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::pread(in.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return false;
    // The 16 bytes compared are the 15 characters and the terminating zero, which is part of the
    // signature.
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return false;
    // The field has two bytes and cannot hold 65536, so the format stores 1 for that page size.
    unsigned pageSize = bigEndian(header + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 1000 & 999 is
    // not. The lower limit also keeps a zero from reaching the division below.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size % pageSize != 0)
        return false;
    // The page count in the header is valid when its change counter matches.
    if (bigEndian(header + 24, 4) != bigEndian(header + 92, 4))
        return true;
    // With 4096-byte pages a file of 40960 bytes must claim 10 pages; a file cut at a page
    // boundary fails here.
    return size / pageSize == bigEndian(header + 28, 4);
}

bool quickCheckPasses(const std::string& path)
{
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        // One row is enough: a sound database gives the single row "ok", otherwise the first row
        // names a problem.
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            ok = text && std::strcmp(text, "ok") == 0;
        }
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return ok;
}

// The database copied page by page into target, whose file exists empty.
bool copyDatabase(const std::string& source, const std::string& target, const std::string& backupName)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool done = false;
    // The source is opened for writing because SQLite may have to roll back a hot journal before
    // it can read. Neither open may create a file, so a missing source fails instead of becoming
    // an empty backup.
    if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) ==
            SQLITE_OK &&
        sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) ==
            SQLITE_OK) {
        sqlite3_busy_timeout(from, MigSqlDB::kBusyTimeoutMs);
        if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
            int rc = SQLITE_OK;
            bool first = true;
            // Each step copies up to 64 pages, so 200 pages take steps of 64, 64, 64 and 8, the
            // last one answering SQLITE_DONE. Busy and locked are retried after a pause; any other
            // error ends the loop.
            while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                rc = sqlite3_backup_step(backup, kPagesPerStep);
                // The fault point is reached once, after the first step, when a larger database is
                // only partly copied.
                if (first) {
                    ReachLedgerFaultPoint(backupName.c_str());
                    first = false;
                }
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            }
            // Finishing releases the backup object on every path, and the copy counts only if the
            // last step also reported the end.
            done = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
        // A copy of a file in write-ahead mode stands alone as a single file.
        done =
            done && sqlite3_exec(to, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!done)
            MigOutput::print("BackupDb ", sqlite3_errmsg(to), " ", source);
    } else {
        MigOutput::print("BackupDb ", sqlite3_errmsg(from ? from : to), " ", source);
    }
    // The target has to be closed before the caller flushes and renames it, so a failed close
    // spoils the copy.
    if (to && sqlite3_close(to) != SQLITE_OK)
        done = false;
    sqlite3_close(from);
    return done;
}

bool flush(const std::string& path)
{
    MigFiles::Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

} // namespace

bool IsComplete(const std::string& path)
{
    // The cheap tests come first; the quick check reads through the database and runs only when
    // they pass.
    return MigFiles::isRegularFile(path) && sizeMatchesHeader(path) && quickCheckPasses(path);
}

bool Make(const std::string& accountFolder, const std::string& file, const std::string& backupName)
{
    // An invalid account descriptor makes openSubfolder answer an invalid one, so the single check
    // below covers both.
    const MigFiles::Fd account = MigFiles::openFolder(accountFolder);
    const MigFiles::Fd folder = MigFiles::openSubfolder(account, kBackupFolder, true);
    if (!folder.valid()) {
        MigOutput::print("BackupDb ", "no backup folder ", accountFolder);
        return false;
    }
    const std::string folderPath = MigFiles::join(accountFolder, kBackupFolder);
    const std::string target = MigFiles::join(folderPath, backupName);
    // A complete copy must not be taken again: on a rerun the source may already hold part of the
    // new version's changes.
    if (IsComplete(target))
        return true;
    // A copy cut off by a stop, or an incomplete one an older run left: made again.
    const std::string temporary = backupName + ".part";
    // Side files go too, because SQLite could apply a stale journal of the same name to the new
    // copy.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlinkat(folder.get(), (temporary + suffix).c_str(), 0);
    // O_EXCL makes sure the file is created here and not an existing one reused; copyDatabase then
    // finds it empty.
    const MigFiles::Fd created(::openat(folder.get(), temporary.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!created.valid())
        return false;
    const std::string temporaryPath = MigFiles::join(folderPath, temporary);
    // The chain stops at the first failure, so an unflushed or partial copy never gets the final
    // name.
    if (!copyDatabase(MigFiles::join(accountFolder, file), temporaryPath, backupName) ||
        !flush(temporaryPath) || !MigFiles::renameInFolder(folder, temporary, backupName)) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace MigBackup
