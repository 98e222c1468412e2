#pragma once

#include <string>

namespace setup {

// The running program's file.
bool GetModulePath(std::string& path);
// The running program's folder, ending with "/".
bool GetModuleFolder(std::string& folder);
// The whole file; false when it cannot be read.
bool ReadFileText(const std::string& path, std::string& text);
// Creates every folder of path up to its last "/": "a/b/file.txt" makes a and
// a/b, not file.txt; "a/b/" makes both. True when the last of them exists.
bool MakeDirs(const std::string& path);

} // namespace setup
