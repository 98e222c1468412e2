/*
 * Holds one compiled SQLite statement and the steps shared by commands and queries: prepare, bind,
 * step, reset. Without a statement, binding and stepping report SQLITE_MISUSE instead of calling
 * SQLite. Results are logged through the connection, which must outlive this object.
 */
#include "base/sqlite/sqlite3_statement.h"

#include "base/log/logger.h"
#include "base/sqlite/sqlite3_connection.h"

#include <sqlite3.h>

namespace kqwf {

SQlite3BasicStatement::SQlite3BasicStatement(SQlite3Connection& connection)
    : m_connection(connection)
{
}

SQlite3BasicStatement::~SQlite3BasicStatement()
{
    finalize();
}

void SQlite3BasicStatement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

int SQlite3BasicStatement::prepare(const char* sql)
{
    // The old statement goes first, so a failed prepare leaves none behind that could be run by
    // mistake.
    finalize();
    if (!m_connection.is_open()) {
        log_result(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    // The length -1 reads sql up to its terminating zero. With no tail pointer asked for, text
    // after the first statement is ignored.
    const int rc = sqlite3_prepare_v2(m_connection.handle(), sql ? sql : "", -1, &m_stmt, nullptr);
    log_result(rc);
    return rc;
}

void SQlite3BasicStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

int SQlite3BasicStatement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

void SQlite3BasicStatement::log_result(int code) const
{
    m_connection.log_result(code);
}

bool SQlite3BasicStatement::check_bind(int code) const
{
    log_result(code);
    return code == SQLITE_OK;
}

bool SQlite3BasicStatement::bind_int(int index, int32_t value)
{
    // SQLite numbers parameters from 1, so index 0 here is its parameter 1.
    return check_bind(m_stmt ? sqlite3_bind_int(m_stmt, index + 1, value) : SQLITE_MISUSE);
}

bool SQlite3BasicStatement::bind_int64(int index, int64_t value)
{
    return check_bind(m_stmt ? sqlite3_bind_int64(m_stmt, index + 1, value) : SQLITE_MISUSE);
}

bool SQlite3BasicStatement::bind_text(int index, const char* text, int length)
{
    if (!m_stmt)
        return check_bind(SQLITE_MISUSE);
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's buffer may go
    // at once.
    return check_bind(sqlite3_bind_text(m_stmt, index + 1, text, length == 0 ? -1 : length,
                                        SQLITE_TRANSIENT));
}

int SQlite3BasicStatement::named_index(const char* name) const
{
    // The name includes its prefix, as in ":name". SQLite returns 0 for an unknown name, which
    // cannot clash with a real index.
    const int index = m_stmt && name ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
    if (index == 0) {
        log::get_logger("sqlite")->log(
            log::LV_ERROR, " get bind parameter index error, index should not be zero, name=%s",
            name ? name : "");
    }
    return index;
}

bool SQlite3BasicStatement::bind_text(const char* name, const char* text, int length)
{
    const int index = named_index(name);
    // Takes off the 1 that the indexed overload adds back: SQLite's index 2 is passed as 1 and
    // bound as 2.
    return index != 0 && bind_text(index - 1, text, length);
}

bool SQlite3BasicStatement::bind_int64(const char* name, int64_t value)
{
    const int index = named_index(name);
    return index != 0 && bind_int64(index - 1, value);
}

}  // namespace kqwf
