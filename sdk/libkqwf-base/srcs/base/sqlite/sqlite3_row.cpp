/*
 * Reads columns straight from the statement's current row, without copying. A row object without a
 * statement stands for no row, and its columns read as NULL.
 */
#include "base/sqlite/sqlite3_row.h"

#include "base/log/logger.h"
#include "base/number/number_convert.h"

#include <sqlite3.h>

namespace kqwf {
namespace {

void warnNull(const char* fallback)
{
    log::get_logger("sqlite")->log(log::LV_WARN, "value is null, set string to default \"%s\"", fallback);
}

}  // namespace

SQlite3Row::SQlite3Row(sqlite3_stmt* stmt, uint64_t number)
    : m_stmt(stmt)
    , m_number(number)
{
}

bool SQlite3Row::is_null(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

const char* SQlite3Row::get_text(int column, const char* fallback) const
{
    // The type is tested first, because sqlite3_column_text may convert the value, after which
    // sqlite3_column_type is undefined.
    const unsigned char* text = is_null(column) ? nullptr : sqlite3_column_text(m_stmt, column);
    if (!text) {
        warnNull(fallback ? fallback : "");
        return fallback;
    }
    return reinterpret_cast<const char*>(text);
}

int32_t SQlite3Row::get_int(int column) const
{
    // An integer column is converted to text by SQLite and parsed back, so 77 and '77' read alike.
    const unsigned char* text = is_null(column) ? nullptr : sqlite3_column_text(m_stmt, column);
    if (!text) {
        warnNull("");
        return 0;
    }
    return string_to_int(reinterpret_cast<const char*>(text));
}

int64_t SQlite3Row::get_int64(int column) const
{
    // SQLite itself turns NULL into 0 here, so no warning is logged.
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

}  // namespace kqwf
