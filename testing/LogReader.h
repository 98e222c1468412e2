#pragma once

#include <string>
#include <vector>

namespace ovtest {

// Reads a log file written with "\r\n" line ends into its lines.
std::vector<std::string> readLogLines(const std::string& path);

// True when some line contains every one of the given pieces.
bool logHasLine(const std::vector<std::string>& lines, const std::vector<std::string>& pieces);

}  // namespace ovtest
