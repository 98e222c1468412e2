#pragma once

#include "sdk/liteapp/liteapp_settings.h"

#include <cstdint>
#include <string>

namespace ov {
namespace liteapp {

// Unpacks a zip package into a folder. Entry names use "/" or "\"; a name
// that is absolute, has a drive or a ".." part fails the unpacking, so
// nothing is written outside the folder. The entry count, each entry's and
// all entries' unpacked bytes are capped (as written, whatever the archive
// claims). Entries unpacked before a failure stay: the caller unpacks into a
// folder of its own.
class PackageUnpacker {
public:
    PackageUnpacker(std::string archive, std::string folder, const PackageLimits& limits);

    // False when the archive cannot be read, holds no entry or more than the
    // cap, an entry is damaged or unsafe, a cap is passed, or a target cannot
    // be made.
    bool unpack();

    // The entry name as a path below the folder ("/" separators, no leading
    // "./"); false for a name that would leave it.
    static bool relative_path(const std::string& name, std::string& relative);

private:
    bool next_entry(void* zip, uint64_t done, uint64_t counted, bool& more);
    bool scan(void* zip, uint64_t counted, uint64_t& entries);
    bool unpack_entry(void* zip, const std::string& name);
    bool write_file(void* zip, const std::string& target);

    std::string m_archive;
    std::string m_folder;
    PackageLimits m_limits;
    int64_t m_written = 0;
};

} // namespace liteapp
} // namespace ov
