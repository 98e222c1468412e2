/*
 * Opens, queries and closes one SQLite file, and replaces it from its backup copy when SQLite
 * reports corruption. Errors arrive through OnError and OnSQLiteError and are sorted by
 * handleError; corruption goes on to fatalError, which closes the connection, restores at once or
 * asks the lock for a later restore, then throws. A restore moves the damaged file aside, copies
 * the backup into its place and reopens it. The connection's generation ties a pending request to
 * the connection that failed. CheckIntegrityLocked, CloseDBLocked and WriteMark take the lock
 * themselves; the other methods leave locking to their caller.
 */
#include "core/db/ModuleDBCore.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperTime.h"
#include "core/base/ModuleLog.h"
#include "core/base/SQLite3BugReport.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/db/ModuleDBSql_p.h"
#include "core/db/SqlBind_p.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

using ModuleDBSql::IsCorruption;
using ModuleDBSql::kIntegrityCheck;
using ModuleDBSql::kIntegrityOk;
using ModuleDBSql::kSynchronousFull;
using ModuleDBSql::kSynchronousOff;

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
constexpr size_t kMessageSize = 2048;

// Nothing to report: no connection, success or the end of the rows.
bool isSilent(int code, sqlite3* db)
{
    return !db || code == SQLITE_OK || code == SQLITE_DONE;
}

// Protocol, too big and misuse fail the operation but leave the file alone.
bool isSevere(int code)
{
    return code == SQLITE_PROTOCOL || code == SQLITE_TOOBIG || code == SQLITE_MISUSE;
}

} // namespace

// "code=%d, message=%s -- " and the caller's text, cut to the buffer.
struct ModuleDBCore::ErrorMessage {
    char text[kMessageSize] = {};
    int length = 0;

    // Leaves the text empty and the length 0 for codes that handleError ignores, so that an
    // ordinary success costs no formatting.
    ErrorMessage(int code, sqlite3* db, const char* format, va_list args)
    {
        if (isSilent(code, db))
            return;
        // A failure on another thread replaces SQLite's text: it is copied under the mutex.
        sqlite3_mutex* mutex = sqlite3_db_mutex(db);
        sqlite3_mutex_enter(mutex);
        int used = std::snprintf(text, kMessageSize, "code=%d, message=%s -- ", code, sqlite3_errmsg(db));
        sqlite3_mutex_leave(mutex);
        if (used < 0)
            used = 0;
        // snprintf returns the length it wanted, not what it wrote. With a wanted length of 3000
        // the buffer is already full at 2047 characters, and adding to text + 3000 would write
        // past its end.
        if (static_cast<size_t>(used) < kMessageSize - 1 && format)
            std::vsnprintf(text + used, kMessageSize - used, format, args);
        text[kMessageSize - 1] = '\0';
        // Measured in the buffer, because the lengths reported by the formatting calls can exceed
        // what fitted.
        length = static_cast<int>(std::strlen(text));
    }
};

// The lock is given the restore as its repair: RequestRepair in fatalError asks for it, and
// restoreRequested carries it out.
ModuleDBCore::ModuleDBCore() : connection(this), lock([this] { restoreRequested(); }) {}

ModuleDBCore::~ModuleDBCore()
{
    CloseDB();
}

void ModuleDBCore::OnError(int code, sqlite3* db, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const ErrorMessage message(code, db, format, args);
    va_end(args);
    handleError(code, db, message);
}

void ModuleDBCore::OnSQLiteError(int code, sqlite3* db, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const ErrorMessage message(code, db, format, args);
    va_end(args);
    handleError(code, db, message);
}

// Severe codes and warnings are logged and control returns to the caller. Corruption does not
// return: fatalError throws.
void ModuleDBCore::handleError(int code, sqlite3* db, const ErrorMessage& error)
{
    if (isSilent(code, db))
        return;
    const char* message = error.text;
    if (isSevere(code)) {
        ModuleLogError(kLogger, "Error >>> %s ", message);
        return;
    }
    if (!IsCorruption(code)) {
        ModuleLogWarn(kLogger, "Warning >>> %s ", message);
        return;
    }
    fatalError(code, message, error.length);
}

// The connection is closed for good without restoreOnFatal, restored here when this thread holds
// the lock, and otherwise left open until the requested repair runs.
void ModuleDBCore::fatalError(int code, const char* message, int length)
{
    ModuleLogError(kLogger, "Fetal error occur >>> %s", message);
    if (!restoreOnFatal) {
        connection.close();
    } else if (lock.HeldByThisThread()) {
        restoreUnderLock(code);
    } else {
        // Other calls may be running on the connection: the restore waits for them.
        requestedGeneration = connection.generation();
        // Stored after the generation, since a code other than 0 is what marks a request:
        // restoreRequested takes the code first and compares the generation only then.
        requestedCode = code;
        lock.RequestRepair();
    }
    if (SQLite3BugReportCallback report = GetSQLite3BugReportHandler())
        report(message, length);
    // Thrown even after a successful restore: the failed operation ran on the old connection and
    // its result cannot be used.
    throw ModuleDBFatalError(message);
}

void ModuleDBCore::restoreUnderLock(int code)
{
    // Errors met while restoring must not restore again.
    if (inFatalError)
        return;
    // Clears the flag on every way out, exceptions included; left set, it would block later
    // restores.
    struct Reentry {
        bool& flag;
        explicit Reentry(bool& flag) : flag(flag) { flag = true; }
        ~Reentry() { flag = false; }
    } reentry(inFatalError);
    // A corrupt backup leads back into fatalError during the reopening. The flag makes the inner
    // restore return at once, and the exception thrown after it ends here.
    try {
        setAsideAndRestore(code);
    } catch (const ModuleDBFatalError&) {
        // The restored copy is damaged as well; it has been closed.
        connection.close();
    }
}

void ModuleDBCore::restoreRequested()
{
    // Taking the code and leaving 0 makes one request run once, even if the repair is called
    // again.
    const int code = requestedCode.exchange(0);
    // Nothing when the connection was closed or replaced since the error.
    if (code == 0 || !connection.is_open() || connection.generation() != requestedGeneration)
        return;
    restoreUnderLock(code);
}

void ModuleDBCore::setAsideAndRestore(int code)
{
    // Closed before the move, so that the connection does not go on writing to the file under its
    // new name.
    connection.close();
    char suffix[64];
    // A time of 1700000000123 ms and code 11 give ".1700000000.code-11.err".
    std::snprintf(suffix, sizeof suffix, ".%lld.code-%d.err",
                  static_cast<long long>(OHelper::GetTimeMs() / 1000), code);
    // The damaged file is kept: moved aside, never deleted.
    if (MoveAside(fileName, fileName + suffix, std::string()).empty()) {
        ModuleLogError(kLogger, "could not set damaged db aside: %s", fileName.c_str());
        return;
    }
    ModuleLogError(kLogger, "To ensure Orvan Run OK, Delete DB File: %s", fileName.c_str());
    // Without a usable backup the connection stays closed. As kOpenFlags includes creation, a
    // later OpenDB starts an empty file if none is there.
    const std::string backup = fileName + kBackupSuffix;
    if (!OHelper::IsFileExist(backup) || !CopyOwnerOnly(backup, fileName))
        return;
    // Must follow the opening, because OpenDB itself turns syncing off. Full syncing then lasts
    // until the next backup has been written or the file is reopened.
    if (OpenByName(fileName))
        ExecuteSQL(kSynchronousFull);
}

// True means that no upgrade is needed; OpenAndUpgrade calls dbUpgrade only on false.
bool ModuleDBCore::dbUpgradeCheckdb(const std::string&)
{
    return true;
}

void ModuleDBCore::dbUpgrade(const std::string&, bool&) {}

// Called by OpenDB on the open connection; an override that returns false has it closed again.
bool ModuleDBCore::Opened()
{
    return true;
}

// SQLite counts changed rows per connection, so the count is comparable only within one
// generation. -1 stands for closed, which no real count can equal.
std::pair<uint64_t, int64_t> ModuleDBCore::WriteMark()
{
    const SharedLock guard(lock);
    return {connection.generation(), IsOpen() ? sqlite3_total_changes64(connection.handle()) : -1};
}

// The path is kept even if opening fails, so ReopenDB can try the same file again.
bool ModuleDBCore::OpenByName(const std::string& path)
{
    fileName = path;
    return ReopenDB();
}

bool ModuleDBCore::ReopenDB()
{
    CloseDB();
    return OpenDB();
}

bool ModuleDBCore::OpenDB()
{
    ModuleLogInfo(kLogger, "try to open db='%s' ", fileName.c_str());
    if (connection.is_open())
        return true;
    // Asked before opening, which creates a missing file. Only a new file has its permissions
    // narrowed here; those of an existing one stay as they are.
    const bool existed = OHelper::fs::exists(OHelper::fs::path(fileName));
    connection.open(fileName, kOpenFlags, vfs);
    if (connection.is_open()) {
        if (!existed)
            RestrictToOwner(fileName);
        ExecuteSQL(kSynchronousOff);
        if (Opened())
            return true;
        ModuleLogError(kLogger, "db='%s' cannot serve its store, closed", fileName.c_str());
        connection.close();
        return false;
    }
    ModuleLogInfo(kLogger, "open db failed,  dbname='%s' ", fileName.c_str());
    CheckDBError();
    return false;
}

void ModuleDBCore::CloseDB()
{
    if (connection.is_open())
        connection.close();
}

// Returns the path of the file it closed, or an empty string if none was open, which tells the
// caller whether there is something to reopen.
std::string ModuleDBCore::CloseDBLocked()
{
    ExclusiveLock guard(lock);
    if (!connection.is_open())
        return std::string();
    CloseDB();
    return fileName;
}

// Returns 0 whatever the statement gave; the outcome is read from HasDBError or CheckDBError.
int ModuleDBCore::ExecuteSQL(const std::string& sql)
{
    connection.execute(sql.c_str());
    return 0;
}

bool ModuleDBCore::HasDBError() const
{
    const int code = connection.error_code();
    return code != SQLITE_OK && code != SQLITE_DONE;
}

int ModuleDBCore::CheckDBError()
{
    lastErrorCode = connection.error_code();
    if (HasDBError())
        ModuleLogError(kLogger, "check db error, error=%d,msg=%s", lastErrorCode,
                       connection.error_message().c_str());
    return lastErrorCode;
}

// A closed connection passes, as there is nothing to accuse; confirmDamage therefore tests for
// that first. A check that cannot be prepared, or that yields only rows describing problems,
// fails.
bool ModuleDBCore::CheckIntegrity()
{
    if (!connection.is_open())
        return true;
    SQlite3Query query(&connection);
    if (query.prepare(kIntegrityCheck) != SQLITE_OK)
        return false;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        if (std::string(row.get_text(0)) == kIntegrityOk)
            return true;
    }
    return false;
}

bool ModuleDBCore::CheckIntegrityLocked()
{
    ExclusiveLock guard(lock);
    return CheckIntegrity();
}

// dbUpgrade receives the result by reference and can turn it to false. A standard exception from
// opening or upgrading also becomes false, without closing the connection here.
bool ModuleDBCore::OpenAndUpgrade(const std::string& path)
{
    bool result = false;
    try {
        result = OpenByName(path);
        if (result && !dbUpgradeCheckdb(path))
            dbUpgrade(path, result);
    } catch (const std::exception&) {
        result = false;
    }
    return result;
}

// Returns the number of changed rows; 0 covers both a failure and a statement that matched
// nothing.
int ModuleDBCore::ExecWithInt(const std::string& sql, int value)
{
    SQlite3Command command(&connection);
    if (command.prepare(sql.c_str()) != SQLITE_OK)
        return 0;
    command.bind_int(1, value);
    return command.execute() == 0 ? command.changes : 0;
}

int ModuleDBCore::ExecWithInt2(const std::string& sql, int value1, int value2)
{
    SQlite3Command command(&connection);
    if (command.prepare(sql.c_str()) != SQLITE_OK)
        return 0;
    command.bind_int(1, value1);
    command.bind_int(2, value2);
    return command.execute() == 0 ? command.changes : 0;
}

// 0 is also the answer for no row or a failed prepare, so it cannot be told from a stored 0.
int ModuleDBCore::QueryIntByInt(const std::string& sql, int value)
{
    SQlite3Query query(&connection);
    if (query.prepare(sql.c_str()) != SQLITE_OK)
        return 0;
    query.bind_int(1, value);
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_int(0) : 0;
}

int ModuleDBCore::QueryIntByText(const std::string& sql, const std::string& value)
{
    SQlite3Query query(&connection);
    if (query.prepare(sql.c_str()) != SQLITE_OK)
        return 0;
    StorageSql::BindText(query, 1, value);
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_int(0) : 0;
}

std::string ModuleDBCore::QueryTextByInt64(const std::string& sql, int64_t value)
{
    SQlite3Query query(&connection);
    if (query.prepare(sql.c_str()) != SQLITE_OK)
        return std::string();
    query.bind_int64(1, value);
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? std::string(row.get_text(0)) : std::string();
}

std::string ModuleDBCore::TemplateDir() const
{
    return templateDir.empty() ? ProgramDir() : templateDir;
}

void ModuleDBCore::SetTemplateDir(const std::string& folder)
{
    templateDir = folder;
}

// An unknown folder gives an empty path; joining anyway would give a relative one, looked up in
// the working directory.
std::string ModuleDBCore::TemplatePath(const std::string& templateFile) const
{
    const std::string dir = TemplateDir();
    if (dir.empty())
        return std::string();
    OHelper::fs::path p(dir);
    p /= templateFile;
    return p.string();
}

std::string ModuleDBCore::ProgramDir()
{
    const std::string module = OHelper::GetModuleDir();
    return module.empty() ? std::string() : OHelper::GetParentPath(module);
}

void ModuleDBCore::RestrictToOwner(const std::string& path)
{
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

// A read-only descriptor is enough: fsync flushes the file's pages whichever descriptor wrote
// them.
bool ModuleDBCore::FlushFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

// Old companions go first, since SQLite could otherwise apply a leftover log or journal to the new
// copy.
bool ModuleDBCore::CopyOwnerOnly(const std::string& from, const std::string& to)
{
    if (!RemoveCompanions(to) || !OHelper::FileCopy(from, to))
        return false;
    RestrictToOwner(to);
    return true;
}

// The copy is built beside the target, so a failed copy leaves the old file in place and the
// rename swaps in a complete one. No connection may have the target open, as its companions are
// unlinked.
bool ModuleDBCore::ReplaceWithCopy(const std::string& from, const std::string& to)
{
    const std::string partial = to + ".part";
    if (!CopyOwnerOnly(from, partial))
        return false;
    if (RemoveCompanions(to) && std::rename(partial.c_str(), to.c_str()) == 0)
        return true;
    OHelper::RemoveFile(partial);
    return false;
}

std::string ModuleDBCore::MoveAside(const std::string& path, const std::string& stem,
                                    const std::string& extension)
{
    // A taken name gets a number before the extension: stem "a" with ".err" tries "a.err", then
    // "a-1.err", then "a-2.err".
    std::string aside = stem + extension;
    for (int n = 1; OHelper::fs::exists(OHelper::fs::path(aside)); ++n)
        aside = stem + "-" + std::to_string(n) + extension;
    if (!OHelper::fs::rename(OHelper::fs::path(path), OHelper::fs::path(aside)))
        return std::string();
    RestrictToOwner(aside);
    // Pages not yet written back into the file, or a transaction it was in the
    // middle of, go with it: left behind, they would be read into whatever file
    // is put in its place. An empty one holds nothing of it and is removed, as
    // is one that cannot be moved.
    for (const char* suffix : {"-wal", "-journal"}) {
        const OHelper::fs::path companion(path + suffix);
        if (!OHelper::fs::exists(companion) || OHelper::fs::file_size(companion, false) == 0)
            continue;
        if (OHelper::fs::rename(companion, OHelper::fs::path(aside + suffix)))
            RestrictToOwner(aside + suffix);
        else
            ModuleLogError(kLogger, "could not set %s%s aside; removed", path.c_str(), suffix);
    }
    // The empty result stops setAsideAndRestore from putting the backup beside a foreign log,
    // although the damaged file itself has already moved.
    if (!RemoveCompanions(path)) {
        ModuleLogError(kLogger, "a companion of %s stays beside it", path.c_str());
        return std::string();
    }
    return aside;
}

// A companion that does not exist counts as removed, and a failure on one does not keep the others
// from being tried.
bool ModuleDBCore::RemoveCompanions(const std::string& path)
{
    bool removed = true;
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const std::string companion = path + suffix;
        if (::unlink(companion.c_str()) != 0 && errno != ENOENT)
            removed = false;
    }
    return removed;
}
