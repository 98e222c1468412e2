#pragma once

#include <string>
#include <sys/stat.h>

namespace setup {

// Paths below an open folder, walked one component at a time without ever
// following a link: what a folder holds cannot send a walk elsewhere.

// An open file descriptor, closed with its owner.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd;
};

// A "/"-separated relative path: no empty, "." or ".." part and no control
// character in any part.
bool IsPlainRelativePath(const std::string& path);
// The path's folder ("" at the top) and its last part.
void SplitLast(const std::string& path, std::string& folder, std::string& name);

// A folder: the last component is not followed when it is a link.
UniqueFd OpenFolderNoFollow(const std::string& path);
// The folder below base ("" is base itself); with create, missing folders are
// made with mode. Invalid when a part is missing, is no real folder or does
// not open.
UniqueFd OpenFolderBelow(int base, const std::string& relative, bool create = false, unsigned mode = 0755);
// What path below base is, its last part not followed; false when it or a
// folder on the way is missing or no real folder.
bool StatBelow(int base, const std::string& relative, struct stat& st);
// Deletes the file (or link) path below base; 0 or the errno.
int UnlinkBelow(int base, const std::string& relative);
// Removes name in folder with everything below it; links are removed, never
// followed.
void RemoveTreeAt(int folder, const std::string& name);
// Flushes the folder's entries to disk.
bool SyncFolder(int folder);

} // namespace setup
