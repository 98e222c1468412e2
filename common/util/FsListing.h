#pragma once

#include "common/util/FsPath.h"

#include <map>
#include <string>
#include <vector>

// Folder listings. Entries come in the system's order; sub-folders whose names
// start with "." are never descended into. Each returns false when the folder
// cannot be read.
namespace OHelper {
namespace fs {

// Every file of the folder; with recursive, those of its sub-folders too,
// depth first.
bool list_files(const path& folder, std::vector<path>& files, bool recursive);
bool list_files(const path& folder, std::vector<std::string>& files, bool recursive);
bool list_files(const path& folder, std::vector<std::wstring>& files, bool recursive);

// Every file of the tree, grouped by the folder that holds it; with
// createEntries, folders without files get an empty entry.
bool list_file_paths(const path& folder, std::map<path, std::vector<path>>& files, bool createEntries);
bool list_file_paths(const path& folder, std::map<std::string, std::vector<std::string>>& files,
                     bool createEntries);
bool list_file_paths(const path& folder, std::map<std::wstring, std::vector<std::wstring>>& files,
                     bool createEntries);

} // namespace fs
} // namespace OHelper
