/*
 * Implements file system operations on top of POSIX calls: queries, folder creation, moves,
 * copies, temporary names, times and the working folder. Failures travel through errno: helpers
 * leave the reason there, and report copies it into the caller's optional error_code. Cleanup
 * between a failure and report therefore has to preserve errno. Moving without replacing tries a
 * kernel rename first and falls back to copy and delete across file systems, sharing its copy
 * routine with copy_file. The working-folder queries throw instead of returning an error.
 */
#include "common/util/FsOperations.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperId.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace OHelper {
namespace fs {
namespace {

// Records errno (or success) in ec and passes the result through.
bool report(bool ok, std::error_code* ec)
{
    // errno is read here, so nothing that may change it can run between the failing call and this
    // one. That is why callers save it around close and unlink.
    if (ec)
        *ec = ok ? std::error_code() : std::error_code(errno, std::system_category());
    return ok;
}

bool statOf(const path& p, struct stat& st)
{
    return ::stat(p.string().c_str(), &st) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool copyContent(int in, int out)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may accept only part of the block, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
    }
}

bool copyRegularFile(const path& from, const path& to, bool failIfExists)
{
    const int in = ::open(from.string().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat source {};
    struct stat target {};
    if (::fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
        const int err = S_ISDIR(source.st_mode) ? EISDIR : errno;
        ::close(in);
        errno = err;
        return false;
    }
    // This must come before the open below: if both paths name one file, O_TRUNC would empty the
    // source before it is read.
    if (statOf(to, target) && sameFile(source, target)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = ::open(to.string().c_str(), flags, source.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    bool ok = copyContent(in, out);
    // Saved at once, because the calls that follow may overwrite it.
    int err = errno;
    // Some file systems report a failed write only at close, so that counts as a failed copy too.
    // An earlier error keeps its own code.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (!ok)
        ::unlink(to.string().c_str());
    errno = err;
    return ok;
}

bool renameNoReplace(const path& from, const path& to)
{
    if (::renameat2(AT_FDCWD, from.string().c_str(), AT_FDCWD, to.string().c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes can mean that the flag is not supported; any other, such as EEXIST, is a
    // real answer and is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: check, then move.
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.string().c_str(), to.string().c_str()) == 0;
}

[[noreturn]] void throwErrno(const char* what)
{
    throw std::runtime_error(std::string(what) + std::to_string(errno));
}

std::string workingFolderText(const char* what)
{
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer))
        throwErrno(what);
    return buffer;
}

path normalised(const path& p)
{
    // Works on the text alone, with no lookup on disk: links are not resolved and the path need
    // not exist. Each \"..\" takes off the component before it, so /a/b/../c becomes /a/c.
    path out("/", path::posix_type);
    for (const std::string& component : p.components()) {
        if (component == "..")
            out.remove_filename();
        else
            out /= path(component, path::posix_type);
    }
    return out;
}

} // namespace

bool exists(const path& p, std::error_code* ec)
{
    struct stat st {};
    return report(statOf(p, st), ec);
}

bool is_directory(const path& p, std::error_code* ec)
{
    struct stat st {};
    // ec reflects the lookup and not the kind: an existing file gives false with ec cleared.
    return report(statOf(p, st), ec) && S_ISDIR(st.st_mode);
}

bool is_regular_file(const path& p, std::error_code* ec)
{
    struct stat st {};
    // Anything that is not a folder passes, devices and pipes included.
    return report(statOf(p, st), ec) && !S_ISDIR(st.st_mode);
}

bool exists_file(const path& p)
{
    struct stat st {};
    return statOf(p, st) && !S_ISDIR(st.st_mode);
}

bool exists_directory(const path& p)
{
    struct stat st {};
    return statOf(p, st) && S_ISDIR(st.st_mode);
}

bool create_directory(const path& p, std::error_code* ec)
{
    return report(::mkdir(p.string().c_str(), 0777) == 0, ec);
}

bool create_directories(const path& p)
{
    const path parent = p.parent_path();
    // Missing parents are made first, from the top down: for /a/b/c with only /a present, the
    // inner call makes /a/b and this one then makes c. The recursion stops at a parent that exists
    // or is empty.
    if (!p.empty() && !parent.empty() && !exists(parent) && !create_directories(parent))
        return false;
    if (exists(p))
        return is_directory(p);
    if (::mkdir(p.string().c_str(), 0777) == 0)
        return true;
    // Another process may have made the folder since the check above; that is a success as well.
    if (errno == EEXIST && is_directory(p))
        return true;
    std::printf("create directory '%s' failed, errno=%d\n", p.string().c_str(), errno);
    return false;
}

bool remove(const path& p, std::error_code* ec)
{
    return report(::unlink(p.string().c_str()) == 0, ec);
}

bool remove_directory(const path& p, std::error_code* ec)
{
    return report(::rmdir(p.string().c_str()) == 0, ec);
}

bool rename(const path& from, const path& to, std::error_code* ec)
{
    if (renameNoReplace(from, to))
        return report(true, ec);
    // EXDEV means that the two paths are on different file systems, where a rename cannot work. A
    // file is then copied and its source deleted; a folder fails with EISDIR in the copy.
    if (errno != EXDEV)
        return report(false, ec);
    if (!copyRegularFile(from, to, true))
        return report(false, ec);
    // If the source cannot be deleted, the copy is taken back, so that a failed move does not
    // leave the file in both places.
    if (::unlink(from.string().c_str()) != 0) {
        const int err = errno;
        ::unlink(to.string().c_str());
        errno = err;
        return report(false, ec);
    }
    return report(true, ec);
}

bool replace_file(const path& from, const path& to, std::error_code* ec)
{
    // A plain rename replaces an existing target in one step. It has no fallback across file
    // systems, so both paths must be on the same one.
    return report(::rename(from.string().c_str(), to.string().c_str()) == 0, ec);
}

namespace {

// p with the suffix after its last component, which is cut (on a character
// boundary) when the name would be longer than a name may be.
std::string withSuffix(const std::string& p, const std::string& suffix)
{
    const size_t slash = p.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = p.size() - start;
    // Lengths are in bytes. With NAME_MAX at 255, a 250-byte name and a 38-byte suffix make 288,
    // so 217 bytes are kept. The loop looks at the first byte to be dropped: while it is a UTF-8
    // continuation byte (binary 10xxxxxx), the cut lies inside a character and moves back by one.
    if (keep + suffix.size() > NAME_MAX) {
        keep = NAME_MAX - suffix.size();
        while (keep > 0 && (static_cast<unsigned char>(p[start + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return p.substr(0, start + keep) + suffix;
}

bool plainId(const std::string& id)
{
    // Letters and digits alone keep a slash or dot out of the file name, and the limit of 32
    // matches the length of the MD5 text used for other ids.
    if (id.empty() || id.size() > 32)
        return false;
    for (unsigned char c : id)
        if (!std::isalnum(c))
            return false;
    return true;
}

} // namespace

std::string partial_path(const std::string& p)
{
    return withSuffix(p, "." + RandomHex16() + ".part");
}

std::string transfer_partial_path(const std::string& p, const std::string& transferId)
{
    // The same path and id give the same name each time, so a later call can find the partial file
    // again.
    return withSuffix(p, "." + (plainId(transferId) ? transferId : Md5Lower(transferId)) + ".part");
}

bool copy_file(const path& from, const path& to, bool failIfExists, std::error_code* ec)
{
    return report(copyRegularFile(from, to, failIfExists), ec);
}

bool resize_file(const path& p, uint64_t size, std::error_code* ec)
{
    const int fd = ::open(p.string().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return report(false, ec);
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return report(ok, ec);
}

space_info space(const path& p)
{
    space_info info;
    struct statvfs st {};
    if (::statvfs(p.string().c_str(), &st) != 0)
        return info;
    // The block counts are in units of f_frsize: 1000 blocks of 4096 bytes are 4,096,000 bytes.
    // f_bavail leaves out the blocks reserved for privileged users, so available can be less than
    // free.
    info.capacity = uint64_t(st.f_blocks) * st.f_frsize;
    info.free = uint64_t(st.f_bfree) * st.f_frsize;
    info.available = uint64_t(st.f_bavail) * st.f_frsize;
    return info;
}

uint64_t file_size(const path& p, bool touchFirst)
{
    if (touchFirst)
        open_close(p);
    struct stat st {};
    // 0 means an empty file or a failed lookup; use exists to tell them apart.
    return statOf(p, st) ? static_cast<uint64_t>(st.st_size) : 0;
}

int64_t last_write_time(const path& p)
{
    open_close(p);
    struct stat st {};
    return statOf(p, st) ? static_cast<int64_t>(st.st_mtime) : -1;
}

bool set_file_time(const path& p, int64_t seconds, std::error_code* ec)
{
    timespec times[2] = {};
    // Leaves the access time as it is; only the modification time is set, to a whole second.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    return report(::utimensat(AT_FDCWD, p.string().c_str(), times, 0) == 0, ec);
}

bool open_close(const path& p)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = ::open(p.string().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

path realpath(const path& p)
{
    if (p.is_absolute())
        return normalised(p);
    path full(workingFolderText("Internal error in realpath(): "), path::posix_type);
    full /= p;
    return normalised(full);
}

path current_path()
{
    return path(workingFolderText("Internal error in getcwd(): "));
}

bool set_current_path(const path& p, std::error_code* ec)
{
    return report(::chdir(p.string().c_str()) == 0, ec);
}

path initial_path()
{
    // Fixed at the first call and not at program start, so that call has to come before any change
    // of the working folder.
    static const path initial = current_path();
    return initial;
}

path module_dir()
{
    // This is the path of the executable itself, not of its folder; set_current_path_to_module_dir
    // takes the parent. readlink adds no end marker, so the text is built from its length, and a
    // failure gives an empty text.
    static const path executable = [] {
        char buffer[2048];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return path(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
    }();
    return executable;
}

bool set_current_path_to_module_dir()
{
    return set_current_path(module_dir().parent_path());
}

std::string make_subdir(const path& base, const std::string& sub)
{
    path joined(base);
    joined /= sub;
    create_directories(joined);
    return joined.string();
}

bool is_not_found_errno(int err)
{
    // ENOTDIR arises when a file stands where the path needs a folder, as in /a/file.txt/x, so the
    // target cannot exist either.
    return err == ENOENT || err == ENOTDIR;
}

} // namespace fs
} // namespace OHelper
