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
// Writes a new file in place of whatever path was (a file or a link, which is
// replaced, not followed): the bytes go to "<path>.new", created exclusively
// with mode, then renamed. False when any step fails; nothing is left behind.
bool ReplaceFile(const std::string& path, const void* data, size_t size, unsigned mode);

} // namespace setup
