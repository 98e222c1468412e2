#include "base/sqlite/sqlite3_connection.h"

#include "base/log/logger.h"

#include <sqlite3.h>

namespace kqwf {

int init_sqlite()
{
    // Nothing reads SQLite's memory statistics; kept, they cost a process-wide
    // mutex on every allocation of every connection.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
}

SQlite3Connection::~SQlite3Connection()
{
    close();
}

int SQlite3Connection::open(const char* filename, int flags)
{
    close();
    if ((flags & SQLITE_OPEN_FULLMUTEX) == 0)
        flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(filename ? filename : "", &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    m_open = true;
    sqlite3_busy_timeout(m_db, 3000);
    return SQLITE_OK;
}

void SQlite3Connection::close()
{
    if (m_open || m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_open = false;
    }
}

int SQlite3Connection::errcode() const
{
    return m_open ? sqlite3_errcode(m_db) : 0;
}

const char* SQlite3Connection::errmsg() const
{
    return m_open ? sqlite3_errmsg(m_db) : "";
}

int SQlite3Connection::execute(const char* sql)
{
    const int rc = m_open ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    log_result(rc);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SQlite3Connection::log_result(int code) const
{
    if (code == SQLITE_OK || code == SQLITE_DONE)
        return;
    // A connection opened with its mutex may fail on another thread meanwhile,
    // which replaces the text: it is read under that mutex (none without it).
    sqlite3_mutex* mutex = m_open ? sqlite3_db_mutex(m_db) : nullptr;
    sqlite3_mutex_enter(mutex);
    log::get_logger("sqlite")->log(log::LV_DEBUG, " code=%d, errmsg=%s", code, errmsg());
    sqlite3_mutex_leave(mutex);
}

}  // namespace kqwf
