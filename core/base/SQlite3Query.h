#pragma once

#include "core/base/SQlite3Row.h"
#include "core/base/SQlite3Statement.h"

#include <cstdint>

// A statement read row by row.
class SQlite3Query : public SQlite3Statement {
public:
    explicit SQlite3Query(SQlite3Connection* connection);
    SQlite3Query(SQlite3Connection* connection, const char* sql);

    using SQlite3Statement::prepare;
    // Zeroes the row counter; reports a failure a second time.
    int prepare(const char* sql) override;
    // Zeroes the row counter, then resets.
    int reset() override;
    // Zeroes the row counter; reports a failure a second time.
    int prepare_cached(const char* sql);

    // The next row, or an empty row after the last one or on an error.
    SQlite3Row next_row();
    int column_count() const;
    const char* column_name(int i) const;
    // Counts all rows and leaves the query before its first row.
    int64_t count_rows();

private:
    int64_t m_rowCounter = 0;
};
