/*
 * Runs a statement to its end in one step and copies the connection's change counters into the
 * object. Preparing goes through the base class, which reports its own failure before the override
 * adds another.
 */
#include "core/base/SQlite3Command.h"

#include "core/base/SQlite3Connection.h"
#include "core/base/SQlite3Report_p.h"

#include <sqlite3.h>

SQlite3Command::SQlite3Command(SQlite3Connection* connection) : SQlite3Statement(connection) {}

SQlite3Command::SQlite3Command(SQlite3Connection* connection, const char* sql)
    : SQlite3Statement(connection, sql)
{}

int SQlite3Command::prepare(const char* sql)
{
    const int rc = SQlite3Statement::prepare(sql);
    if (rc != SQLITE_OK)
        SQlite3ReportFailure(connection(), rc, 247, "SQlite3Command::prepare", sql ? sql : "", "prepare(%s)");
    return rc;
}

int SQlite3Command::execute()
{
    const int rc = step();
    if (rc == SQLITE_DONE) {
        // These counters belong to the connection, so they are read straight after the step. After
        // SQL other than INSERT, UPDATE or DELETE, changes keeps the previous count.
        sqlite3* db = connection()->handle();
        changes = sqlite3_changes(db);
        total_changes = sqlite3_total_changes(db);
        last_insert_rowid = sqlite3_last_insert_rowid(db);
        return 0;
    }
    // The statement is left standing on that row, active until it is reset or finalized.
    if (rc == SQLITE_ROW) {
        SQlite3ReportFailure(connection(), rc, 263, "SQlite3Command::execute", nullptr,
                             ">>execute(SQLITE_ROW)");
        return SQLITE_ROW;
    }
    SQlite3ReportFailure(connection(), rc, 270, "SQlite3Command::execute", nullptr,
                         ">>execute(!=SQLITE_DONE)");
    return -1;
}
