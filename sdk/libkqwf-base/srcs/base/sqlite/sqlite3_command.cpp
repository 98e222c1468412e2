/*
 * Compiles a statement, takes its parameters through the base class and steps it once. After a
 * finished run the connection's counters are copied into the object, so they stay readable when
 * later statements change them.
 */
#include "base/sqlite/sqlite3_command.h"

#include "base/sqlite/sqlite3_connection.h"

#include <sqlite3.h>

namespace kqwf {

SQlite3Command::SQlite3Command(SQlite3Connection& connection)
    : SQlite3BasicStatement(connection)
{
}

SQlite3Command::SQlite3Command(SQlite3Connection& connection, const char* sql)
    : SQlite3BasicStatement(connection)
{
    // The result is dropped here; after a failed compile no statement is held, and execute()
    // returns -1.
    SQlite3Command::prepare(sql);
}

int SQlite3Command::prepare(const char* sql)
{
    const int rc = SQlite3BasicStatement::prepare(sql);
    log_result(rc);
    return rc;
}

int SQlite3Command::execute()
{
    const int rc = step();
    if (rc == SQLITE_DONE) {
        sqlite3* db = m_connection.handle();
        // A failed run or a returned row skips these assignments, so earlier values stay.
        m_changes = sqlite3_changes(db);
        m_totalChanges = sqlite3_total_changes(db);
        m_lastInsertRowid = sqlite3_last_insert_rowid(db);
        return 0;
    }
    log_result(rc);  // a row is unexpected for a command, so it is logged too
    return rc == SQLITE_ROW ? SQLITE_ROW : -1;
}

}  // namespace kqwf
