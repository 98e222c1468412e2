#pragma once
// The file-system side of direct transfers: wire paths ("\" separators) from
// and to local ones, names from the peer kept inside the receive folder,
// hidden flags as an extended attribute, write times, whole-file locks and a
// tree removal that does not follow links.
#include <cstdint>
#include <functional>
#include <string>

namespace p2pfile {

// Local relative path ("/sub/x") as the wire writes it ("\sub\x").
std::string toWirePath(const std::string& local);

// A relative path from the peer ("\sub\x", "sub/x") as a local one
// ("sub/x"). False for an empty path, an empty, "." or ".." component, a
// component with a control character (NUL included) or a second leading
// separator (absolute and UNC forms). Every component is a name inside the
// folder: ":" in one is kept, "C:" included.
bool peerRelative(const std::string& wire, std::string& local);

// The last component of an offered name (either separator, trailing ones
// ignored). False when it is empty, ".", "..", a drive or holds a control
// character.
bool peerLeaf(const std::string& name, std::string& leaf);

// True when every folder between root and root/relative's parent is a real
// folder (no link), so a write there stays under root.
bool staysUnder(const std::string& root, const std::string& relative);

// 2 for a dot-name or a "user.hidden" attribute, else 0.
int hiddenFlag(const std::string& path);
void setHidden(const std::string& path);

// Last-write time in seconds since 1970, set without following a link.
bool setWriteTime(const std::string& path, int64_t seconds);

// Makes one folder. An existing one counts only when allowed and when it is
// a real folder, not a link.
bool makeFolder(const std::string& path, bool existingOk);

// Removes path and everything below it; links are removed, never followed.
// A missing path is no error.
bool removeTree(const std::string& path);

// Closes the descriptor on every way out.
struct FdCloser {
    int fd;
    ~FdCloser();
};

// Holds an exclusive whole-file lock on an open descriptor until destroyed.
// While another holds it, the lock is tried again until stop says to give
// up; held() tells whether it was granted.
class FileLockGuard {
public:
    explicit FileLockGuard(int fd, const std::function<bool()>& stop = nullptr);
    ~FileLockGuard();
    FileLockGuard(const FileLockGuard&) = delete;
    FileLockGuard& operator=(const FileLockGuard&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

} // namespace p2pfile
