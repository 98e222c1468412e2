/*
 * Walks, examines and deletes paths below an open folder, opening one component at a time and
 * refusing links. Each step starts from the descriptor of the step before, so a folder swapped for
 * a link after it was opened cannot redirect the rest of the walk. StatBelow and UnlinkBelow split
 * off the last part, reach its folder through OpenFolderBelow and act on the name there.
 */
#include "setup/platform/NoFollowPath.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace setup {
namespace {

// A link or a plain file in a folder's place makes the open fail; O_CLOEXEC keeps the descriptor
// from programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool plainPart(const std::string& part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    // Without the cast, bytes above 0x7f would be negative where char is signed, and UTF-8 names
    // would be refused.
    for (const char c : part)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Release empties other, so the descriptor has one owner and is closed once.
        m_fd = other.Release();
    }
    return *this;
}

int UniqueFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// "", "/a", "a//b" and "a/" all fail, as each has an empty part.
bool IsPlainRelativePath(const std::string& path)
{
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        if (!plainPart(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// "a/b/c" gives "a/b" and "c"; "a/" gives an empty name, which the callers here refuse through
// plainPart.
void SplitLast(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

UniqueFd OpenFolderNoFollow(const std::string& path)
{
    std::string folder = path;
    // A trailing "/" would make the last component a link's target.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return UniqueFd(::open(folder.c_str(), kFolderFlags));
}

UniqueFd OpenFolderBelow(int base, const std::string& relative, bool create, unsigned mode)
{
    // The walk closes each descriptor it leaves, so it starts on a duplicate and base stays open
    // for the caller.
    UniqueFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    while (current.Valid() && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (!plainPart(part))
            return UniqueFd();
        // A part that already exists is fine here; whether it is a real folder shows in the open
        // that follows.
        if (create && ::mkdirat(current.Get(), part.c_str(), mode) != 0 && errno != EEXIST)
            return UniqueFd();
        // The next folder is opened before the assignment closes the current one.
        current = UniqueFd(::openat(current.Get(), part.c_str(), kFolderFlags));
    }
    return current;
}

bool StatBelow(int base, const std::string& relative, struct stat& st)
{
    std::string folder;
    std::string name;
    SplitLast(relative, folder, name);
    const UniqueFd parent = OpenFolderBelow(base, folder);
    return parent.Valid() && plainPart(name) &&
           ::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int UnlinkBelow(int base, const std::string& relative)
{
    std::string folder;
    std::string name;
    SplitLast(relative, folder, name);
    if (!plainPart(name))
        return EINVAL;
    // A part refused by plainPart sets no errno, so an old value would be returned as the reason;
    // cleared, it becomes ENOENT.
    errno = 0;
    const UniqueFd parent = OpenFolderBelow(base, folder);
    if (!parent.Valid())
        return errno ? errno : ENOENT;
    return ::unlinkat(parent.Get(), name.c_str(), 0) == 0 ? 0 : errno;
}

void RemoveTreeAt(int folder, const std::string& name)
{
    // Tried as a file first: this removes a link itself, and only what cannot be unlinked is
    // opened as a folder.
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return;
    const int fd = ::openat(folder, name.c_str(), kFolderFlags);
    if (fd < 0)
        return;
    std::vector<std::string> entries;
    // On success the stream owns fd and closedir closes it; otherwise fd must be closed here.
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..")
                entries.push_back(child);
        }
        // Removed after the listing: a folder is not read while it changes.
        for (const std::string& child : entries)
            RemoveTreeAt(::dirfd(dir), child);
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

bool SyncFolder(int folder)
{
    return folder >= 0 && ::fsync(folder) == 0;
}

} // namespace setup
