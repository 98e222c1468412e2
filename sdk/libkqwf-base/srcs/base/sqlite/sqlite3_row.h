#pragma once

#include <cstdint>

struct sqlite3_stmt;

namespace kqwf {

// One row handed out by a query; valid until the query steps or resets.
// Column indexes count from 0.
class SQlite3Row {
public:
    SQlite3Row() = default;
    SQlite3Row(sqlite3_stmt* stmt, uint64_t number);

    bool is_valid() const { return m_stmt != nullptr; }
    // The row's number within its query, from 0.
    uint64_t number() const { return m_number; }

    // The column's text; fallback (with a warning) for NULL.
    const char* get_text(int column, const char* fallback) const;
    // The column's text as a decimal 32-bit integer; 0 (with a warning) for NULL.
    int32_t get_int(int column) const;
    int64_t get_int64(int column) const;

private:
    bool is_null(int column) const;

    sqlite3_stmt* m_stmt = nullptr;
    uint64_t m_number = 0;
};

}  // namespace kqwf
