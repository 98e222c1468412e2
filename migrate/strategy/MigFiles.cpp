/*
 * Wraps the file-system calls of the migration so that links are not followed at the last
 * component of a path. Folders are held as descriptors, and work inside them goes through calls
 * relative to the descriptor, which stays on the same folder even if its path is changed. Files
 * are replaced by writing a temporary one, flushing it and renaming it. Path helpers work on the
 * text alone.
 */
#include "migrate/strategy/MigFiles.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MigFiles {

namespace {

bool writeAll(int fd, const std::string& content)
{
    // A write may take only part of the data, so the loop goes on from the bytes already written.
    // An interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop
    // from running forever.
    for (size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool lstatIs(const std::string& path, mode_t type)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

} // namespace

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link whose target is missing still exists here, and any lstat error reads as absent.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRealDirectory(const std::string& path)
{
    return lstatIs(path, S_IFDIR);
}

bool isRegularFile(const std::string& path)
{
    return lstatIs(path, S_IFREG);
}

Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor and lose it.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

Fd openFolder(const std::string& path)
{
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd openSubfolder(const Fd& folder, const std::string& name, bool create)
{
    if (!folder.valid())
        return Fd();
    // A failed mkdirat is not an error yet: the folder may exist already, and the open below
    // decides. Flushing the parent makes a new entry durable.
    if (create && ::mkdirat(folder.get(), name.c_str(), 0700) == 0)
        ::fsync(folder.get());
    return Fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool writeFileAtomically(const Fd& folder, const std::string& name, const std::string& content)
{
    if (!folder.valid())
        return false;
    // The name "a.txt" is written as ".a.txt.part", which isHidden recognises. Removing a leftover
    // first is needed because O_EXCL refuses an existing name.
    const std::string temporary = "." + name + ".part";
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    Fd out(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600));
    if (!out.valid())
        return false;
    // The content is flushed before the rename, so a crash cannot leave the final name on
    // unwritten data.
    if (!writeAll(out.get(), content) || ::fsync(out.get()) != 0) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return false;
    }
    if (!renameInFolder(folder, temporary, name)) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}

bool renameInFolder(const Fd& folder, const std::string& from, const std::string& to)
{
    if (!folder.valid() || ::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) != 0)
        return false;
    ::fsync(folder.get());
    return true;
}

std::string documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::string join(const std::string& folder, const std::string& name)
{
    // The separator is added unconditionally; "a/" and "b" give "a//b".
    return folder + "/" + name;
}

bool isHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

} // namespace MigFiles
