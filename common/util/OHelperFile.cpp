/*
 * Offers file functions on plain text paths, most of them thin calls into the fs functions, with
 * Boost.Filesystem used for removing and scanning whole trees. A scan runs from ScanFolder into
 * scanDirectory, which calls itself for each real sub-folder and hands each entry to addScanEntry.
 * The caller's containers are passed down by reference in ScanOutputs and are appended to, never
 * cleared.
 */
#include "common/util/OHelperFile.h"

#include "common/util/FsListing.h"
#include "common/util/FsOperations.h"

#include <boost/filesystem.hpp>
#include <iostream>

namespace OHelper {
namespace {

namespace bfs = boost::filesystem;

bool isHiddenName(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

// The outputs of one scan.
struct ScanOutputs {
    // Length in bytes of the folder text as the caller gave it; that many bytes are cut from the
    // front of each full path.
    size_t rootLength;
    std::vector<fs::stcFileInfo>& files;
    std::vector<fs::stcFolderInfo>& folders;
    // Runs parallel to files: the same index means the same file. folderRelativePaths pairs with
    // folders in the same way.
    std::vector<std::string>& fileRelativePaths;
    std::vector<fs::stcFolderInfo>& folderRelativePaths;
    int64_t& totalSize;
};

// One walked entry added to the scan's outputs; throws when it cannot be read.
void addScanEntry(const bfs::directory_entry& entry, ScanOutputs& out)
{
    const std::string full = entry.path().string();
    // With the root /a/b the entry /a/b/c.txt becomes /c.txt. The min keeps substr from throwing
    // if the full text were shorter than the root.
    const std::string relative = full.substr(std::min(out.rootLength, full.size()));
    const int64_t modified = static_cast<int64_t>(bfs::last_write_time(entry.path()));
    const bool hidden = isHiddenName(entry.path().filename().string());
    // status follows links, so a link to a folder is listed as a folder although the walk does not
    // enter it.
    if (bfs::is_directory(entry.status())) {
        out.folders.push_back(fs::stcFolderInfo{full, modified, hidden});
        out.folderRelativePaths.push_back(fs::stcFolderInfo{relative, modified, hidden});
        return;
    }
    // Read before anything is stored: if it throws, neither file list nor the total has changed
    // and the lists stay parallel.
    const int64_t size = static_cast<int64_t>(bfs::file_size(entry.path()));
    out.files.push_back(fs::stcFileInfo{full, size, modified, hidden});
    out.fileRelativePaths.push_back(relative);
    out.totalSize += size;
}

void reportScanError(const bfs::path& p, const boost::system::error_code& ec)
{
    // A folder the user may not read counts as empty, silently.
    if (ec != boost::system::errc::permission_denied)
        std::cerr << p.string() << ": " << ec.message() << std::endl;
}

// Adds every entry below dir, descending into real folders (not links). An
// entry or folder that cannot be read is reported and the walk goes on with
// the next one.
void scanDirectory(const bfs::path& dir, ScanOutputs& out)
{
    boost::system::error_code ec;
    bfs::directory_iterator it(dir, ec);
    // An error from opening the folder or from stepping on ends the loop through ec and is
    // reported once below it.
    for (; !ec && it != bfs::directory_iterator(); it.increment(ec)) {
        try {
            addScanEntry(*it, out);
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
        boost::system::error_code typeError;
        // symlink_status looks at the link itself, so a link back to a parent folder cannot make
        // the walk endless. The check also runs after addScanEntry has thrown, so a folder that
        // could not be listed may still be entered.
        if (it->symlink_status(typeError).type() == bfs::directory_file)
            scanDirectory(it->path(), out);
    }
    if (ec)
        reportScanError(dir, ec);
}

} // namespace

namespace fs {

// Leaves info untouched when there is no such file. After that the result is true even if the size
// or time cannot be read; they then hold 0 or -1.
bool GetFileInfo(const std::string& filePath, stcFileInfo& info)
{
    const path p(filePath);
    if (!exists_file(p))
        return false;
    info.filePath = filePath;
    info.fileSize = static_cast<int64_t>(file_size(p));
    info.modifyTime = last_write_time(p);
    info.hidden = isHiddenName(p.filename().string());
    return true;
}

} // namespace fs

bool IsDirExist(const std::string& path)
{
    return fs::exists_directory(fs::path(path));
}

bool IsFileExist(const std::string& path)
{
    return fs::exists_file(fs::path(path));
}

uint64_t GetFileSize(const std::string& path)
{
    return fs::file_size(fs::path(path), true);
}

// A bare name such as b.txt has an empty parent; /a/b.txt gives /a.
std::string GetParentPath(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

std::string GetFileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string GetFileExt(const std::string& path)
{
    return fs::path(path).extension().string();
}

std::string GetModuleDir()
{
    return fs::module_dir().string();
}

std::vector<std::string> ListDirectory(const std::string& folder)
{
    std::vector<std::string> files;
    fs::list_files(fs::path(folder), files, false);
    return files;
}

// 0 means either a full volume or a failed query; the caller cannot tell them apart.
uint64_t GetFreeSpace(const std::string& path)
{
    return fs::space(fs::path(path)).available;
}

bool RemoveFile(const std::string& path)
{
    return fs::remove(fs::path(path));
}

bool FileCopy(const std::string& from, const std::string& to)
{
    return fs::copy_file(fs::path(from), fs::path(to), false);
}

// The result is a status code, 0 for success, the reverse of the bool functions around it.
int CreateDirs(const char* path)
{
    if (!path)
        return 1;
    const fs::path p(path);
    if (fs::exists_directory(p))
        return 0;
    return fs::create_directories(p) ? 0 : 1;
}

bool RemoveDir(const std::string& path, uint64_t* count)
{
    if (count)
        *count = 0;
    boost::system::error_code ec;
    const bfs::path target(path);
    if (!bfs::exists(target, ec))
        return true;
    // Counts the folder itself too, so a folder holding two files gives 3. Links are removed, not
    // followed.
    const uintmax_t removed = bfs::remove_all(target, ec);
    // Some entries may already be gone at this point, yet count stays 0.
    if (ec)
        return false;
    if (count)
        *count = removed;
    return true;
}

void GetShortPath(const std::string& path, std::string& out)
{
    // Folder names have no short form here, so the text stays as it is.
    out = path;
}

// totalSize is added to, not reset, so several folders can be summed by repeated calls; the caller
// sets it to 0 first.
void ScanFolder(const std::string& folder, std::vector<fs::stcFileInfo>& files,
                std::vector<fs::stcFolderInfo>& folders, std::vector<std::string>& fileRelativePaths,
                std::vector<fs::stcFolderInfo>& folderRelativePaths, int64_t& totalSize)
{
    boost::system::error_code ec;
    const bfs::path root(folder);
    if (!bfs::exists(root, ec))
        return;
    ScanOutputs out{folder.size(), files, folders, fileRelativePaths, folderRelativePaths, totalSize};
    scanDirectory(root, out);
}

} // namespace OHelper
