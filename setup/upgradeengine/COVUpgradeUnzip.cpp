// Unpacking a patch archive over the program folder.
#include "setup/upgradeengine/COVUpgrade.h"

#include "setup/platform/InstallTransaction.h"
#include "setup/platform/InstalledSettings.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kTag[] = "COVUpgrade::UnzipFile";
constexpr unsigned kMaxNameLength = 4096;
// Caps of a patch, checked against the archive's own directory before
// anything is allocated for it or written.
constexpr uint64_t kMaxEntries = 16384;
constexpr uint64_t kMaxUnpackedBytes = uint64_t(2) << 30;
constexpr uint64_t kCentralRecordSize = 46;
constexpr uint64_t kMaxSettingsBytes = uint64_t(4) << 20;
constexpr unsigned long kDosFolder = 0x10;
constexpr int kUnixHost = 3;

struct Entry {
    std::string name;
    std::string relative; // below the first component, "/"-separated; "" to skip
    bool folder = false;
    mode_t mode = 0;         // permissions the archive gives, 0 for none
    uint64_t size = 0;       // unpacked
    uint64_t centralEnd = 0; // where its record in the directory ends
};

// An entry's path below its first component (every entry's first component is
// dropped); "" for one at the top level. False when it would leave the folder.
bool relativePath(const std::string& name, std::string& relative)
{
    relative.clear();
    const size_t first = name.find_first_of("/\\");
    if (first == std::string::npos)
        return true;
    size_t start = first + 1;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
        if (!part.empty() && part != ".")
            relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return true;
}

bool readEntry(unzFile zip, Entry& entry)
{
    unz_file_info64 info{};
    std::vector<char> name(kMaxNameLength + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), kMaxNameLength, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    entry.name = name.data();
    entry.size = info.uncompressed_size;
    entry.centralEnd = unzGetOffset64(zip) + kCentralRecordSize + info.size_filename + info.size_file_extra +
                       info.size_file_comment;
    entry.folder = (info.external_fa & kDosFolder) != 0 ||
                   (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\'));
    if (static_cast<int>(info.version >> 8) == kUnixHost)
        entry.mode = static_cast<mode_t>((info.external_fa >> 16) & 0755);
    return true;
}

bool isUpdater(const std::string& relative)
{
    return relative == "updatefile/ovupd" || relative == "updatefile/ovupd.exe" || relative == "ovupd" ||
           relative == "ovupd.exe";
}

// The current entry's bytes, whole and checked (size and CRC), to sink.
bool readCurrent(unzFile zip, const Entry& entry, const std::function<bool(const char*, size_t)>& sink)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    bool ok = true;
    std::vector<char> block(1 << 16);
    uint64_t read = 0;
    int n = 0;
    while (ok && (n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()))) > 0) {
        ok = sink(block.data(), static_cast<size_t>(n));
        read += static_cast<uint64_t>(n);
    }
    // Closing checks the CRC of what was read.
    return unzCloseCurrentFile(zip) == UNZ_OK && ok && n == 0 && read == entry.size;
}

// The current entry into the staged file, on disk.
bool unpackEntry(unzFile zip, int fd, const Entry& entry, mode_t mode)
{
    if (fd < 0)
        return false;
    bool ok = readCurrent(zip, entry, [fd](const char* data, size_t size) {
        return ::write(fd, data, size) == static_cast<ssize_t>(size);
    });
    if (mode)
        ::fchmod(fd, mode);
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// A settings entry: kept in memory and merged into the user's file.
bool stageSettings(unzFile zip, setup::InstallTransaction& swap, const std::string& path, const Entry& entry,
                   mode_t mode)
{
    std::string bytes;
    return entry.size <= kMaxSettingsBytes &&
           readCurrent(zip, entry,
                       [&bytes](const char* data, size_t size) {
                           bytes.append(data, size);
                           return true;
                       }) &&
           setup::StageSettingsFile(swap, path, bytes, mode ? mode : 0644);
}

// Whether the archive's directory goes on after offset with a further entry.
bool moreEntriesAt(const std::string& archive, uint64_t offset)
{
    FILE* file = std::fopen(archive.c_str(), "rb");
    if (!file)
        return true;
    char signature[4] = {};
    const bool read = ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                      std::fread(signature, 1, sizeof signature, file) == sizeof signature;
    std::fclose(file);
    return !read || std::string(signature, 4) == std::string("PK\x01\x02", 4);
}

// The archive's directory as it really is: every entry read and checked, the
// declared count and the sizes against the caps.
bool listEntries(unzFile zip, const std::string& archive, uint64_t declared, std::vector<Entry>& entries,
                 std::string& why)
{
    if (declared > kMaxEntries) {
        why = "declares " + std::to_string(declared) + " entries";
        return false;
    }
    uint64_t total = 0;
    int rc = declared == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        Entry entry;
        if (entries.size() >= declared || !readEntry(zip, entry)) {
            why = "entry " + std::to_string(entries.size()) + " unreadable or not declared";
            return false;
        }
        if (!relativePath(entry.name, entry.relative)) {
            why = "entry " + std::to_string(entries.size()) + " [" + entry.name + "] leaves the folder";
            return false;
        }
        total += entry.size;
        if (entry.size > kMaxUnpackedBytes || total > kMaxUnpackedBytes) {
            why = "unpacks to more than " + std::to_string(kMaxUnpackedBytes) + " bytes";
            return false;
        }
        entries.push_back(std::move(entry));
        rc = unzGoToNextFile(zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE || entries.size() != declared) {
        why = "directory holds " + std::to_string(entries.size()) + " of " + std::to_string(declared) +
              " entries";
        return false;
    }
    if (!entries.empty() && moreEntriesAt(archive, entries.back().centralEnd)) {
        why = "directory holds more than " + std::to_string(declared) + " entries";
        return false;
    }
    return true;
}

} // namespace

bool COVUpgrade::UnzipFile(const char* archive, const char* targetFolder)
{
    if (!archive || !targetFolder)
        return false;
    std::string folder = targetFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    unzFile zip = unzOpen64(archive);
    if (!zip) {
        Log(kTag, "OpenZip err");
        return false;
    }
    unz_global_info64 global{};
    bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
    if (!ok)
        Log(kTag, "GetZipItemW err -1");
    else
        ok = UnzipEntries(zip, archive, folder, global.number_entry);
    unzClose(zip);
    Log(kTag, ok ? "ok" : "err");
    return ok;
}

bool COVUpgrade::UnzipEntries(void* archive, const std::string& path, const std::string& folder,
                              uint64_t count)
{
    unzFile zip = static_cast<unzFile>(archive);
    // Every name and size is checked before anything is written.
    std::vector<Entry> entries;
    std::string why;
    if (!listEntries(zip, path, count, entries, why)) {
        Log(kTag, "archive refused: %s", why.c_str());
        return false;
    }
    // An archive read as holding nothing installs nothing: no success without an update.
    if (entries.empty()) {
        Log(kTag, "archive refused: no entry");
        return false;
    }
    if (!IsInstallRunning())
        return false;
    // All or nothing: every file is staged first, then swapped in at once.
    setup::InstallTransaction swap(folder);
    if (!swap.Begin()) {
        Log(kTag, "staging in [%s] err: %s", folder.c_str(), swap.Error().c_str());
        return false;
    }
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (i > 0 && unzGoToNextFile(zip) != UNZ_OK)
            return false;
        if (entry.relative.empty()) {
            // top level: skipped
        } else if (entry.folder) {
            swap.AddFolder(entry.relative);
        } else {
            std::string relative = entry.relative;
            Emit(evt_unzip, 0, folder + "/" + relative);
            if (isUpdater(relative)) {
                // The running updater's file stays as "u.old" once the new one is in.
                relative = "ovupd";
                swap.KeepReplaced(relative, "u.old");
            }
            const std::string target = folder + "/" + relative;
            struct stat st {};
            const bool replaces = swap.IsInstalled(relative, &st) && S_ISREG(st.st_mode);
            const mode_t mode = entry.mode ? entry.mode
                                : replaces ? static_cast<mode_t>(st.st_mode & 0755)
                                           : 0;
            const bool staged =
                setup::IsSettingsFile(relative)
                    ? stageSettings(zip, swap, relative, entry, mode)
                    : unpackEntry(zip, swap.OpenStaged(relative, mode ? mode : 0644), entry, mode);
            if (!staged) {
                Log(kTag, "UnzipItem [%zu] [%s] err", i, target.c_str());
                return false;
            }
        }
        ReportProgress(evt_inst_progress, static_cast<double>(i + 1) / static_cast<double>(entries.size()));
        if (!IsInstallRunning())
            return false;
    }
    if (!swap.SwapIn()) {
        Log(kTag, "swap into [%s] err, nothing changed: %s", folder.c_str(), swap.Error().c_str());
        return false;
    }
    if (!swap.Commit()) {
        Log(kTag, "swap into [%s] not completed: %s", folder.c_str(), swap.Error().c_str());
        return false;
    }
    return true;
}
