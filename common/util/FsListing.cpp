/*
 * Walks folders with Boost.Filesystem and returns the files found, as one flat list or grouped by
 * folder. A single walker reports files and visible sub-folders to callbacks, and the two
 * collectors recurse from the folder callback. The text overloads run the path version into a
 * temporary container and convert the result. Output containers are added to and not cleared, so a
 * reused one keeps its old entries.
 */
#include "common/util/FsListing.h"

#include <boost/filesystem.hpp>
#include <functional>

namespace OHelper {
namespace fs {
namespace {

namespace bfs = boost::filesystem;

bool isFolder(const path& folder)
{
    // The error_code overload turns a failed lookup into false where the other one would throw.
    boost::system::error_code ec;
    return bfs::is_directory(bfs::path(folder.string()), ec);
}

// Calls onFile for each file of folder and onFolder for each sub-folder whose
// name does not start with "."; false when the folder cannot be opened.
bool forEachEntry(const path& folder, const std::function<void(const path&)>& onFile,
                  const std::function<void(const path&)>& onFolder)
{
    boost::system::error_code ec;
    bfs::directory_iterator it(bfs::path(folder.string()), ec);
    if (ec)
        return false;
    for (; it != bfs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The entry is built on the caller's folder, with the same path type, and not on Boost's
        // own path.
        path entry(folder);
        entry /= path(name, folder.type());
        boost::system::error_code statusError;
        // status follows symbolic links, so a link to a folder counts as a folder. A broken link,
        // or an entry whose status cannot be read, is no directory and goes to onFile.
        if (bfs::is_directory(it->status(statusError))) {
            if (name[0] != '.')
                onFolder(entry);
        } else {
            onFile(entry);
        }
    }
    // A failed increment ends the loop just as the last entry does; ec tells the two apart.
    return !ec;
}

void collectFiles(const path& folder, std::vector<path>& files, bool recursive)
{
    forEachEntry(
        folder, [&](const path& file) { files.push_back(file); },
        [&](const path& sub) {
            if (recursive)
                collectFiles(sub, files, true);
        });
}

void collectByFolder(const path& folder, std::map<path, std::vector<path>>& files, bool createEntries)
{
    // Without this a folder gets its entry along with its first file. If folder a holds a file and
    // an empty sub-folder b, the map has a alone, but a and b with createEntries.
    if (createEntries)
        files[folder];
    forEachEntry(
        folder, [&](const path& file) { files[folder].push_back(file); },
        [&](const path& sub) { collectByFolder(sub, files, createEntries); });
}

// Declared without a body, so a text type other than the two specialised below does not link.
template <typename Text> Text textOf(const path& p);

template <> std::string textOf<std::string>(const path& p)
{
    return p.string();
}

template <> std::wstring textOf<std::wstring>(const path& p)
{
    return p.wstring();
}

template <typename Text> bool listAsText(const path& folder, std::vector<Text>& files, bool recursive)
{
    std::vector<path> paths;
    const bool ok = list_files(folder, paths, recursive);
    for (const path& p : paths)
        files.push_back(textOf<Text>(p));
    return ok;
}

template <typename Text>
bool groupAsText(const path& folder, std::map<Text, std::vector<Text>>& files, bool createEntries)
{
    std::map<path, std::vector<path>> paths;
    const bool ok = list_file_paths(folder, paths, createEntries);
    for (const auto& [dir, list] : paths) {
        // Indexing creates the key even when list is empty, so the empty entries made for
        // createEntries survive the conversion.
        std::vector<Text>& texts = files[textOf<Text>(dir)];
        for (const path& p : list)
            texts.push_back(textOf<Text>(p));
    }
    return ok;
}

} // namespace

bool list_files(const path& folder, std::vector<path>& files, bool recursive)
{
    if (!isFolder(folder))
        return false;
    collectFiles(folder, files, recursive);
    return true;
}

bool list_files(const path& folder, std::vector<std::string>& files, bool recursive)
{
    return listAsText(folder, files, recursive);
}

bool list_files(const path& folder, std::vector<std::wstring>& files, bool recursive)
{
    return listAsText(folder, files, recursive);
}

bool list_file_paths(const path& folder, std::map<path, std::vector<path>>& files, bool createEntries)
{
    if (!isFolder(folder))
        return false;
    collectByFolder(folder, files, createEntries);
    return true;
}

bool list_file_paths(const path& folder, std::map<std::string, std::vector<std::string>>& files,
                     bool createEntries)
{
    return groupAsText(folder, files, createEntries);
}

bool list_file_paths(const path& folder, std::map<std::wstring, std::vector<std::wstring>>& files,
                     bool createEntries)
{
    return groupAsText(folder, files, createEntries);
}

} // namespace fs
} // namespace OHelper
