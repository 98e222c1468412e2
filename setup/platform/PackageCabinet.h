#pragma once

#include <map>
#include <string>

namespace setup {

class MsiDatabase;

// The files of a package's cabinets, by their name in the cabinet. A cabinet
// named "#<stream>" in the Media table is read from the package itself, any
// other from the package's folder (a plain file name only). False when a
// cabinet is missing, damaged, or its files exceed maxBytes together.
bool ReadPackageCabinets(const MsiDatabase& db, const std::string& packageFolder,
                         std::map<std::string, std::string>& files, size_t maxBytes);

} // namespace setup
