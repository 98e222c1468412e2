#pragma once

#include <cstdint>
#include <string>

struct sqlite3_stmt;

// The current row of a query; column indexes count from 0. Valid until the
// query steps again.
class SQlite3Row {
public:
    SQlite3Row() = default;
    SQlite3Row(sqlite3_stmt* statement, int64_t index) : m_statement(statement), m_index(index) {}

    bool is_valid() const { return m_statement != nullptr; }
    // Number of the row within its query, from 0.
    int64_t index() const { return m_index; }

    int column_type(int i) const;
    int column_bytes(int i) const;
    // The column as text; the default when it is NULL.
    const char* get_text(int i, const char* defaultText = "") const;
    std::string get_text_or(int i, const std::string& defaultText) const;
    bool get_bool(int i) const;
    // Text parsed strictly: optional '-' then decimal digits only, else 0;
    // the unsigned forms read back what bind_uint / bind_uint64 stored.
    int32_t get_int(int i) const;
    uint32_t get_uint(int i) const;
    uint64_t get_uint64(int i) const;
    int64_t get_int64(int i) const;
    double get_double(int i) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    int64_t m_index = 0;
};
