#include "setup/platform/InstallTarget.h"

#include "setup/platform/SetupFiles.h"

#include <cerrno>
#include <cstdlib>
#include <sys/statvfs.h>
#include <unistd.h>

namespace setup {
namespace {

// Room kept free beside the package: folders, the record, the file system's own.
constexpr int64_t kRoomMargin = int64_t(1) << 20;

bool writeTestFile(const std::string& folder)
{
    std::string name = folder + ".orvan-write-test-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0)
        return false;
    const char block[4096] = {};
    bool ok = true;
    for (size_t done = 0; ok && done < sizeof block;) {
        const ssize_t n = ::write(fd, block + done, sizeof block - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    return ::unlink(name.c_str()) == 0 && ok;
}

} // namespace

TargetCheck CheckInstallTarget(const std::string& path, int64_t neededBytes)
{
    if (path.empty() || path[0] != '/')
        return TargetCheck::kNotAbsolute;
    if (path.find('"') != std::string::npos)
        return TargetCheck::kQuote;
    const std::string folder = path.back() == '/' ? path : path + "/";
    if (!MakeDirs(folder))
        return TargetCheck::kCannotCreate;
    if (!writeTestFile(folder))
        return TargetCheck::kNotWritable;
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        return TargetCheck::kNotWritable;
    const int64_t room = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    return room < neededBytes + kRoomMargin ? TargetCheck::kNoRoom : TargetCheck::kOk;
}

const char* TargetCheckText(TargetCheck check)
{
    switch (check) {
    case TargetCheck::kOk:
        return "ok";
    case TargetCheck::kNotAbsolute:
        return "not an absolute folder";
    case TargetCheck::kQuote:
        return "a quote in the folder's name";
    case TargetCheck::kCannotCreate:
        return "the folder cannot be created";
    case TargetCheck::kNotWritable:
        return "the folder cannot be written";
    case TargetCheck::kNoRoom:
        return "not enough room for the package";
    }
    return "unknown";
}

} // namespace setup
