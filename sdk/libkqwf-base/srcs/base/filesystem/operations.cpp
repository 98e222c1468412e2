/*
 * Implements file system queries, creation, removal, renaming and directory listing on POSIX
 * calls. Queries go through stat and follow symbolic links, while removal uses lstat and acts on
 * the link itself. Failures are reported through return values such as false, 0 or an empty path.
 * remove_all and walk both recurse over directory entries and share one test for what counts as a
 * directory. partial_path and replace form a pair: new content is written under the temporary name
 * and then moved over the target.
 */
#include "base/filesystem/operations.h"

#include "base/random/random_id.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kqwf {
namespace filesystem {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool statPath(const path& p, struct stat& info)
{
    return ::stat(p.string().c_str(), &info) == 0;
}

// True for a directory entry that is a real directory (links are not followed).
bool entryIsDirectory(const std::string& dirText, const dirent* entry)
{
    // The entry usually carries its type, which saves a system call. File systems that don't
    // supply it report DT_UNKNOWN, and lstat answers instead.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info {};
    const std::string full = dirText + "/" + entry->d_name;
    return ::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Deletes depth first, since rmdir works only on empty directories. One that can't be removed yet
// goes into retry after its own subdirectories, so a later pass in list order still meets children
// before parents.
uint64_t removeTree(const std::string& dirText, std::vector<std::string>& retry)
{
    DirHandle dir(::opendir(dirText.c_str()));
    if (!dir)
        return 0;
    uint64_t count = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Without this check the recursion would enter the directory itself again and climb into
        // its parent.
        if (name == "." || name == "..")
            continue;
        const std::string full = dirText + "/" + name;
        if (!entryIsDirectory(dirText, entry)) {
            if (::unlink(full.c_str()) == 0)
                ++count;
        } else {
            count += removeTree(full, retry);
        }
    }
    dir.reset();
    if (::rmdir(dirText.c_str()) == 0)
        ++count;
    else
        retry.push_back(dirText);
    return count;
}

}  // namespace

bool exists(const path& p)
{
    struct stat info {};
    return statPath(p, info);
}

bool is_directory(const path& p)
{
    struct stat info {};
    return statPath(p, info) && S_ISDIR(info.st_mode);
}

bool is_regular_file(const path& p)
{
    struct stat info {};
    return statPath(p, info) && !S_ISDIR(info.st_mode);
}

bool create_directory(const path& p)
{
    return ::mkdir(p.string().c_str(), 0777) == 0;
}

bool create_directories(const path& p)
{
    const path parent = p.parent_path();
    // Missing ancestors are made from the top down: for a/b/c with only a present, b is created
    // before c. The first failure stops the chain.
    if (!parent.empty() && !exists(parent) && !create_directories(parent))
        return false;
    // An existing directory counts as success, but a file of the same name gives false.
    if (exists(p))
        return is_directory(p);
    return create_directory(p);
}

bool remove(const path& p)
{
    const std::string text = p.string();
    struct stat info {};
    // lstat keeps a link to a directory from being treated as one; the link is unlinked and its
    // target stays.
    if (::lstat(text.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) ? ::rmdir(text.c_str()) == 0 : ::unlink(text.c_str()) == 0;
}

uint64_t remove_all(const path& p)
{
    const std::string text = p.string();
    struct stat info {};
    if (::lstat(text.c_str(), &info) != 0)
        return 0;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(text.c_str()) == 0 ? 1 : 0;
    std::vector<std::string> retry;
    uint64_t count = removeTree(text, retry);
    for (const std::string& dir : retry) {
        if (::rmdir(dir.c_str()) == 0)
            ++count;
    }
    return count;
}

bool rename(const path& from, const path& to)
{
    const std::string source = from.string();
    const std::string target = to.string();
    // The kernel checks for the target and renames in one step. Only EINVAL and ENOSYS lead to the
    // fallback; another error, such as an existing target, is final.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without no-replace renames.
    struct stat info {};
    // lstat also finds a link whose target is missing, so such a link still counts as an existing
    // target.
    if (::lstat(target.c_str(), &info) == 0)
        return false;
    return ::rename(source.c_str(), target.c_str()) == 0;
}

bool replace(const path& from, const path& to)
{
    return ::rename(from.string().c_str(), to.string().c_str()) == 0;
}

path partial_path(const path& p)
{
    const std::string text = p.string();
    const size_t slash = text.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string suffix = "." + random_hex_id().substr(0, 16) + ".part";
    // A long name is cut (on a character boundary) to leave room for the suffix.
    size_t keep = text.size() - start;
    // The limit applies to the last name component only, counted in bytes. With a suffix of 1 + 16
    // + 5 = 22 bytes and a NAME_MAX of 255, at most 233 bytes of the name are kept.
    if (keep + suffix.size() > NAME_MAX) {
        keep = NAME_MAX - suffix.size();
        // UTF-8 continuation bytes have the form 10xxxxxx. While the first byte to be cut off is
        // one, the cut lies inside a character and moves back.
        while (keep > 0 && (static_cast<unsigned char>(text[start + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return path(text.substr(0, start + keep) + suffix);
}

uint64_t file_size(const path& p, bool /*refresh: a stat is always current here*/)
{
    struct stat info {};
    return statPath(p, info) ? static_cast<uint64_t>(info.st_size) : 0;
}

int64_t last_write_time(const path& p)
{
    struct stat info {};
    return statPath(p, info) ? static_cast<int64_t>(info.st_mtime) : 0;
}

path executable_path()
{
    static std::once_flag once;
    static path kept;
    // The link is read once per process, and a failed read leaves the path empty for later calls
    // too. readlink adds no terminator, so the text is cut to the returned length.
    std::call_once(once, [] {
        std::string buffer(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n > 0)
            kept = path(buffer.substr(0, static_cast<size_t>(n)));
    });
    return kept;
}

void walk(const path& dir, const walk_callback& callback, bool recursive)
{
    if (!is_directory(dir))
        return;
    const std::string dirText = dir.string();
    DirHandle handle(::opendir(dirText.c_str()));
    if (!handle)
        return;
    while (const dirent* entry = ::readdir(handle.get())) {
        const path entryPath(dirText + "/" + entry->d_name);
        // A symbolic link to a directory lands here and is reported as a file, so links cannot
        // lead the walk into a cycle.
        if (!entryIsDirectory(dirText, entry)) {
            callback(entryPath, true);
            continue;
        }
        callback(entryPath, false);
        // The dot check skips hidden directories and also "." and "..", which would otherwise make
        // the recursion endless.
        if (recursive && entry->d_name[0] != '.')
            walk(entryPath, walk_callback(callback), true);
    }
}

void list_files(const path& dir, std::vector<path>& out, bool recursive)
{
    // Paths are appended in the order the directory yields them; earlier contents of out stay, and
    // nothing is sorted.
    walk(dir, [&out](const path& p, bool isFile) {
        if (isFile)
            out.push_back(p);
    }, recursive);
}

}  // namespace filesystem
}  // namespace kqwf
