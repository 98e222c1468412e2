#include "sdk/liteapp/package_unpacker.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "sdk/liteapp/liteapp_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <vector>

namespace ov {
namespace liteapp {
namespace {

namespace fs = kqwf::filesystem;

const size_t kPieceSize = 64 * 1024;

// The current entry's name, whatever its length.
bool entry_name(unzFile zip, std::string& name)
{
    unz_file_info64 info{};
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

} // namespace

PackageUnpacker::PackageUnpacker(std::string archive, std::string folder)
    : m_archive(std::move(archive)), m_folder(std::move(folder))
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
    std::string name;
    int step = unzGoToFirstFile(zip);
    bool ok = global.number_entry > 0 && step == UNZ_OK;
    while (ok && step == UNZ_OK) {
        ok = entry_name(zip, name) && unpack_entry(zip, name);
        step = ok ? unzGoToNextFile(zip) : step;
    }
    // Anything but the end of the list is a damaged directory.
    if (ok && step != UNZ_END_OF_LIST_OF_FILE) {
        executor_log()->log(kqwf::log::LV_ERROR, "package %s is damaged after [%s]", m_archive.c_str(), name.c_str());
        ok = false;
    }
    unzClose(zip);
    return ok;
}

bool PackageUnpacker::unpack_entry(void* zip, const std::string& name)
{
    std::string relative;
    if (!relative_path(name, relative)) {
        executor_log()->log(kqwf::log::LV_ERROR, "package entry [%s] leaves the app folder, refused", name.c_str());
        return false;
    }
    const char last = name.empty() ? '/' : name.back();
    const std::string target = relative.empty() ? m_folder : m_folder + "/" + relative;
    if (last == '/' || last == '\\') {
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
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    fs::remove_all(target);
    // O_EXCL: a link left at the target is never followed.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        executor_log()->log(kqwf::log::LV_ERROR, "open(%s) failed, error=%d", target.c_str(), errno);
        unzCloseCurrentFile(zip);
        return false;
    }
    std::vector<char> piece(kPieceSize);
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
        const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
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
