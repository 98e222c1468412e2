/*
 * Reads an install package's tables for its product code, its files and where they go. A File row
 * names a component, the component names a directory, and the directory's parents are walked up to
 * TARGETDIR, each level putting its name in front of the path built so far. Functions given a
 * package path open the database for that one call, while those given a MsiDatabase work on the
 * caller's open one. Names that would lead out of the install folder make the listing fail.
 */
#include "setup/platform/MsiPackage.h"

#include "common/util/OHelperString.h"
#include "setup/platform/MsiQuery_p.h"

#include <algorithm>
#include <cctype>

namespace setup {
namespace {

// Field lengths the package tables allow (in characters, without the end).
constexpr size_t kGuidLength = 38;
constexpr size_t kKeyLength = 127;
constexpr size_t kNameLength = 259;
// A resolved chain of folders deeper than this is a loop in the Directory table.
constexpr int kMaxDepth = 64;

bool isTargetDir(const std::string& key)
{
    return OHelper::ToLower(key) == "targetdir";
}

// The long name of a "short|long" name; a name without "|" is its own long name.
std::string longName(const std::string& name)
{
    const size_t bar = name.find('|');
    return bar == std::string::npos ? name : name.substr(bar + 1);
}

} // namespace

bool ReadPackageProductCode(const std::string& package, std::string& productCode)
{
    if (package.empty())
        return false;
    MsiDatabase db(package);
    MsiQuery query(db, "SELECT * FROM `Property`");
    for (MsiRow row = query.fetch(); row.valid(); row = query.fetch()) {
        std::string name;
        // A name over 38 bytes fails getString and is passed over like any other; the one looked
        // for has 11.
        if (!row.getString(1, name, kGuidLength) || OHelper::ToLower(name) != "productcode")
            continue;
        std::string value;
        // A null or overlong value ends the search, and productCode stays as the caller had it.
        if (!row.getString(2, value, kGuidLength))
            return false;
        productCode = value;
        return true;
    }
    return false;
}

// Walks from the folder up to TARGETDIR. A row "CONF|config" whose parent has the name "." and
// lies directly in TARGETDIR gives "config/": the first step adds the level, the second adds
// nothing. The TARGETDIR row itself is not read, so its name does not appear in the path.
bool ResolveDirPath(const MsiDatabase& db, const std::string& directory, std::string& folder)
{
    std::string key = directory;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        MsiQuery query(db, "SELECT * FROM `Directory` WHERE `Directory` = ?", key);
        MsiRow row = query.fetch();
        std::string parent;
        std::string defaultDir;
        if (!row.valid() || !row.getString(3, defaultDir, kNameLength))
            return false;
        // The result is not checked because a null parent is legal: it leaves parent empty, which
        // ends the walk below.
        row.getString(2, parent, kKeyLength);
        // "target:source" names the folder as installed first.
        const std::string target = longName(defaultDir.substr(0, defaultDir.find(':')));
        // A "/" or ".." here could place files outside the install folder. "." stands for the
        // parent itself and adds no level.
        if (target.empty() || target.find('/') != std::string::npos || target == "..")
            return false;
        if (target != ".")
            folder = target + "/" + folder;
        // A chain that ends at another root has no place below TARGETDIR and fails.
        if (parent.empty() || isTargetDir(parent))
            return isTargetDir(parent);
        key = parent;
    }
    return false;
}

bool ResolveComponentDir(const MsiDatabase& db, const std::string& component, std::string& folder)
{
    MsiQuery query(db, "SELECT * FROM `Component` WHERE `Component` = ?", component);
    MsiRow row = query.fetch();
    std::string directory;
    if (!row.valid() || !row.getString(3, directory, kKeyLength))
        return false;
    // TARGETDIR adds no level, so folder stays as it is and no Directory row is needed.
    if (isTargetDir(directory))
        return true;
    return ResolveDirPath(db, directory, folder);
}

bool ListPackageFileEntries(const MsiDatabase& db, std::vector<PackageFile>& files)
{
    MsiQuery query(db, "SELECT * FROM `File`");
    files.clear();
    if (!query.ok())
        return false;
    for (MsiRow row = query.fetch(); row.valid(); row = query.fetch()) {
        PackageFile file;
        std::string component;
        std::string fileName;
        // ResolveComponentDir fills file.path with the folder, ending in "/" or empty, so the name
        // can simply be appended further down.
        if (!row.getString(1, file.key, kKeyLength) || !row.getString(2, component, kKeyLength) ||
            !ResolveComponentDir(db, component, file.path) || !row.getString(3, fileName, kNameLength))
            return false;
        const std::string name = longName(fileName);
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            return false;
        file.path += name;
        file.size = row.isNull(4) ? 0 : row.getInt(4);
        file.sequence = row.getInt(8);
        files.push_back(std::move(file));
    }
    return !files.empty();
}

bool ListPackageFiles(const std::string& package, std::vector<std::string>& files)
{
    files.clear();
    if (package.empty())
        return false;
    MsiDatabase db(package);
    std::vector<PackageFile> entries;
    const bool ok = ListPackageFileEntries(db, entries);
    for (const PackageFile& entry : entries)
        files.push_back(entry.path);
    return ok;
}

int64_t SumPackageFileSizes(const std::string& package)
{
    MsiDatabase db(package);
    MsiQuery query(db, "SELECT * FROM `File`");
    int64_t total = 0;
    // A database that did not open gives an invalid first row, which leaves the sum at 0.
    for (MsiRow row = query.fetch(); row.valid(); row = query.fetch()) {
        if (!row.isNull(4))
            total += row.getInt(4);
    }
    return total;
}

} // namespace setup
