#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Writes a zip archive with these entries (name as stored, content), in order;
// a name ending in "/" or "\" is a folder entry. False when writing fails.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

// Bytes that do not compress (the same for the same size).
std::string incompressible(size_t size);

// The archive with one byte of its last entry's stored data changed.
std::string damageLastEntry(std::string zip);

} // namespace ovtest
