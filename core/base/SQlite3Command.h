#pragma once

#include "core/base/SQlite3Statement.h"

#include <cstdint>

// A statement executed for its effect, not for rows.
class SQlite3Command : public SQlite3Statement {
public:
    explicit SQlite3Command(SQlite3Connection* connection);
    SQlite3Command(SQlite3Connection* connection, const char* sql);

    using SQlite3Statement::prepare;
    // Reports a failure a second time under the command's own tag.
    int prepare(const char* sql) override;
    // 0 when done (counters updated), 100 when the SQL produced a row, -1 on failure.
    int execute();

    // Set by the last successful execute.
    int32_t changes = 0;
    int32_t total_changes = 0;
    int64_t last_insert_rowid = 0;
};
