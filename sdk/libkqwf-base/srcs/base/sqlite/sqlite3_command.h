#pragma once

#include "base/sqlite/sqlite3_statement.h"

namespace kqwf {

// A statement that returns no rows (INSERT, UPDATE, DELETE, schema).
class SQlite3Command : public SQlite3BasicStatement {
public:
    explicit SQlite3Command(SQlite3Connection& connection);
    SQlite3Command(SQlite3Connection& connection, const char* sql);

    int prepare(const char* sql) override;
    // Steps once: 0 when done, 100 when a row came back, -1 on failure.
    int execute();

    int32_t changes() const { return m_changes; }
    int32_t total_changes() const { return m_totalChanges; }
    int64_t last_insert_rowid() const { return m_lastInsertRowid; }

private:
    int32_t m_changes = 0;
    int32_t m_totalChanges = 0;
    int64_t m_lastInsertRowid = 0;
};

}  // namespace kqwf
