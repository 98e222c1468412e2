#pragma once

#include <string>

class MigSqlDB;

// Schema questions answered by exact name. Throw MigSqlException.
namespace MigSchema {

bool hasTable(MigSqlDB& db, const std::string& table);
// By the table's column list (PRAGMA table_info), not by searching its text.
bool hasColumn(MigSqlDB& db, const std::string& table, const std::string& column);
// Runs alterSql when the table exists without the column; true when it ran.
bool addMissingColumn(MigSqlDB& db, const std::string& table, const std::string& column,
                      const char* alterSql);
// The data-format version stamped in the DataFormat table (its first row; 0
// when it has none). False, with version 0, when there is no such table.
bool readDataFormat(MigSqlDB& db, int& version);

} // namespace MigSchema
