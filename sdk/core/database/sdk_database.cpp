#include "sdk/core/database/sdk_database.h"

#include "base/log/logger.h"

#include <sqlite3.h>

namespace ov {

SdkDatabase::~SdkDatabase()
{
    if (m_connection.is_open()) {
        m_connection.close();
    }
}

SdkDatabase* SdkDatabase::create()
{
    return new SdkDatabase();
}

bool SdkDatabase::open()
{
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("sqlite");
    log->log(kqwf::log::LV_INFO, "try to open db='%s' ", m_path.c_str());
    if (m_connection.is_open()) {
        return true;
    }
    m_connection.open(m_path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
    const int code = handle ? sqlite3_errcode(handle) : 0;
    m_lastError = code;
    if (code != SQLITE_OK && code != SQLITE_DONE) {
        kqwf::log::get_logger("sqlite")->log(kqwf::log::LV_ERROR,
                                             "check db error, db.code=%d,sdk.code=%d,msg=%s", code, code,
                                             sqlite3_errmsg(handle));
    }
    return code;
}

} // namespace ov
