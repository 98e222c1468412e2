/*
 * Steps a statement row by row and hands out numbered views of it. The numbering restarts at 0
 * whenever the statement is prepared or reset.
 */
#include "base/sqlite/sqlite3_query.h"

#include <sqlite3.h>

namespace kqwf {

SQlite3Query::SQlite3Query(SQlite3Connection& connection)
    : SQlite3BasicStatement(connection)
{
}

int SQlite3Query::prepare(const char* sql)
{
    m_counter = 0;
    const int rc = SQlite3BasicStatement::prepare(sql);
    log_result(rc);
    return rc;
}

void SQlite3Query::reset()
{
    m_counter = 0;
    SQlite3BasicStatement::reset();
}

SQlite3Row SQlite3Query::next_row()
{
    if (step() != SQLITE_ROW)
        return SQlite3Row();
    return SQlite3Row(m_stmt, m_counter++);
}

uint64_t SQlite3Query::count_rows()
{
    reset();
    uint64_t count = 0;
    // A failure ends the loop just as the last row does, leaving the rows counted so far.
    while (step() == SQLITE_ROW)
        ++count;
    reset();
    return count;
}

}  // namespace kqwf
