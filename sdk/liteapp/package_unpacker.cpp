#include "sdk/liteapp/package_unpacker.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "sdk/liteapp/liteapp_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace ov {
namespace liteapp {
namespace {

namespace fs = kqwf::filesystem;

const size_t kPieceSize = 64 * 1024;
// A directory record: its fixed part, which its name, extra field and
// comment follow, and the signature it starts with.
const uint64_t kDirectoryRecord = 46;
const char kDirectorySignature[4] = {'P', 'K', '\x01', '\x02'};

// The current entry's information and name, whatever its length.
bool entry_info(unzFile zip, unz_file_info64& info, std::string& name)
{
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        return false;
    }
    name.assign(buffer.data(), info.size_filename);
    return true;
}

bool entry_name(unzFile zip, std::string& name)
{
    unz_file_info64 info{};
    return entry_info(zip, info, name);
}

// A folder entry: nothing follows its last separator.
bool folder_name(const std::string& name)
{
    return name.empty() || name.back() == '/' || name.back() == '\\';
}

// The paths of one package as a tree of parts: each path is a folder or a
// file, never both, a file is named once and nothing lies below a file.
// Its size follows the names' bytes, however deep they go.
class PackageTree {
public:
    // False when the path breaks that.
    bool add(const std::string& relative, bool folder)
    {
        if (relative.empty()) {
            return folder;
        }
        std::size_t parent = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = relative.find('/', start);
            const bool last = slash == std::string::npos;
            const bool file = last && !folder;
            // Up to the slash, or to the end after the last one.
            std::pair<std::size_t, std::string> key(parent, relative.substr(start, slash - start));
            auto found = m_parts.find(key);
            if (found == m_parts.end()) {
                found = m_parts.emplace(std::move(key), Part{m_parts.size() + 1, file}).first;
            } else if (found->second.file || file) {
                return false;
            }
            if (last) {
                return true;
            }
            parent = found->second.id;
            start = slash + 1;
        }
    }

private:
    struct Part {
        std::size_t id;
        bool file;
    };
    // (the folder's id, 0 for the package's own; the part's name) -> the part.
    std::map<std::pair<std::size_t, std::string>, Part> m_parts;
};

} // namespace

PackageUnpacker::PackageUnpacker(std::string archive, std::string folder, const PackageLimits& limits)
    : m_archive(std::move(archive)), m_folder(std::move(folder)), m_limits(limits)
{}

bool PackageUnpacker::relative_path(const std::string& name, std::string& relative)
{
    std::string text = name;
    for (char& c : text) {
        c = c == '\\' ? '/' : c;
    }
    if (text.empty() || text[0] == '/' || text.find(':') != std::string::npos ||
        text.find('\0') != std::string::npos) {
        return false;
    }
    relative.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t slash = std::min(text.find('/', start), text.size());
        const std::string part = text.substr(start, slash - start);
        if (part == "..") {
            return false;
        }
        if (!part.empty() && part != ".") {
            relative += (relative.empty() ? "" : "/") + part;
        }
        start = slash + 1;
    }
    return true;
}

// The directory's end record counts at most 0xFFFF entries without zip64:
// with that count the entries are walked until the directory ends.
bool PackageUnpacker::next_entry(void* zip, uint64_t done, uint64_t counted, bool& more)
{
    if (done < counted) {
        more = true;
        return unzGoToNextFile(zip) == UNZ_OK;
    }
    more = counted == 0xFFFF && unzGoToNextFile(zip) == UNZ_OK;
    return true;
}

// Reads the whole directory before anything is written: counts the entries,
// checks their claimed sizes, their names and the tree they make, and that
// the directory ends after the last entry it counts; false for a damaged
// directory, a cap passed or a package refused.
bool PackageUnpacker::scan(void* zip, uint64_t counted, uint64_t& entries)
{
    uint64_t claimed = 0;
    uint64_t after_last = 0;
    PackageTree tree;
    std::string name;
    std::string relative;
    entries = 0;
    bool more = unzGoToFirstFile(zip) == UNZ_OK;
    if (!more) {
        return false;
    }
    while (more) {
        unz_file_info64 info{};
        if (++entries > m_limits.max_entries || !entry_info(zip, info, name)) {
            return false;
        }
        if (!relative_path(name, relative)) {
            executor_log()->log(kqwf::log::LV_ERROR, "package entry [%s] leaves the app folder, refused",
                                name.c_str());
            return false;
        }
        if (!tree.add(relative, folder_name(name))) {
            executor_log()->log(kqwf::log::LV_ERROR,
                                "package entry [%s] names a path the package holds otherwise, refused",
                                name.c_str());
            return false;
        }
        claimed += info.uncompressed_size;
        if (info.uncompressed_size > static_cast<uint64_t>(m_limits.max_entry) ||
            claimed > static_cast<uint64_t>(m_limits.max_unpacked)) {
            return false;
        }
        after_last = unzGetOffset64(zip) + kDirectoryRecord + info.size_filename + info.size_file_extra +
                     info.size_file_comment;
        if (!next_entry(zip, entries, counted, more)) {
            return false;
        }
    }
    if (!directory_ends_at(after_last)) {
        executor_log()->log(kqwf::log::LV_ERROR,
                            "package %s: its directory goes on past its %llu entries, refused",
                            m_archive.c_str(), static_cast<unsigned long long>(entries));
        return false;
    }
    return true;
}

// No further directory record starts at offset.
bool PackageUnpacker::directory_ends_at(uint64_t offset) const
{
    const int fd = ::open(m_archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char head[sizeof kDirectorySignature] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, static_cast<off_t>(offset));
    ::close(fd);
    return got != static_cast<ssize_t>(sizeof head) ||
           std::memcmp(head, kDirectorySignature, sizeof head) != 0;
}

bool PackageUnpacker::unpack()
{
    unzFile zip = unzOpen64(m_archive.c_str());
    unz_global_info64 global{};
    if (!zip || unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        executor_log()->log(kqwf::log::LV_ERROR, "package %s cannot be opened", m_archive.c_str());
        if (zip) {
            unzClose(zip);
        }
        return false;
    }
    uint64_t entries = 0;
    if (global.number_entry == 0 || !scan(zip, global.number_entry, entries)) {
        executor_log()->log(kqwf::log::LV_ERROR,
                            "package %s refused: damaged, empty or past its caps (%llu entries seen)",
                            m_archive.c_str(), static_cast<unsigned long long>(entries));
        unzClose(zip);
        return false;
    }
    std::string name;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    for (uint64_t n = 0; ok && n < entries; ++n) {
        ok = (n == 0 || unzGoToNextFile(zip) == UNZ_OK) && entry_name(zip, name) && unpack_entry(zip, name);
        if (!ok) {
            executor_log()->log(kqwf::log::LV_ERROR, "package %s: entry %llu [%s] failed", m_archive.c_str(),
                                static_cast<unsigned long long>(n + 1), name.c_str());
        }
    }
    unzClose(zip);
    return ok;
}

bool PackageUnpacker::unpack_entry(void* zip, const std::string& name)
{
    std::string relative;
    if (!relative_path(name, relative)) {
        executor_log()->log(kqwf::log::LV_ERROR, "package entry [%s] leaves the app folder, refused",
                            name.c_str());
        return false;
    }
    const std::string target = relative.empty() ? m_folder : m_folder + "/" + relative;
    if (folder_name(name)) {
        return fs::is_directory(target) || fs::create_directories(target);
    }
    if (relative.empty()) {
        return false;
    }
    const std::string parent = target.substr(0, target.rfind('/'));
    if (!fs::is_directory(parent) && !fs::create_directories(parent)) {
        executor_log()->log(kqwf::log::LV_ERROR, "folder %s cannot be made", parent.c_str());
        return false;
    }
    return write_file(zip, target);
}

bool PackageUnpacker::write_file(void* zip, const std::string& target)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > static_cast<uint64_t>(m_limits.max_entry) ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    // O_EXCL: nothing at the target is written over, and a link is never followed.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        executor_log()->log(kqwf::log::LV_ERROR, "open(%s) failed, error=%d", target.c_str(), errno);
        unzCloseCurrentFile(zip);
        return false;
    }
    std::vector<char> piece(kPieceSize);
    int64_t entryBytes = 0;
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
        const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
        entryBytes += static_cast<int64_t>(got);
        m_written += static_cast<int64_t>(got);
        if (entryBytes > m_limits.max_entry || m_written > m_limits.max_unpacked) {
            executor_log()->log(kqwf::log::LV_ERROR, "package %s unpacks to more than its caps, refused",
                                m_archive.c_str());
            ok = false;
            break;
        }
        if (read < 0 || fs::write_all(fd, piece.data(), got) != got) {
            ok = false;
            break;
        }
        if (read == 0) {
            break;
        }
    }
    ::close(fd);
    // A bad checksum shows when the entry closes.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        ok = false;
    }
    return ok;
}

} // namespace liteapp
} // namespace ov
