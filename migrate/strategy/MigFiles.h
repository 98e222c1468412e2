#pragma once

#include <string>

// The file-system side of the migration program (UTF-8 paths).
namespace MigFiles {

// The user's documents folder (Qt's writable location).
std::string documentsFolder();
// folder + separator + name
std::string join(const std::string& folder, const std::string& name);
// A name that starts with "." is hidden.
bool isHidden(const std::string& name);
// The last component of a path.
std::string baseName(const std::string& path);
std::string parentOf(const std::string& path);

// What the path itself is, a symbolic link never followed.
bool exists(const std::string& path);
bool isRealDirectory(const std::string& path);
bool isRegularFile(const std::string& path);

// A file descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A folder opened without following a link at its last component.
Fd openFolder(const std::string& path);
// The folder's sub-folder name, made when create is set and it is missing;
// invalid when it is anything but a real directory.
Fd openSubfolder(const Fd& folder, const std::string& name, bool create);
// Writes content as the folder's file name: under a temporary name made afresh
// (never through a link), flushed, then renamed over name, which replaces a
// file or link of that name and never what a link points to.
bool writeFileAtomically(const Fd& folder, const std::string& name, const std::string& content);
// Renames within the folder, replacing, and flushes the folder.
bool renameInFolder(const Fd& folder, const std::string& from, const std::string& to);

} // namespace MigFiles
