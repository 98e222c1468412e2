/*
 * Computes a stamped name from a path and a time alone, without looking at the disk, so the caller
 * must test whether the name is free.
 */
#include "sdk/ft/file_transfer.h"

#include "base/filesystem/path.h"

#include <cstdio>
#include <ctime>

namespace ov {
namespace ft {

FileTransferEventHandler::~FileTransferEventHandler() = default;

std::string stamped_path(const std::string& target, uint64_t now_ms)
{
    const kqwf::filesystem::path path(target);
    // 1007 ms splits into second 1 and "007".
    const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
    std::tm local{};
    // localtime_r fills this local struct, so threads do not share a static buffer.
    localtime_r(&seconds, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S_", &local);
    char millis[8] = {};
    std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(now_ms % 1000));
    std::string name = path.stem().string() + stamp + millis;
    if (path.has_extension()) {
        name += path.extension().string();
    }
    const size_t slash = target.find_last_of('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + name;
}

} // namespace ft
} // namespace ov
