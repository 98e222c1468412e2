/*
 * Keeps named settings in a SQLite file and looks up its tables. The owner sets a path, calls
 * open, and then uses the other methods, which share the one connection held by the object. A
 * failed open is recorded through check_error; the setting and table methods leave last_error as
 * it was, so a caller who wants their result code calls check_error next.
 */
#include "sdk/core/database/sdk_database.h"

#include "base/log/logger.h"
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"

#include <sqlite3.h>

namespace ov {
namespace {

const char kGetSetting[] = "SELECT val from setting WHERE name=?";
const char kSetSetting[] = "REPLACE INTO setting(name,val) VALUES(?,?)";
const char kTableExists[] = "select count(*) from sqlite_master where type=? and name=?";

} // namespace

SdkDatabase::~SdkDatabase()
{
    if (m_connection.is_open()) {
        m_connection.close();
    }
}

// The caller owns the new object and must delete it; no file is touched until open.
SdkDatabase* SdkDatabase::create()
{
    return new SdkDatabase();
}

bool SdkDatabase::open(bool shared)
{
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("sqlite");
    log->log(kqwf::log::LV_INFO, "try to open db='%s' ", m_path.c_str());
    if (m_connection.is_open()) {
        return true;
    }
    // Without shared, no threading flag is passed and SQLite falls back to its configured default
    // mode.
    m_connection.open(m_path.c_str(),
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (shared ? SQLITE_OPEN_FULLMUTEX : 0));
    if (!m_connection.is_open()) {
        log->log(kqwf::log::LV_INFO, "open db failed,  dbname='%s' ", m_path.c_str());
        check_error();
        return false;
    }
    return true;
}

int SdkDatabase::check_error()
{
    // The handle also tells why an open failed, while the connection counts as closed.
    sqlite3* handle = m_connection.handle();
    // A missing handle counts as code 0, so sqlite3_errmsg below is not reached with a null
    // handle.
    const int code = handle ? sqlite3_errcode(handle) : 0;
    m_lastError = code;
    if (code != SQLITE_OK && code != SQLITE_DONE) {
        kqwf::log::get_logger("sqlite")->log(kqwf::log::LV_ERROR,
                                             "check db error, db.code=%d,sdk.code=%d,msg=%s", code, code,
                                             sqlite3_errmsg(handle));
    }
    return code;
}

bool SdkDatabase::get_setting(const std::string& name, std::string& value)
{
    kqwf::SQlite3Query query(m_connection);
    query.prepare(kGetSetting);
    // Index 0 is the first "?" here, whereas SQLite's own bind calls count from 1.
    query.bind_text(0, name.c_str(), static_cast<int>(name.size()));
    const kqwf::SQlite3Row row = query.next_row();
    if (!row.is_valid()) {
        return false;
    }
    value = row.get_text(0, "");
    return true;
}

// REPLACE first removes a row that clashes on a unique key, so it overwrites an old value only
// where the table declares name unique.
void SdkDatabase::set_setting(const std::string& name, const std::string& value)
{
    kqwf::SQlite3Command command(m_connection, kSetSetting);
    command.bind_text(0, name.c_str(), static_cast<int>(name.size()));
    command.bind_text(1, value.c_str(), static_cast<int>(value.size()));
    command.execute();
}

void SdkDatabase::set_setting(const std::string& name, int64_t value)
{
    kqwf::SQlite3Command command(m_connection, kSetSetting);
    command.bind_text(0, name.c_str(), static_cast<int>(name.size()));
    command.bind_int64(1, value);
    command.execute();
}

bool SdkDatabase::table_exists(const std::string& type, const std::string& name)
{
    kqwf::SQlite3Query query(m_connection);
    query.prepare(kTableExists);
    query.bind_text(0, type.c_str(), static_cast<int>(type.size()));
    query.bind_text(1, name.c_str(), static_cast<int>(name.size()));
    const kqwf::SQlite3Row row = query.next_row();
    // count(*) yields a row even when nothing matches, so an invalid row means that the query
    // itself failed.
    return row.is_valid() && row.get_int64(0) > 0;
}

} // namespace ov
