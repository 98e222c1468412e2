/*
 * Locates the running program, reads whole files, makes folders and replaces files by writing a
 * new one beside the old and renaming it. ReplaceFile makes no folders, so for a new path MakeDirs
 * has to run first.
 */
#include "setup/platform/SetupFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool GetModulePath(std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    path.assign(buffer, static_cast<size_t>(n));
    return true;
}

bool GetModuleFolder(std::string& folder)
{
    std::string path;
    if (!GetModulePath(path))
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    folder = path.substr(0, slash + 1);
    return true;
}

bool ReadFileText(const std::string& path, std::string& text)
{
    if (path.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char block[1024];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool MakeDirs(const std::string& path)
{
    const size_t last = path.rfind('/');
    if (last == std::string::npos)
        return false;
    bool made = false;
    // The search starts at 1 to pass over a leading "/": "/a/b/f" tries "/a", then "/a/b". Each
    // round overwrites made, so the last folder decides.
    for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // The second isFolder covers a folder that someone else created between the check and
        // mkdir.
        made =
            isFolder(folder) || (::mkdir(folder.c_str(), 0755) == 0) || (errno == EEXIST && isFolder(folder));
    }
    return made || (last == 0);
}

bool ReplaceFile(const std::string& path, const void* data, size_t size, unsigned mode)
{
    if (path.empty())
        return false;
    // In the same folder, so that the rename stays within one file system.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The umask may have reduced the mode given to open, so it is set again; fsync puts the bytes
    // on disk before the rename makes them visible under path.
    const bool written = done == size && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace setup
