/*
 * Wraps one sqlite3_stmt that is either owned, from prepare, or borrowed from the connection's
 * cache, from prepare_cached. m_hold tells the two apart: finalize destroys an owned statement,
 * but resets and clears a borrowed one and leaves it in the cache. Both ways of preparing finalize
 * first, so one object can be prepared repeatedly. Binds report their failures, while step only
 * returns its code.
 */
#include "core/base/SQlite3Statement.h"

#include "core/base/SQlite3Connection.h"
#include "core/base/SQlite3Report_p.h"

#include <sqlite3.h>

namespace {

// Using a statement that failed to prepare is an error of the caller's SQL, not
// SQLite's misuse code, which error handlers take for a damaged database.
constexpr int kNoStatement = SQLITE_ERROR;

} // namespace

SQlite3Statement::SQlite3Statement(SQlite3Connection* connection, const char* sql) : m_connection(connection)
{
    if (!sql)
        return;
    // Non-virtual on purpose: overrides take no part during construction.
    const int rc = prepareStatement(sql);
    if (rc != SQLITE_OK)
        check_bind_error(rc);
}

SQlite3Statement::SQlite3Statement(SQlite3Connection* connection) : m_connection(connection) {}

SQlite3Statement::~SQlite3Statement()
{
    finalize();
}

int SQlite3Statement::prepare(const char* sql)
{
    return prepareStatement(sql);
}

int SQlite3Statement::prepare(const std::string& sql)
{
    // Dispatches virtually, so a std::string also reaches a derived class's override.
    return prepare(sql.c_str());
}

int SQlite3Statement::prepareStatement(const char* sql)
{
    finalize();
    sqlite3* db = m_connection ? m_connection->handle() : nullptr;
    int rc = SQLITE_MISUSE;
    // Empty SQL prepares to SQLITE_OK with a null statement; binds and steps then give
    // kNoStatement.
    if (db && sql)
        rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        finalize();
        SQlite3ReportFailure(m_connection, rc, 99, "SQlite3Statement::prepare", sql ? sql : "",
                             ">>prepare_v2(%s)");
    }
    return rc;
}

int SQlite3Statement::reset()
{
    // Repeats the code of a failed last step, so a non-zero result does not mean that the reset
    // failed. A null statement gives SQLITE_OK.
    return sqlite3_reset(m_statement);
}

int SQlite3Statement::prepare_cached(const char* sql)
{
    finalize();
    if (!m_connection) {
        SQlite3ReportFailure(m_connection, SQLITE_MISUSE, 99, "SQlite3Statement::prepare", sql ? sql : "",
                             ">>prepare_v2(%s)");
        return SQLITE_MISUSE;
    }
    // Taken before the cache is touched and kept after this call returns: other threads' calls on
    // the connection wait until finalize.
    m_hold.emplace(*m_connection);
    int rc = SQLITE_MISUSE;
    // Two objects on one thread with the same SQL get the same statement, so finalize the first
    // before preparing the second.
    m_statement = m_connection->cached_statement(sql, rc);
    m_generation = m_connection->generation();
    if (rc != SQLITE_OK) {
        // Lets the hold go before the error handler runs.
        finalize();
        SQlite3ReportFailure(m_connection, rc, 99, "SQlite3Statement::prepare", sql ? sql : "",
                             ">>prepare_v2(%s)");
    }
    return rc;
}

void SQlite3Statement::finalize()
{
    if (!m_hold) {
        if (m_statement)
            sqlite3_finalize(m_statement);
    } else if (m_statement && m_connection->generation() == m_generation) {
        // Kept for the next use; a close has finalized it already.
        sqlite3_reset(m_statement);
        // Otherwise the next user of the cached statement would inherit values it did not bind.
        sqlite3_clear_bindings(m_statement);
    }
    m_statement = nullptr;
    // Last, since the reset and clearing above need the mutex.
    m_hold.reset();
}

void SQlite3Statement::clear_bindings()
{
    if (m_statement)
        sqlite3_clear_bindings(m_statement);
}

bool SQlite3Statement::bind_bool(int i, bool value)
{
    return bind_int(i, value ? 1 : 0);
}

bool SQlite3Statement::bind_int(int i, int32_t value)
{
    return check_bind_error(m_statement ? sqlite3_bind_int(m_statement, i, value) : kNoStatement);
}

bool SQlite3Statement::bind_uint(int i, uint32_t value)
{
    // 4294967295 is stored as -1. In SQL, values from 2147483648 up therefore compare and sort as
    // negative numbers.
    return bind_int(i, static_cast<int32_t>(value));
}

bool SQlite3Statement::bind_int64(int i, int64_t value)
{
    return check_bind_error(m_statement ? sqlite3_bind_int64(m_statement, i, value) : kNoStatement);
}

bool SQlite3Statement::bind_uint64(int i, uint64_t value)
{
    return bind_int64(i, static_cast<int64_t>(value));
}

bool SQlite3Statement::bind_double(int i, double value)
{
    return check_bind_error(m_statement ? sqlite3_bind_double(m_statement, i, value) : kNoStatement);
}

bool SQlite3Statement::bind_float(int i, float value)
{
    return bind_double(i, static_cast<double>(value));
}

bool SQlite3Statement::bind_text(int i, const char* text, int length)
{
    // SQLite takes -1 as "up to the terminating zero", so text passed with length 0 must be
    // terminated. A null pointer binds NULL.
    const int n = length == 0 ? -1 : length;
    return check_bind_error(m_statement ? sqlite3_bind_text(m_statement, i, text, n, SQLITE_TRANSIENT)
                                        : kNoStatement);
}

bool SQlite3Statement::bind_blob(int i, const void* bytes, int length)
{
    return check_bind_error(m_statement ? sqlite3_bind_blob(m_statement, i, bytes, length, SQLITE_TRANSIENT)
                                        : kNoStatement);
}

bool SQlite3Statement::bind_null(int i)
{
    return check_bind_error(m_statement ? sqlite3_bind_null(m_statement, i) : kNoStatement);
}

int SQlite3Statement::step()
{
    return m_statement ? sqlite3_step(m_statement) : kNoStatement;
}

bool SQlite3Statement::check_bind_error(int code)
{
    if (code == SQLITE_OK)
        return true;
    SQlite3ReportFailure(m_connection, code, 198, "SQlite3Statement::check_bind_error", nullptr, ">>bind");
    return false;
}

int SQlite3Statement::bind_parameter_index(sqlite3_stmt* statement, const char* name)
{
    // SQLite counts from 1 and gives 0 for an unknown name, so the first parameter returns 0 and
    // an unknown name -1. Add 1 before passing the result to a bind.
    return sqlite3_bind_parameter_index(statement, name) - 1;
}
