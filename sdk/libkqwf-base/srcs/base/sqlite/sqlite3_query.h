#pragma once

#include "base/sqlite/sqlite3_row.h"
#include "base/sqlite/sqlite3_statement.h"

namespace kqwf {

// A statement that yields rows.
class SQlite3Query : public SQlite3BasicStatement {
public:
    explicit SQlite3Query(SQlite3Connection& connection);

    int prepare(const char* sql) override;
    void reset() override;

    // The next row, or an empty row after the last one or on failure.
    SQlite3Row next_row();
    // Counts all rows; the query starts again from its first row afterwards.
    uint64_t count_rows();

private:
    uint64_t m_counter = 0;
};

}  // namespace kqwf
