// The "ft" module's transfer database: which local file holds which content
// (fileinfo, by MD5) and which transaction moved which file (transinfo).
#include "sdk/core/database/sdk_database.h"
#include "sdk/ft/ft_shared.h"

#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"

namespace ov {
namespace {

// Both drops run ahead of the creates in create_tables(); IF EXISTS lets them succeed on a
// database that has no tables yet.
const char kDropFileinfo[] = "DROP TABLE IF EXISTS fileinfo";
const char kDropTransinfo[] = "DROP TABLE IF EXISTS transinfo";
// hashvalue is the primary key, so one content has at most one recorded file and the "replace
// into" of save_file() overwrites that row. SQLite does not enforce the lengths in CHAR(32) and
// CHAR(1024).
const char kCreateFileinfo[] =
    "CREATE TABLE[fileinfo](\t\t\t[hashvalue] CHAR(32) NOT NULL DEFAULT '',\t\t\t[filepath] CHAR(1024) NOT "
    "NULL DEFAULT '',\t\t\t[filesize] INT NOT NULL DEFAULT 0,\t\t\t[exptime] INT64 NOT NULL DEFAULT "
    "0,\t\t\t[filemtime] INT64 NOT NULL DEFAULT 0,\t\t\tCONSTRAINT[sqlite_autoindex_fileinfo_1] PRIMARY "
    "KEY([hashvalue])) WITHOUT ROWID;\t\t\t";
// transid is the key here, so several transactions may carry the same hashvalue, while saving a
// transaction again replaces its row.
const char kCreateTransinfo[] =
    "CREATE TABLE[transinfo](\t\t\t\t[transid] CHAR(32) NOT NULL DEFAULT '',\t\t\t\t[hashvalue] CHAR(32) NOT "
    "NULL DEFAULT '',\t\t\t\t[filesize] INT NOT NULL DEFAULT 0,\t\t\t\t[filepath] CHAR(1024) NOT NULL "
    "DEFAULT "
    "'',\t\t\t\t[uptime] INT64 NOT NULL DEFAULT 0,\t\t\t\t[dltime] INT64 NOT NULL DEFAULT "
    "0,\t\t\t\t[exptime] "
    "INT64 NOT NULL DEFAULT 0,\t\t\t\tCONSTRAINT[sqlite_autoindex_transinfo_1] PRIMARY "
    "KEY([transid])) WITHOUT ROWID;\t\t\t";
const char kPathByHash[] = "select filepath from fileinfo where hashvalue=:hashvalue";
const char kPathByTransid[] = "select filepath from transinfo where transid=:transid";
const char kMtimeByHash[] = "select filemtime from fileinfo where hashvalue=:hashvalue";
// The "?" parameters are bound by position, counted from 0 in this file; parameters with a colon
// are bound by name.
const char kDeleteByHash[] = "delete from fileinfo where hashvalue=?";
const char kDeleteByPath[] = "delete from fileinfo where filepath=?";
const char kDeleteTransinfo[] = "delete from transinfo where transid=:transid";
const char kSaveTransfer[] =
    "replace into transinfo (transid, hashvalue, filesize, filepath, uptime, dltime, "
    "exptime) \t\t\tvalues (?,?,?,?,?,?,?)";
const char kSaveFile[] =
    "replace into fileinfo (hashvalue, filepath, filesize, exptime, filemtime) values (?,?,?,?, ?)";
// A recorded expiry never moves back.
const char kRefreshExpiry[] = "update fileinfo set exptime=? where hashvalue=? and exptime<=?";

// The first row's text of a one-parameter look-up; "" without a row.
std::string text_of(kqwf::SQlite3Connection& db, const char* sql, const char* name, const std::string& value)
{
    // A closed database gives the same "" as a missing row, so callers need just one test.
    if (!db.is_open()) {
        return std::string();
    }
    kqwf::SQlite3Query query(db);
    query.prepare(sql);
    query.bind_text(name, value.c_str(), 0);
    kqwf::SQlite3Row row = query.next_row();
    // The text is copied into a string while the query still lives, because SQLite's own text
    // pointer does not outlast its statement.
    return row.is_valid() ? std::string(row.get_text(0, "")) : std::string();
}

// Runs a statement meant to change a row; when it fails or changes nothing,
// SQLite's code is stored and logged.
bool change_row(SdkDatabase& db, kqwf::SQlite3Command& command)
{
    // Success takes both return code 0 and a changed row: a delete that matches nothing executes
    // with 0, changes 0 rows and so returns false.
    if (command.execute() == 0 && command.changes() > 0) {
        return true;
    }
    db.check_error();
    return false;
}

} // namespace

// Starts the database over: records already in the two tables are dropped with them, not carried
// across.
void SdkDatabase::create_tables()
{
    // CREATE TABLE without IF NOT EXISTS fails on a table that exists, so the drops must stay
    // first in this list.
    for (const char* sql : {kDropFileinfo, kDropTransinfo, kCreateFileinfo, kCreateTransinfo}) {
        kqwf::SQlite3Command command(m_connection, sql);
        command.execute();
    }
}

std::string SdkDatabase::filepath_by_hash(const std::string& hash)
{
    return text_of(m_connection, kPathByHash, ":hashvalue", hash);
}

// Gives the path handed to save_transfer(). That can differ from the path save_transfer()
// returned, which may come from an older fileinfo row.
std::string SdkDatabase::filepath_by_transid(const std::string& transid)
{
    return text_of(m_connection, kPathByTransid, ":transid", transid);
}

// Returns 0 for a closed database and for an unknown hash, which is why save_file() refuses to
// treat 0 as a matching time.
int64_t SdkDatabase::filemtime_by_hash(const std::string& hash)
{
    if (!m_connection.is_open()) {
        return 0;
    }
    kqwf::SQlite3Query query(m_connection);
    query.prepare(kMtimeByHash);
    query.bind_text(":hashvalue", hash.c_str(), 0);
    kqwf::SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_int64(0) : 0;
}

// The key is unique, so at most one row goes; an unknown hash counts as a failure.
bool SdkDatabase::delete_by_hash(const std::string& hash)
{
    kqwf::SQlite3Command command(m_connection, kDeleteByHash);
    command.bind_text(0, hash.c_str(), 0);
    if (change_row(*this, command)) {
        return true;
    }
    ft::ft_log()->log(kqwf::log::LV_ERROR, "delete file from db failed. hashvalue=%s", hash.c_str());
    return false;
}

// filepath is not unique in fileinfo, so one call can delete the rows of several hashes.
bool SdkDatabase::delete_by_path(const char* path)
{
    kqwf::SQlite3Command command(m_connection, kDeleteByPath);
    // With a null path the parameter stays unbound, which SQLite reads as NULL; "filepath=NULL"
    // matches no row, so the call ends in the failure branch.
    if (path) {
        command.bind_text(0, path, 0);
    }
    if (change_row(*this, command)) {
        return true;
    }
    ft::ft_log()->log(kqwf::log::LV_ERROR, "delete file from db failed. filepath=%s", path ? path : "");
    return false;
}

// Touches transinfo alone: the fileinfo row for the same content stays.
bool SdkDatabase::delete_transinfo(const std::string& transid)
{
    kqwf::SQlite3Command command(m_connection, kDeleteTransinfo);
    command.bind_text(":transid", transid.c_str(), 0);
    if (change_row(*this, command)) {
        return true;
    }
    ft::ft_log()->log(kqwf::log::LV_INFO, "delete transinfo failed. transid=%s", transid.c_str());
    return false;
}

// Writes the transaction first, then lets save_file() choose the path the caller should use from
// now on. An empty result means that the database is closed or the transaction row was not
// written.
std::string SdkDatabase::save_transfer(const std::string& transid, const std::string& hash, uint64_t size,
                                       const std::string& path, int64_t uptime, int64_t dltime,
                                       int64_t exptime)
{
    if (!m_connection.is_open()) {
        return std::string();
    }
    kqwf::SQlite3Command command(m_connection, kSaveTransfer);
    command.bind_text(0, transid.c_str(), 0);
    command.bind_text(1, hash.c_str(), 0);
    command.bind_int64(2, static_cast<int64_t>(size));
    command.bind_text(3, path.c_str(), 0);
    command.bind_int64(4, uptime);
    command.bind_int64(5, dltime);
    command.bind_int64(6, exptime);
    return change_row(*this, command) ? save_file(hash, path, size, exptime) : std::string();
}

// Returns the file that stands for this content. Say hash H is recorded at /a with time 100: if /a
// still has time 100, saving /b under H returns /a and leaves /b unrecorded; if /a now has time
// 200, the row is replaced by /b with its own time.
std::string SdkDatabase::save_file(const std::string& hash, const std::string& path, uint64_t size,
                                   int64_t exptime)
{
    if (hash.empty()) {
        return path; // no digest, nothing to match other files by
    }
    const std::string recorded = filepath_by_hash(hash);
    // A recorded file changed since it was recorded no longer holds the content.
    const int64_t mtime =
        recorded.empty() ? 0 : kqwf::filesystem::last_write_time(kqwf::filesystem::path(recorded));
    // Without the test against 0, a hash with no row would compare 0 with 0 and return an empty
    // path as a match.
    if (mtime != 0 && mtime == filemtime_by_hash(hash)) {
        ft::ft_log()->log(kqwf::log::LV_INFO,
                      "DB::fileinfo have the file(hash:%s), so we just update the file expire time",
                      hash.c_str());
        refresh_expiry(hash, exptime);
        return recorded;
    }
    kqwf::SQlite3Command command(m_connection, kSaveFile);
    command.bind_text(0, hash.c_str(), 0);
    command.bind_text(1, path.c_str(), 0);
    command.bind_int64(2, static_cast<int64_t>(size));
    command.bind_int64(3, exptime);
    // This time is what a later save_file() call compares with to tell whether the file has
    // changed.
    command.bind_int64(4, kqwf::filesystem::last_write_time(kqwf::filesystem::path(path)));
    // The result is not used: path is returned whether or not the row was written.
    change_row(*this, command);
    return path;
}

// exptime is bound twice, as the new value and as the limit. With 500 stored, 400 changes nothing,
// 600 is written, and 500 rewrites the same value but still counts as a change.
void SdkDatabase::refresh_expiry(const std::string& hash, int64_t exptime)
{
    kqwf::SQlite3Command command(m_connection, kRefreshExpiry);
    command.bind_int64(0, exptime);
    command.bind_text(1, hash.c_str(), 0);
    command.bind_int64(2, exptime);
    // Zero changes is an ordinary outcome here, so it is logged as information and does not go
    // through change_row().
    if (command.execute() != 0 || command.changes() == 0) {
        ft::ft_log()->log(kqwf::log::LV_INFO,
                      "update file exptime failed(ignore this), maybe new exptime <= old exptime");
    }
}

} // namespace ov
