/*
 * Reads typed values from the row its statement stands on, testing for a missing statement before
 * calling SQLite. The 32-bit and unsigned getters cast stored integers directly and parse other
 * values strictly as text; the remaining getters leave conversion to SQLite.
 */
#include "core/base/SQlite3Row.h"

#include "common/util/OHelperString.h"

#include <sqlite3.h>

int SQlite3Row::column_type(int i) const
{
    return m_statement ? sqlite3_column_type(m_statement, i) : SQLITE_NULL;
}

int SQlite3Row::column_bytes(int i) const
{
    return m_statement ? sqlite3_column_bytes(m_statement, i) : 0;
}

// The pointer belongs to SQLite and ends with the next step, reset or finalize, or when the column
// is converted to another type.
const char* SQlite3Row::get_text(int i, const char* defaultText) const
{
    const unsigned char* text = m_statement ? sqlite3_column_text(m_statement, i) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : defaultText;
}

std::string SQlite3Row::get_text_or(int i, const std::string& defaultText) const
{
    const unsigned char* text = m_statement ? sqlite3_column_text(m_statement, i) : nullptr;
    if (!text)
        return defaultText;
    // The byte count is asked after the text, so it counts that UTF-8 form, and zero bytes inside
    // the text are kept.
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_statement, i));
}

bool SQlite3Row::get_bool(int i) const
{
    return m_statement && sqlite3_column_int(m_statement, i) != 0;
}

int32_t SQlite3Row::get_int(int i) const
{
    // A stored -1 reads as 4294967295 and casts back to -1.
    return static_cast<int32_t>(get_uint(i));
}

// An integer value reads back as the strict parse of its decimal text would
// (both wrap the same way), without making that text.
uint32_t SQlite3Row::get_uint(int i) const
{
    // Keeps the low 32 bits: a stored 4294967301 reads as 5.
    if (m_statement && sqlite3_column_type(m_statement, i) == SQLITE_INTEGER)
        return static_cast<uint32_t>(sqlite3_column_int64(m_statement, i));
    return OHelper::StrictTextToUInt32(get_text(i, nullptr));
}

uint64_t SQlite3Row::get_uint64(int i) const
{
    // The type is asked before any conversion could change it. A stored -1 reads as
    // 18446744073709551615.
    if (m_statement && sqlite3_column_type(m_statement, i) == SQLITE_INTEGER)
        return static_cast<uint64_t>(sqlite3_column_int64(m_statement, i));
    return OHelper::StrictTextToUInt64(get_text(i, nullptr));
}

int64_t SQlite3Row::get_int64(int i) const
{
    return m_statement ? sqlite3_column_int64(m_statement, i) : 0;
}

double SQlite3Row::get_double(int i) const
{
    return m_statement ? sqlite3_column_double(m_statement, i) : 0.0;
}
