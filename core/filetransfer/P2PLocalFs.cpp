#include "core/filetransfer/P2PLocalFs.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace p2pfile {

namespace {

const char kHiddenAttr[] = "user.hidden";
const int kLockRetryMs = 50;

std::vector<std::string> splitPath(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// A name of one component: not empty, "." or "..", no NUL or other control
// character (":" and the rest are ordinary characters here).
bool usableName(const std::string& part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// "C:" at the front of a path: a drive, never a name inside the folder.
bool driveForm(const std::string& part)
{
    return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    return type == FTW_DP ? rmdir(path) : unlink(path);
}

} // namespace

std::string toWirePath(const std::string& local)
{
    std::string wire = local;
    std::replace(wire.begin(), wire.end(), '/', '\\');
    return wire;
}

bool peerRelative(const std::string& wire, std::string& local)
{
    std::vector<std::string> parts = splitPath(wire);
    if (parts.size() > 1 && parts.front().empty())
        parts.erase(parts.begin());
    local.clear();
    // Inside the folder a name like "a:b.txt" or "x:" is just a name: only the
    // offered name itself can be a drive (peerLeaf).
    for (const std::string& part : parts) {
        if (!usableName(part))
            return false;
        local += (local.empty() ? "" : "/") + part;
    }
    return !local.empty();
}

bool peerLeaf(const std::string& name, std::string& leaf)
{
    std::string text = name;
    while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const std::vector<std::string> parts = splitPath(text);
    leaf = parts.back();
    return usableName(leaf) && !(parts.size() == 1 && driveForm(leaf));
}

bool staysUnder(const std::string& root, const std::string& relative)
{
    std::string path = root;
    const std::vector<std::string> parts = splitPath(relative);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

int hiddenFlag(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!name.empty() && name[0] == '.')
        return 2;
    return lgetxattr(path.c_str(), kHiddenAttr, nullptr, 0) >= 0 ? 2 : 0;
}

void setHidden(const std::string& path)
{
    // File systems without user attributes keep the file visible.
    (void)lsetxattr(path.c_str(), kHiddenAttr, "1", 1, 0);
}

bool setWriteTime(const std::string& path, int64_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool makeFolder(const std::string& path, bool existingOk)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    if (errno != EEXIST || !existingOk)
        return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

FdCloser::~FdCloser()
{
    if (fd >= 0)
        close(fd);
}

FileLockGuard::FileLockGuard(int fd, const std::function<bool()>& stop) : m_fd(fd)
{
    // Tried without blocking, so that a lock another process keeps does not
    // hold the transfer past its cancel.
    for (;;) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (stop && stop())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
    }
}

FileLockGuard::~FileLockGuard()
{
    if (m_held)
        flock(m_fd, LOCK_UN);
}

} // namespace p2pfile
