/*
 * Runs its tests in a fixed order and returns the first failure: the path's text, what already
 * stands there, creating the folder, a trial write, then free room. Folders it makes stay even
 * when a later test fails. The last two tests share one open descriptor, so both judge the same
 * folder.
 */
#include "setup/platform/InstallTarget.h"

#include "setup/platform/InvokingUser.h"
#include "setup/platform/NoFollowPath.h"
#include "setup/platform/SetupFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace setup {
namespace {

// Room kept free beside the package: folders, the record, the file system's own.
constexpr int64_t kRoomMargin = int64_t(1) << 20;

bool writeTestFile(int folder)
{
    const std::string name = ".orvan-write-test-" + std::to_string(std::random_device()());
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    // The fsync brings out errors that a file system reports only when it really stores the data.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // The unlink stands first in the condition so that the file is removed even after a failed
    // write.
    return ::unlinkat(folder, name.c_str(), 0) == 0 && ok;
}

} // namespace

TargetCheck CheckInstallTarget(const std::string& path, int64_t neededBytes)
{
    if (path.empty() || path[0] != '/')
        return TargetCheck::kNotAbsolute;
    if (path.find('"') != std::string::npos)
        return TargetCheck::kQuote;
    const std::string folder = path.back() == '/' ? path : path + "/";
    struct stat st {};
    // The trailing slash is cut off because lstat would follow a link named with one, and the link
    // test below would miss it.
    if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return TargetCheck::kLink;
        if (S_ISDIR(st.st_mode) && ::geteuid() == 0 && st.st_uid != 0 && st.st_uid != InvokingUserId())
            return TargetCheck::kOwner;
    }
    if (!MakeDirs(folder))
        return TargetCheck::kCannotCreate;
    const UniqueFd fd = OpenFolderNoFollow(folder);
    if (!fd.Valid() || !writeTestFile(fd.Get()))
        return TargetCheck::kNotWritable;
    struct statvfs fs {};
    if (::fstatvfs(fd.Get(), &fs) != 0)
        return TargetCheck::kNotWritable;
    // Blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 bytes are 4096000
    // bytes, which with the margin of 1048576 is enough for at most 3047424 needed bytes.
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
    case TargetCheck::kLink:
        return "the folder is a link";
    case TargetCheck::kOwner:
        return "the folder belongs to another user";
    case TargetCheck::kNotWritable:
        return "the folder cannot be written";
    case TargetCheck::kNoRoom:
        return "not enough room for the package";
    }
    return "unknown";
}

} // namespace setup
