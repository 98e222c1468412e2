/*
 * Steps a prepared statement and hands out each row as a light view on the same sqlite3_stmt,
 * numbered by m_rowCounter. Preparing or resetting puts the counter back to 0, so the numbers
 * follow the current run.
 */
#include "core/base/SQlite3Query.h"

#include "core/base/SQlite3Report_p.h"

#include <sqlite3.h>

SQlite3Query::SQlite3Query(SQlite3Connection* connection) : SQlite3Statement(connection) {}

SQlite3Query::SQlite3Query(SQlite3Connection* connection, const char* sql) : SQlite3Statement(connection, sql)
{}

int SQlite3Query::prepare(const char* sql)
{
    m_rowCounter = 0;
    const int rc = SQlite3Statement::prepare(sql);
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(connection(), rc, 305, "SQlite3Query::prepare", sql ? sql : "", ">>prepare(%s)");
    return rc;
}

int SQlite3Query::prepare_cached(const char* sql)
{
    m_rowCounter = 0;
    const int rc = SQlite3Statement::prepare_cached(sql);
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(connection(), rc, 305, "SQlite3Query::prepare", sql ? sql : "", ">>prepare(%s)");
    return rc;
}

int SQlite3Query::reset()
{
    m_rowCounter = 0;
    return SQlite3Statement::reset();
}

SQlite3Row SQlite3Query::next_row()
{
    // A failed step ends the rows just as the last row does, and is not reported here.
    if (step() != SQLITE_ROW)
        return SQlite3Row();
    return SQlite3Row(handle(), m_rowCounter++);
}

int SQlite3Query::column_count() const
{
    return handle() ? sqlite3_column_count(handle()) : 0;
}

const char* SQlite3Query::column_name(int i) const
{
    return handle() ? sqlite3_column_name(handle(), i) : nullptr;
}

int64_t SQlite3Query::count_rows()
{
    // Drops a half-read run first, then runs the whole query; bindings survive both resets. An
    // error after three rows ends the loop with a count of 3.
    reset();
    int64_t count = 0;
    while (step() == SQLITE_ROW)
        ++count;
    reset();
    return count;
}
