#pragma once

#include <string>

// The file-system side of the migration program (UTF-8 paths).
namespace MigFiles {

// The user's documents folder (Qt's writable location).
std::string documentsFolder();
// folder + separator + name
std::string join(const std::string& folder, const std::string& name);
// A name that starts with "." is hidden.
bool isHidden(const std::string& name);
// Moves from to to, never replacing an existing to, and flushes the move to
// disk before returning.
bool moveNoReplace(const std::string& from, const std::string& to);

} // namespace MigFiles
