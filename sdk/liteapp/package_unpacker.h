#pragma once

#include "sdk/liteapp/liteapp_settings.h"

#include <cstdint>
#include <string>

namespace ov {
namespace liteapp {

// Unpacks a zip package into a folder of its own, which starts empty. Entry
// names use "/" or "\"; a name that is absolute, has a drive or a ".." part
// fails the unpacking, so nothing is written outside the folder. The
// directory is read whole before anything is written: a name that leaves the
// folder, a path that is both a file and a folder (or a file twice), or a
// directory going on past its declared count refuses the package. Nothing
// made is ever removed or written over. The entry count, each entry's and
// all entries' unpacked bytes are capped (as written, whatever the archive
// claims). Entries unpacked before a failure stay: the caller removes the
// folder.
class PackageUnpacker {
public:
    PackageUnpacker(std::string archive, std::string folder, const PackageLimits& limits);

    // False when the archive cannot be read, holds no entry or more than the
    // cap, an entry is damaged or unsafe, the tree is not one, a cap is
    // passed, or a target cannot be made.
    bool unpack();

    // The entry name as a path below the folder ("/" separators, no leading
    // "./"); false for a name that would leave it.
    static bool relative_path(const std::string& name, std::string& relative);

private:
    bool next_entry(void* zip, uint64_t done, uint64_t counted, bool& more);
    bool scan(void* zip, uint64_t counted, uint64_t& entries);
    bool directory_ends_at(uint64_t offset) const;
    bool unpack_entry(void* zip, const std::string& name);
    bool write_file(void* zip, const std::string& target);

    std::string m_archive;
    std::string m_folder;
    PackageLimits m_limits;
    int64_t m_written = 0;
};

} // namespace liteapp
} // namespace ov
