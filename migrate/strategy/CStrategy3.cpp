/*
 * Adds columns to an account's tables, each through addMissingColumn on a connection that WorkOnDb
 * opens. The hook for messages alters room_user and then msg in 1002.db3; the hook for users backs
 * up its database before altering group_member in 1001.db3. A failure comes back from either hook
 * as false.
 */
#include "migrate/strategy/CStrategy3.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/strategy/MigOutput.h"

namespace {

const char* const kLabel = "AltTable ";
// SQLite accepts a new NOT NULL column only with a default that is not null, and rows already in
// the table then read that default.
const char* const kAddLatestRead = "ALTER TABLE room_user ADD COLUMN latest_read INT64 NOT NULL DEFAULT 0;";
const char* const kAddLatestReadOthers =
    "ALTER TABLE room_user ADD COLUMN latest_read_others INT64 NOT NULL DEFAULT 0;";
const char* const kAddMsgVersion = "ALTER TABLE msg ADD COLUMN version INT NOT NULL DEFAULT 249;";
const char* const kAddLocation = "ALTER TABLE group_member ADD COLUMN location INT NOT NULL DEFAULT 0;";

} // namespace

bool CStrategy3::MsgDbWork(const std::string& accountFolder)
{
    return AltTable(accountFolder);
}

bool CStrategy3::UserDbWork(const std::string& accountFolder)
{
    // The order matters: when the backup fails, the table is not touched.
    return BackupUserDb(accountFolder) && AltUserTable(accountFolder);
}

bool CStrategy3::AltTable(const std::string& accountFolder)
{
    // msg gets its own connection and is tried only after the work on room_user succeeded.
    const bool done =
        WorkOnDb(accountFolder, "1002.db3", kLabel,
                 [](MigSqlDB& db) {
                     MigSchema::addMissingColumn(db, "room_user", "latest_read", kAddLatestRead);
                     MigSchema::addMissingColumn(db, "room_user", "latest_read_others", kAddLatestReadOthers);
                 }) &&
        WorkOnDb(accountFolder, "1002.db3", kLabel,
                 [](MigSqlDB& db) { MigSchema::addMissingColumn(db, "msg", "version", kAddMsgVersion); });
    if (done)
        MigOutput::print(
            "CStrategy3::AltTable() -- ALTER TABLE room_user ADD COLUMN latest_read INT64 NOT NULL "
            "DEFAULT 0 -- succeed");
    return done;
}

bool CStrategy3::AltUserTable(const std::string& accountFolder)
{
    return WorkOnDb(accountFolder, "1001.db3", kLabel, [](MigSqlDB& db) {
        MigSchema::addMissingColumn(db, "group_member", "location", kAddLocation);
    });
}
