#pragma once

#include <string>

namespace ov {
namespace liteapp {

// Unpacks a zip package into a folder. Entry names use "/" or "\"; a name
// that is absolute, has a drive or a ".." part fails the unpacking, so
// nothing is written outside the folder. Entries unpacked before a failure
// stay.
class PackageUnpacker {
public:
    PackageUnpacker(std::string archive, std::string folder);

    // False when the archive cannot be read, holds no entry, an entry is
    // damaged or unsafe, or a target cannot be made.
    bool unpack();

    // The entry name as a path below the folder ("/" separators, no leading
    // "./"); false for a name that would leave it.
    static bool relative_path(const std::string& name, std::string& relative);

private:
    bool unpack_entry(void* zip, const std::string& name);
    bool write_file(void* zip, const std::string& target);

    std::string m_archive;
    std::string m_folder;
};

} // namespace liteapp
} // namespace ov
