#pragma once

#include "core/base/CoreExport.h"
#include "core/base/ISQlite3ErrorHandler.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/base/SQlite3Connection.h"
#include "core/db/ModuleDBLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <vector>

// What every local database object shares: one connection, one reader/writer
// lock, the remembered file, error handling with set-aside and restore of the
// ".latestbackup" copy, integrity check, backup, one-parameter queries and the
// steps of the template schema check and upgrade. Members take no lock except
// the *Locked ones; subclasses lock around their own operations. A damaged file
// is set aside and restored only under the exclusive lock: met by a reader, it
// is done once the calls inside have ended.
class ORVANCORE_API ModuleDBCore : public ISQlite3ErrorHandler {
public:
    using ColumnMap = std::map<std::string, std::string>;
    using TableColumns = std::map<std::string, std::vector<std::string>>;
    // Table name -> the names of its columns.
    using Schema = std::map<std::string, std::set<std::string>>;
    using ExclusiveLock = std::unique_lock<ModuleDBLock>;
    using SharedLock = std::shared_lock<ModuleDBLock>;

    ModuleDBCore();
    ~ModuleDBCore() override;
    ModuleDBCore(const ModuleDBCore&) = delete;
    ModuleDBCore& operator=(const ModuleDBCore&) = delete;

    // The wrapper's error callback: warnings are logged; corruption (codes 11
    // and 26) sets the file aside, restores the backup (at once under the
    // exclusive lock, else once the calls inside have ended) and throws
    // ModuleDBFatalError.
    void OnError(int code, sqlite3* db, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    void OnSQLiteError(int code, sqlite3* db, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // The file matches its template; the default accepts every file.
    virtual bool dbUpgradeCheckdb(const std::string& path);
    // Brings the file up to its template; opened tells whether the connection
    // is open on it afterwards. The default does nothing.
    virtual void dbUpgrade(const std::string& path, bool& opened);
    // Run after every successful open of the connection, whichever call opened
    // it (a restore's reopen too); false when the connection cannot serve the
    // store, which then closes it and fails the open. The default does nothing.
    virtual bool Opened();

    // While off, a fatal error only closes the connection and throws: the caller
    // (the data model's open) sets the damaged file aside and restores it itself,
    // so it happens once. On by default.
    void SetRestoreOnFatal(bool restore) { restoreOnFatal = restore; }

    bool OpenByName(const std::string& path);
    bool ReopenDB();
    bool OpenDB();
    void CloseDB();
    // CloseDB under the exclusive lock: a running operation ends first. The
    // file it closed; empty when the connection was not open.
    std::string CloseDBLocked();
    bool IsOpen() const { return connection.is_open(); }
    const std::string& FileName() const { return fileName; }
    // Moves with every row this object's connection changes and with every
    // reopen: a value read while it stays the same is still what is stored.
    std::pair<uint64_t, int64_t> WriteMark();

    // Always 0; errors reach OnError.
    int ExecuteSQL(const std::string& sql);
    bool HasDBError() const;
    int CheckDBError();

    // True on a closed connection.
    bool CheckIntegrity();
    bool CheckIntegrityLocked();
    // Copies an open file to its ".latestbackup" copy when it changed since the
    // last copy: SQLite's online backup into a ".part" file, whose integrity
    // check must pass before it is renamed over the copy. A failed check of a
    // file that fails it too sets the file aside and restores the copy.
    // BackupDB runs under the caller's lock; BackupDBLocked takes the lock
    // shared for each small step only and stops early once keepGoing is false.
    void BackupDB();
    void BackupDBLocked(const std::function<bool()>& keepGoing = {});
    // Opens, then checks against the template and upgrades; false when the
    // file cannot be opened or a fatal error was raised.
    bool OpenAndUpgrade(const std::string& path);

    // Rows changed, 0 on failure.
    int ExecWithInt(const std::string& sql, int value);
    int ExecWithInt2(const std::string& sql, int value1, int value2);
    // First column of the first row; 0 / "" without a row.
    int QueryIntByInt(const std::string& sql, int value);
    int QueryIntByText(const std::string& sql, const std::string& value);
    std::string QueryTextByInt64(const std::string& sql, int64_t value);

    // The steps of the upgrade's copy; each opens the files it reads on this
    // object's connection.
    std::vector<std::string> GetTableNames(const std::string& path);
    ColumnMap GetTableColumns(const std::string& path, const std::string& table);
    // The version in the file's DataFormat table; 0 without the table or a
    // row, or when the file cannot be read.
    static int DataFormatOf(const std::string& path);
    void GetCommonTables(const std::string& source, const std::string& target,
                         std::vector<std::string>& tables);
    void GetCommonColumns(const std::string& source, const std::string& target,
                          const std::vector<std::string>& tables, TableColumns& columns);
    void CopyTableData(const std::string& source, const std::string& target,
                       const std::vector<std::string>& tables, const TableColumns& columns);
    void CopyDBData(const std::string& source, const std::string& target);

    // Folder of the installed templates; the program folder unless set.
    std::string TemplateDir() const;
    void SetTemplateDir(const std::string& folder);
    // TemplateDir() / fileName
    std::string TemplatePath(const std::string& templateFile) const;

    // The file at path has the template's tables and every template column,
    // or it holds tables in a data format older than the template's while
    // keepOlderFormat is set (left for the migration program, never rebuilt
    // here). The check is logged to "dbCheckLog.txt" beside the file
    // with the titles given; the connection ends open on the file. No template: true.
    bool MatchesTemplate(const std::string& path, const std::string& templateFile,
                         const std::string& startTitle, const std::string& endTitle);

    // The program folder: the parent of the running executable.
    static std::string ProgramDir();
    // Makes a database or copy readable and writable by its owner only.
    static void RestrictToOwner(const std::string& path);
    // Flushes a file (or a folder's entries) to disk; false when it failed.
    static bool FlushFile(const std::string& path);
    // Copies a file, replacing the target and its companions, and restricts
    // the copy to its owner.
    static bool CopyOwnerOnly(const std::string& from, const std::string& to);
    // Replaces the target with a complete owner-only copy, or leaves it as it
    // was: the copy is made beside it and renamed over it, the target's
    // companions removed just before.
    static bool ReplaceWithCopy(const std::string& from, const std::string& to);
    // Removes the "-wal", "-journal" and "-shm" files beside a database path,
    // which SQLite would otherwise read into a file copied there. False when
    // one of them stays.
    static bool RemoveCompanions(const std::string& path);
    // Renames the file at path to stem + extension, or to stem-1 + extension
    // and so on when that name is taken, owner-only, with its "-wal" and
    // "-journal" files (removed when they cannot be moved) and without its
    // "-shm". The new name; empty when the file could not be moved or a
    // companion of it stays at the old path.
    static std::string MoveAside(const std::string& path, const std::string& stem,
                                 const std::string& extension);

    // Logger of every storage log line.
    static constexpr const char* kLogger = "core-sqlite";
    // Appended to a database's file name for its last backup copy.
    static constexpr const char* kBackupSuffix = ".latestbackup";

protected:
    // The file layer of every later open (SQLite's name); the default one when null.
    void SetVfs(const char* name) { vfs = name; }
    // An account database of an older data format waits for the migration
    // program, which carries what a rebuild would drop. On by default.
    bool keepOlderFormat = true;
    // The file holds tables in a data format older than the template's.
    bool olderFormatThan(const std::string& path, const std::string& templatePath);

    SQlite3Connection connection;
    ModuleDBLock lock;
    int lastErrorCode = 0;
    std::string fileName;

private:
    struct ErrorMessage;
    class BackupRun;
    void handleError(int code, sqlite3* db, const ErrorMessage& error);
    // Logs, restores, reports and throws ModuleDBFatalError.
    [[noreturn]] void fatalError(int code, const char* message, int length);
    void restoreUnderLock(int code);
    void restoreRequested();
    void setAsideAndRestore(int code);
    // The file at path has the template's tables, no other, and each with
    // every template column; read on the connection open on it.
    bool matchesSchema(const std::string& path, const Schema& templateSchema);
    void backup(bool stepwise, const std::function<bool()>& keepGoing);
    // Runs the online backup to its end; SQLite's code, SQLITE_DONE when the
    // copy is complete (mark: the change mark of what it holds).
    int copy(BackupRun& run, bool stepwise, const std::function<bool()>& keepGoing,
             std::pair<uint64_t, uint64_t>& mark);
    // Sets the file aside and restores the backup when it fails its check.
    void confirmDamage(bool stepwise, uint64_t generation);
    // The connection's generation and data version, which every change moves.
    std::pair<uint64_t, uint64_t> changeMark();

    std::string templateDir;
    const char* vfs = nullptr;
    bool inFatalError = false;
    std::atomic<bool> restoreOnFatal{true};
    // A restore asked for by a reader: the code and the connection's generation.
    std::atomic<int> requestedCode{0};
    std::atomic<uint64_t> requestedGeneration{0};
    // The change mark of the file at its last backup; by the backing-up thread.
    std::mutex backupMutex;
    std::pair<uint64_t, uint64_t> backedUp{~0ull, ~0ull};
};
