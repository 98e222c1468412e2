/*
 * Holds the SQL text that the cache class formats, prepares and binds. Works and replies have a
 * table each for status and times, their contents are rows of the attributes table, and settings
 * are name and value pairs. kTables and kCreates drive the layout of a file; the other statements
 * take values by position, so a reordered question mark needs the matching bind call moved as
 * well.
 */
#pragma once

// The statements of the cache database lw.db3, in one place.
namespace ov {
namespace litework {
namespace sql {

// Formatted with each table name, dropped in this order before the tables are made anew.
constexpr const char kDropTable[] = "DROP TABLE IF EXISTS %s";
// Has to name every table that kCreates makes: their CREATE TABLE statements fail if the table
// still exists. SQLite drops a table's indexes along with it.
constexpr const char* const kTables[] = {"work", "reply", "attributes", "setting"};

constexpr const char kCreateWork[] =
    "CREATE TABLE[work](\t\t\t[workid] INT64 NOT NULL PRIMARY KEY,\t\t\t[type] int NOT NULL DEFAULT 0,"
    "\t\t\t[status] int NOT NULL DEFAULT 0,\t\t\t[ctime] INT64 NOT NULL DEFAULT 0,"
    "\t\t\t[mtime] INT64 NOT NULL DEFAULT 0)\t\t\t";
// replyid alone is the key, so saving a reply id again under another workid replaces the earlier
// row.
constexpr const char kCreateReply[] =
    "CREATE TABLE[reply](\t\t\t[workid] INT64 NOT NULL DEFAULT 0,\t\t\t[replyid] INT64 NOT NULL PRIMARY KEY,"
    "\t\t\t[status] int NOT NULL DEFAULT 0,\t\t\t[ctime] INT64 NOT NULL DEFAULT 0,"
    "\t\t\t[mtime] INT64 NOT NULL DEFAULT 0)\t\t\t";
constexpr const char kCreateAttributes[] =
    "CREATE TABLE[attributes](\t\t\t[cateid] INT64 NOT NULL DEFAULT 0,\t\t\t[attrid] int NOT NULL DEFAULT 0,"
    "\t\t\t[masterid] INT64 NOT NULL DEFAULT 0,\t\t\t[slaveid] INT64 NOT NULL DEFAULT 0,"
    "\t\t\t[value] INT64 NOT NULL DEFAULT 0,\t\t\t[strval] text NOT NULL DEFAULT '',"
    "\t\t\t[ctime] INT64 NOT NULL DEFAULT 0,\t\t\t[mtime] INT64 NOT NULL DEFAULT 0)\t\t\t";
// This index is what makes "replace into attributes" replace; without it each save would add a
// row. Keys (5, 103, 5, 1) and (5, 103, 5, 2) stand side by side, and saving the first again
// overwrites only the first.
constexpr const char kCreateAttributesKey[] =
    "CREATE UNIQUE INDEX [unique_key] ON [attributes] ([cateid], [attrid], [masterid], [slaveid])";
// SQLite does not enforce the lengths 32 and 256.
constexpr const char kCreateSetting[] = "CREATE TABLE setting(\t\t\tname VARCHAR(32), \t\t\tval VARCHAR(256) DEFAULT '')";
constexpr const char kCreateSettingKey[] = "CREATE UNIQUE INDEX IF NOT EXISTS settings_name ON setting(name)";
// Run in this order: an index can only be created after its table.
constexpr const char* const kCreates[] = {kCreateWork,          kCreateReply,   kCreateAttributes,
                                          kCreateAttributesKey, kCreateSetting, kCreateSettingKey};

constexpr const char kInitTimeKey[] = "db_init_time";

constexpr const char kWorkType[] = "select `type` from work where workid=?";
constexpr const char kSaveWork[] = "replace into work (workid, type, status, ctime, mtime) values(?, ?, ?, ?, ?)";
constexpr const char kSaveReply[] =
    "replace into reply (workid, replyid, status, ctime, mtime) values(?, ?, ?, ?, ?)";
constexpr const char kSaveAttribute[] = "replace into attributes (cateid, attrid, masterid, slaveid, value, "
                                        "strval, ctime, mtime ) \t\t\t\t\tvalues (?,?,?,?,?,?,?,?)";
constexpr const char kRemoveWork[] = "update work set status=?, mtime=? where workid=?";
constexpr const char kRemoveReply[] = "update reply set status=-1,mtime=? where workid=? and replyid=?";
constexpr const char kTouchWork[] = "update work set mtime=? where workid=?";
constexpr const char kTouchReply[] = "update reply set mtime=? where workid=? and replyid=?";
// Names all four columns of the unique index, so at most one row changes.
constexpr const char kUpdateStrval[] =
    "update attributes set strval=?, mtime=? where cateid=? and attrid=? and masterid=? and slaveid=?";
// The test on value skips rows already withdrawn, which keep their earlier mtime.
constexpr const char kRemoveAttachments[] = "update attributes set value=-1, mtime=? where cateid=? and masterid=? "
                                            "and attrid=103 and value>=0";
// Followed by one "?" per member id, comma-separated, and ")".
constexpr const char kRemoveMembers[] =
    "update attributes set value=-1, mtime=? where cateid=? and masterid=? and attrid=104 and slaveid in(";

// The demo work item a pull drops: its row and every attribute of its category.
constexpr const char kDeleteWork[] = "delete from work where workid=?";
constexpr const char kDeleteWorkAttributes[] = "delete from attributes where cateid=?";

} // namespace sql
} // namespace litework
} // namespace ov
