#pragma once

#include <map>
#include <string>

namespace ovtest {

// A folder's contents below it, "/"-separated: each file with its bytes and
// mode, each folder (ending with "/") with nothing; links not followed.
std::map<std::string, std::string> folderSnapshot(const std::string& folder);

// Bytes that do not compress (the same for the same size).
std::string incompressible(size_t size);

} // namespace ovtest
