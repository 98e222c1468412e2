#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Writes a zip archive with these entries (name as stored, content), in order;
// a name ending in "/" or "\" is a folder entry. False when writing fails.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace ovtest
