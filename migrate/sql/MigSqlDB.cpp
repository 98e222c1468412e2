/*
 * Wraps one SQLite connection and turns failures to open, compile or run SQL into MigSqlException,
 * while begin and commit hand back SQLite's code. Queries go through compile, and the prepared
 * handle then passes to a MigSqlQuery or MigSqlStatement. Those must let go of it before close,
 * since sqlite3_close refuses while statements remain.
 */
#include "migrate/sql/MigSqlDB.h"

#include "migrate/sql/MigSqlException.h"

#include <sqlite3.h>

MigSqlDB::MigSqlDB() = default;

MigSqlDB::~MigSqlDB()
{
    // An exception leaving a destructor would terminate the program.
    try {
        close();
    } catch (const MigSqlException&) {
    }
}

int MigSqlDB::open(const char* file)
{
    close();
    // A link at the file is never followed out of the data folder.
    const int rc = sqlite3_open_v2(
        file, &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can leave a handle even when opening fails. The message belongs to that handle,
        // so it is copied into the exception before the close.
        MigSqlException error(rc, sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw error;
    }
    return sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void MigSqlDB::close()
{
    if (!m_db)
        return;
    // On failure m_db is kept, because the connection is still open and close can be called again.
    if (sqlite3_close(m_db) != SQLITE_OK)
        throw MigSqlException(MigSqlException::kWrapperError, "Unable to close database");
    m_db = nullptr;
}

int MigSqlDB::execDML(const char* sql)
{
    checkDB();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    // sqlite3_exec allocated this text; true makes the exception free it.
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, error, true);
    return sqlite3_changes(m_db);
}

MigSqlQuery MigSqlDB::execQuery(const char* sql)
{
    checkDB();
    sqlite3_stmt* vm = compile(sql);
    // The first step runs here, so the query starts on its first row, or at eof when there is
    // none. Either way it owns the statement.
    const int rc = sqlite3_step(vm);
    if (rc == SQLITE_DONE)
        return MigSqlQuery(m_db, vm, true, true);
    if (rc == SQLITE_ROW)
        return MigSqlQuery(m_db, vm, false, true);
    // Finalizing releases the statement and returns the code of the failed step.
    const int code = sqlite3_finalize(vm);
    throw MigSqlException(code, sqlite3_errmsg(m_db));
}

MigSqlStatement MigSqlDB::compileStatement(const char* sql)
{
    checkDB();
    return MigSqlStatement(m_db, compile(sql));
}

int MigSqlDB::beginTransaction()
{
    checkDB();
    return sqlite3_exec(m_db, "begin transaction", nullptr, nullptr, nullptr);
}

int MigSqlDB::commitTransaction()
{
    checkDB();
    return sqlite3_exec(m_db, "commit transaction", nullptr, nullptr, nullptr);
}

void MigSqlDB::checkDB() const
{
    if (!m_db)
        throw MigSqlException(MigSqlException::kWrapperError, "Database not open");
}

sqlite3_stmt* MigSqlDB::compile(const char* sql)
{
    sqlite3_stmt* vm = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &vm, nullptr);
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, sqlite3_errmsg(m_db));
    return vm;
}
