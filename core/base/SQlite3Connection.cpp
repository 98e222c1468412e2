/*
 * Opens a database handle, keeps a cache of prepared statements keyed by their SQL text, and lends
 * out holds on the handle's mutex. The order for cached use is the one in execute_cached: take a
 * Hold, fetch the statement, step it, reset it, let the hold go. Closing finalizes the cache and
 * raises m_generation, by which earlier holds and borrowed statements learn that what they refer
 * to is gone.
 */
#include "core/base/SQlite3Connection.h"

#include "core/base/SQlite3Report_p.h"

#include <sqlite3.h>

#include <string_view>

namespace {

constexpr int kBusyTimeoutMs = 3000;

} // namespace

SQlite3Connection::SQlite3Connection(const std::string& path, ISQlite3ErrorHandler* handler)
    : m_handler(handler)
{
    const int rc = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(this, rc, 446, "SQlite3Connection::SQlite3Connection", nullptr, ">>open");
}

SQlite3Connection::SQlite3Connection(ISQlite3ErrorHandler* handler) : m_handler(handler) {}

SQlite3Connection::~SQlite3Connection()
{
    close();
}

int SQlite3Connection::open(const std::string& path, int flags, const char* vfs)
{
    // The old database is closed even when the new one then fails to open.
    close();
    // Serialized per connection, whatever the process-wide threading mode is.
    flags = (flags & ~SQLITE_OPEN_NOMUTEX) | SQLITE_OPEN_FULLMUTEX;
    // After a failure SQLite usually still hands back a handle. It stays in m_db for close to
    // free, while m_open stays false.
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, vfs);
    if (rc == SQLITE_OK) {
        m_open = true;
        busy_timeout(kBusyTimeoutMs);
    }
    return rc;
}

void SQlite3Connection::close()
{
    if (m_db) {
        // Waits for another thread's hold; ends this thread's own.
        sqlite3_mutex* mutex = sqlite3_db_mutex(m_db);
        sqlite3_mutex_enter(mutex);
        for (const auto& cached : m_statements)
            sqlite3_finalize(cached.second);
        m_statements.clear();
        ++m_generation;
        // The mutex is recursive. With two holds open on this thread, held is 2 and the loop
        // leaves three times, the third for the enter above. All must be left before the handle is
        // closed.
        const int held = m_holds;
        m_holds = 0;
        for (int i = 0; i <= held; ++i)
            sqlite3_mutex_leave(mutex);
    }
    // With close_v2, statements that callers still own keep the handle alive inside SQLite until
    // they are finalized.
    if (m_open || m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open = false;
}

sqlite3_stmt* SQlite3Connection::cached_statement(const char* sql, int& rc)
{
    rc = SQLITE_MISUSE;
    if (!m_db || !sql)
        return nullptr;
    // The transparent std::less<> allows a lookup by string_view, without building a std::string.
    const auto cached = m_statements.find(std::string_view(sql));
    if (cached != m_statements.end()) {
        rc = SQLITE_OK;
        return cached->second;
    }
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    // Empty or comment-only SQL gives SQLITE_OK with no statement: nothing is cached, and the
    // caller gets nullptr with that code.
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

SQlite3Connection::Hold::Hold(SQlite3Connection& connection) : m_connection(connection)
{
    if (!connection.m_db)
        return;
    m_mutex = sqlite3_db_mutex(connection.m_db);
    sqlite3_mutex_enter(m_mutex);
    m_generation = connection.m_generation;
    ++connection.m_holds;
}

SQlite3Connection::Hold::~Hold()
{
    // A close while held has let go already.
    if (!m_mutex || m_connection.m_generation != m_generation)
        return;
    // Counted down before the leave, while the mutex still guards m_holds.
    --m_connection.m_holds;
    sqlite3_mutex_leave(m_mutex);
}

int SQlite3Connection::execute(const char* sql)
{
    const int rc = m_db ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(this, rc, 499, "SQlite3Connection::execute", sql ? sql : "", ">>execute(%s)");
    return rc;
}

int SQlite3Connection::execute_cached(const char* sql)
{
    // Held from the fetch past the reset, so no other thread can step the shared statement in
    // between.
    const Hold hold(*this);
    int rc = SQLITE_MISUSE;
    if (sqlite3_stmt* statement = cached_statement(sql, rc)) {
        rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(this, rc, 499, "SQlite3Connection::execute", sql ? sql : "", ">>execute(%s)");
    return rc;
}

void SQlite3Connection::busy_timeout(int ms)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

int SQlite3Connection::error_code() const
{
    return m_open ? sqlite3_errcode(m_db) : 0;
}

std::string SQlite3Connection::error_message() const
{
    if (!m_open)
        return "";
    // A failure on another thread replaces the text: it is copied under the mutex.
    sqlite3_mutex* mutex = sqlite3_db_mutex(m_db);
    sqlite3_mutex_enter(mutex);
    std::string text = sqlite3_errmsg(m_db);
    sqlite3_mutex_leave(mutex);
    return text;
}
