#pragma once

#include <string>

class MigSqlException;

// The migration program has no log file: its progress and error texts go to
// standard output, one after the other without line breaks.
namespace MigOutput {

// The texts one after the other ("%s%s...").
void print(const std::string& a, const std::string& b = std::string(), const std::string& c = std::string(),
           const std::string& d = std::string());
// "<label><error message> <where>": the line of a database error.
void printSqlError(const std::string& label, const MigSqlException& error, const std::string& where);

} // namespace MigOutput
