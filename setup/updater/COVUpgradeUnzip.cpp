// Unpacking a patch archive over the program folder.
#include "setup/updater/COVUpgrade.h"

#include "setup/platform/SetupFiles.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kTag[] = "COVUpgrade::UnzipFile";
constexpr unsigned kMaxNameLength = 4096;
constexpr unsigned long kDosFolder = 0x10;
constexpr int kUnixHost = 3;

struct Entry {
    std::string name;
    std::string relative; // below the first component, "/"-separated; "" to skip
    bool folder = false;
    mode_t mode = 0; // permissions the archive gives, 0 for none
};

// An entry's path below its first component (every entry's first component is
// dropped); "" for one at the top level. False when it would leave the folder.
bool relativePath(const std::string& name, std::string& relative)
{
    relative.clear();
    // In files\config\app.cfg the first separator is at 5, so the scan starts at 6 and gives
    // config/app.cfg. Both kinds of slash count as separators.
    const size_t first = name.find_first_of("/\\");
    if (first == std::string::npos)
        return true;
    size_t start = first + 1;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        // Refused even where the path would come back inside the folder, as in files/a/../b.
        if (part == "..")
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
    // The extra zero byte ends a name that fills all 4096 bytes, which minizip leaves
    // unterminated.
    std::vector<char> name(kMaxNameLength + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), kMaxNameLength, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    entry.name = name.data();
    entry.folder = (info.external_fa & kDosFolder) != 0 ||
                   (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\'));
    // With a Unix host the upper 16 bits of the attributes hold the file mode. The mask drops the
    // set-id bits and write access for group and others.
    if (static_cast<int>(info.version >> 8) == kUnixHost)
        entry.mode = static_cast<mode_t>((info.external_fa >> 16) & 0755);
    return true;
}

bool isUpdater(const std::string& relative)
{
    return relative == "updatefile/ovupd" || relative == "updatefile/ovupd.exe" || relative == "ovupd" ||
           relative == "ovupd.exe";
}

// 0 when path is no regular file, the same value that stands for an archive entry without
// permissions.
mode_t existingMode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 0755) : 0;
}

// The current entry into target, written aside and renamed over it.
bool unpackEntry(unzFile zip, const std::string& target, mode_t mode)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    // A part file left by an earlier run is removed first, because O_EXCL would refuse to open
    // over it.
    const std::string part = target + ".part";
    ::unlink(part.c_str());
    const int fd =
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode ? mode : 0644);
    bool ok = fd >= 0;
    char block[16384];
    int n = 0;
    while (ok && (n = unzReadCurrentFile(zip, block, sizeof block)) > 0)
        ok = ::write(fd, block, static_cast<size_t>(n)) == n;
    // n is 0 at the end of the data and negative on a read error. Closing a fully read entry
    // checks its CRC, so damaged data fails here, before the rename.
    ok = ok && n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    if (fd >= 0) {
        // The umask may have taken bits away in open, so the wanted mode is set again.
        if (mode)
            ::fchmod(fd, mode);
        // close stands first in the expression so that it runs after a failure as well; its own
        // error counts too, as a write can fail that late.
        ok = ::close(fd) == 0 && ok;
    }
    ok = ok && std::rename(part.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(part.c_str());
    return ok;
}

} // namespace

bool COVUpgrade::UnzipFile(const char* archive, const char* targetFolder)
{
    if (!archive || !targetFolder)
        return false;
    std::string folder = targetFolder;
    // Entries are joined to the folder with a slash, so one at its end is dropped.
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
        ok = UnzipEntries(zip, folder, static_cast<unsigned long>(global.number_entry));
    unzClose(zip);
    Log(kTag, ok ? "ok" : "err");
    return ok;
}

bool COVUpgrade::UnzipEntries(void* archive, const std::string& folder, unsigned long count)
{
    unzFile zip = static_cast<unzFile>(archive);
    if (count == 0)
        return true;
    if (!IsInstallRunning())
        return false;
    // Every name is checked before anything is written: an archive with an
    // entry that leaves the folder writes nothing.
    std::vector<Entry> entries(count);
    for (unsigned long i = 0; i < count; ++i) {
        if ((i > 0 && unzGoToNextFile(zip) != UNZ_OK) || !readEntry(zip, entries[i])) {
            Log(kTag, "GetZipItemW [%lu] err", i);
            return false;
        }
        if (!relativePath(entries[i].name, entries[i].relative)) {
            Log(kTag, "entry [%lu] [%s] leaves the folder", i, entries[i].name.c_str());
            return false;
        }
    }
    // Back to the first entry, so that the second walk meets the entries in the same order as the
    // vector.
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        if (i > 0 && unzGoToNextFile(zip) != UNZ_OK)
            return false;
        if (entry.relative.empty()) {
            // top level: skipped
        } else if (entry.folder) {
            // The added slash makes MakeDirs create the last component too. For a file, further
            // down, the bare target creates just its parent folders.
            if (!setup::MakeDirs(folder + "/" + entry.relative + "/")) {
                Log(kTag, "MakeDir [%lu] err", i);
                return false;
            }
        } else {
            std::string target = folder + "/" + entry.relative;
            Emit(evt_unzip, 0, target);
            mode_t mode = entry.mode;
            if (isUpdater(entry.relative)) {
                // The updater is written to ovupd in the program folder whichever of its names the
                // archive uses, and the file already there is moved to u.old. The event above has
                // the path before this change.
                target = folder + "/ovupd";
                const std::string aside = folder + "/u.old";
                // Read before the rename below, after which target no longer exists.
                if (!mode)
                    mode = existingMode(target);
                std::remove(aside.c_str());
                std::rename(target.c_str(), aside.c_str());
            } else if (!mode) {
                mode = existingMode(target);
            }
            if (!setup::MakeDirs(target) || !unpackEntry(zip, target, mode)) {
                Log(kTag, "UnzipItem [%lu] [%s] err", i, target.c_str());
                return false;
            }
        }
        // Skipped entries count as well: after the second of four the value is 0.5.
        ReportProgress(evt_inst_progress, static_cast<double>(i + 1) / static_cast<double>(count));
        // A stop takes effect between entries, and what is already unpacked is not undone here.
        if (!IsInstallRunning())
            return false;
    }
    return true;
}
