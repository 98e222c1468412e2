#include "core/base/SQlite3Connection.h"

#include "core/base/SQlite3Report_p.h"

#include <sqlite3.h>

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

int SQlite3Connection::open(const std::string& path, int flags)
{
    close();
    // Serialized per connection, whatever the process-wide threading mode is.
    flags = (flags & ~SQLITE_OPEN_NOMUTEX) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc == SQLITE_OK) {
        m_open = true;
        busy_timeout(kBusyTimeoutMs);
    }
    return rc;
}

void SQlite3Connection::close()
{
    if (m_open || m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open = false;
}

int SQlite3Connection::execute(const char* sql)
{
    const int rc = m_db ? sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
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
    return m_open ? sqlite3_errmsg(m_db) : "";
}
