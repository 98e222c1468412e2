#pragma once

#include <map>
#include <string>

namespace ovtest {

// Everything below folder by relative path: a file's mode and bytes
// ("<mode>:<bytes>"), a folder's mode (under "<path>/"), a link's target.
// Two equal snapshots mean a byte-identical folder.
std::map<std::string, std::string> folderSnapshot(const std::string& folder);

} // namespace ovtest
