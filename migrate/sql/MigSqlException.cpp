/*
 * Builds and owns the text of a database error. The message comes from sqlite3_mprintf, so each
 * object, copies included, holds its own buffer and releases it with sqlite3_free. If that
 * allocation fails the pointer is null, which errorMessage reads as empty.
 */
#include "migrate/sql/MigSqlException.h"

#include <sqlite3.h>

namespace {

// Indexed by the result code itself, so the order must follow SQLite's numbering from 0: code 5
// gives SQLITE_BUSY.
const char* const kPrimaryCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE",
};

} // namespace

MigSqlException::MigSqlException(int errorCode, const char* detail, bool freeDetail)
    : m_code(errorCode),
      m_message(sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(errorCode), errorCode, detail ? detail : ""))
{
    if (freeDetail && detail)
        sqlite3_free(const_cast<char*>(detail));
}

MigSqlException::MigSqlException(const MigSqlException& other)
    : m_code(other.m_code), m_message(sqlite3_mprintf("%s", other.errorMessage()))
{}

MigSqlException::~MigSqlException()
{
    sqlite3_free(m_message);
}

const char* MigSqlException::errorCodeAsString(int code)
{
    constexpr int count = sizeof(kPrimaryCodeNames) / sizeof(kPrimaryCodeNames[0]);
    // Codes 0 to 25 are in the table; 100 (SQLITE_ROW), for one, lies beyond it and is matched by
    // the switch.
    if (code >= 0 && code < count)
        return kPrimaryCodeNames[code];
    switch (code) {
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    case kWrapperError:
        return "MIGSQL_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}
