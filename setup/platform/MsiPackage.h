#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup {

class MsiDatabase;

// Queries over an install package's tables (the package is opened read-only).

// One row of the File table with its place in the install folder.
struct PackageFile {
    std::string key;  // the File column, the file's name in the cabinet
    std::string path; // relative to the install folder ("config/app.cfg")
    int64_t size = 0; // 0 when the row has none
    int sequence = 0;
};

// The "ProductCode" property (the name in any letter case); false without one.
bool ReadPackageProductCode(const std::string& package, std::string& productCode);
// Every installed file's path relative to the install folder ("config/app.cfg"),
// in File table order. False for a package without files or at the first row
// that cannot be resolved (the rows listed so far stay).
bool ListPackageFiles(const std::string& package, std::vector<std::string>& files);
// Sum of the File table's FileSize column, rows without a size skipped; 0 when
// the package cannot be read.
int64_t SumPackageFileSizes(const std::string& package);
// The File table's rows as ListPackageFiles resolves them; false as it fails.
bool ListPackageFileEntries(const MsiDatabase& db, std::vector<PackageFile>& files);

// The folder of a component relative to TARGETDIR, each level followed by "/"
// ("" for TARGETDIR itself), put in front of folder.
bool ResolveComponentDir(const MsiDatabase& db, const std::string& component, std::string& folder);
bool ResolveDirPath(const MsiDatabase& db, const std::string& directory, std::string& folder);

} // namespace setup
