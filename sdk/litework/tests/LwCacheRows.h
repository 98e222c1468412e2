#pragma once

#include "base/sqlite/sqlite3_connection.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace lwtest {

// Reads a cache file through a connection of its own, as the core reads it:
// each row's first `columns` columns joined by '|', NULL as "NULL".
inline std::vector<std::string> cacheRows(const std::string& path, const std::string& sql, int columns)
{
    kqwf::SQlite3Connection reader;
    EXPECT_EQ(reader.open(path.c_str(), SQLITE_OPEN_READONLY), 0) << path;
    kqwf::SQlite3Query query(reader);
    query.prepare(sql.c_str());
    std::vector<std::string> result;
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        std::string line;
        for (int i = 0; i < columns; ++i) {
            line += (i ? "|" : "") + std::string(row.get_text(i, "NULL"));
        }
        result.push_back(line);
    }
    return result;
}

} // namespace lwtest
