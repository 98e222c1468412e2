/*
 * Wraps one prepared SQLite statement through binding, running and finalising. Callers bind values
 * by position, then run it with execDML, which resets the statement for another run, or with
 * execQuery, which hands it still stepped to a MigSqlQuery. Failures surface as MigSqlException,
 * and a null database or statement is refused before SQLite is called.
 */
#include "migrate/sql/MigSqlStatement.h"

#include "migrate/sql/MigSqlException.h"

#include <sqlite3.h>

MigSqlStatement::MigSqlStatement(sqlite3* db, sqlite3_stmt* vm) : m_db(db), m_vm(vm) {}

MigSqlStatement::MigSqlStatement(MigSqlStatement&& other) noexcept : m_db(other.m_db), m_vm(other.m_vm)
{
    // The moved-from object's finalize() then returns early, so the statement is finalised once.
    other.m_vm = nullptr;
}

MigSqlStatement::~MigSqlStatement()
{
    // A destructor must not throw: an escaping exception would end the program. Call finalize()
    // directly to learn of an error.
    try {
        finalize();
    } catch (const MigSqlException&) {
    }
}

void MigSqlStatement::bind(int param, int value)
{
    checkVM();
    const int rc = sqlite3_bind_int(m_vm, param, value);
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, "Error binding int param");
}

void MigSqlStatement::bind(int param, const char* value)
{
    checkVM();
    const int rc = sqlite3_bind_text(m_vm, param, value, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, "Error binding string param");
}

int MigSqlStatement::execDML()
{
    checkDB();
    checkVM();
    if (sqlite3_step(m_vm) != SQLITE_DONE)
        resetAndThrow();
    const int changes = sqlite3_changes(m_db);
    const int rc = sqlite3_reset(m_vm);
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, sqlite3_errmsg(m_db));
    return changes;
}

MigSqlQuery MigSqlStatement::execQuery()
{
    checkDB();
    checkVM();
    // This step already fetches the first row, so the query starts on it, or at its end on
    // SQLITE_DONE.
    const int rc = sqlite3_step(m_vm);
    if (rc == SQLITE_DONE)
        return MigSqlQuery(m_db, m_vm, true, false);
    if (rc == SQLITE_ROW)
        return MigSqlQuery(m_db, m_vm, false, false);
    resetAndThrow();
}

void MigSqlStatement::finalize()
{
    if (!m_vm)
        return;
    const int rc = sqlite3_finalize(m_vm);
    // Cleared before the throw, so the destructor does not finalise the same statement again.
    m_vm = nullptr;
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, sqlite3_errmsg(m_db));
}

void MigSqlStatement::checkDB() const
{
    if (!m_db)
        throw MigSqlException(MigSqlException::kWrapperError, "Database not open");
}

void MigSqlStatement::checkVM() const
{
    if (!m_vm)
        throw MigSqlException(MigSqlException::kWrapperError, "Null Virtual Machine pointer");
}

void MigSqlStatement::resetAndThrow()
{
    // sqlite3_reset returns the error code of the failed step and readies the statement for reuse.
    const int rc = sqlite3_reset(m_vm);
    throw MigSqlException(rc, sqlite3_errmsg(m_db));
}
