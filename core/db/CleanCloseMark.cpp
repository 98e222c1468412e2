/*
 * Records a file's size and modification time in a small mark beside it, and later tells whether
 * the file is still in that state. Write makes the mark after flushing the file; Take uses it up,
 * so one mark vouches for one opening at most.
 */
#include "core/db/CleanCloseMark.h"

#include "common/util/OHelperFile.h"
#include "core/db/ModuleDBCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "<size> <modified seconds> <nanoseconds>\n"; empty when it is no regular file.
std::string fileState(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    return std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + " " +
           std::to_string(info.st_mtim.tv_nsec) + "\n";
}

std::string readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buffer[128];
    // Three 64-bit numbers with their separators need at most 63 bytes, so a whole mark fits.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

bool CleanCloseMark::Write(const std::string& path)
{
    const std::string mark = path + kSuffix;
    // Flushed first, so that the mark does not describe data that has yet to reach the disk.
    const std::string state = ModuleDBCore::FlushFile(path) ? fileState(path) : std::string();
    if (state.empty())
        return false;
    const int fd = ::open(mark.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, state.data(), state.size()) == static_cast<ssize_t>(state.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written mark is removed, not left for Take to find.
    if (!written)
        ::unlink(mark.c_str());
    return written;
}

bool CleanCloseMark::Take(const std::string& path)
{
    const std::string mark = path + kSuffix;
    if (!OHelper::IsFileExist(mark))
        return false;
    const std::string text = readSmallFile(mark);
    // The removal has to outlast a crash of the session that follows.
    const bool removed = ::unlink(mark.c_str()) == 0 && ModuleDBCore::FlushFile(OHelper::GetParentPath(mark));
    // The empty check matters: fileState is also empty for a missing file, and two empty texts
    // would compare equal.
    return removed && !text.empty() && text == fileState(path);
}
