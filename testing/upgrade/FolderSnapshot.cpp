/*
 * Walks a folder recursively and flattens it into one sorted map, so that two trees can be
 * compared by comparing two maps.
 */
#include "testing/upgrade/FolderSnapshot.h"

#include "testing/TempDir.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace ovtest {

std::map<std::string, std::string> folderSnapshot(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const std::string& name : listFolder(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // Uses lstat, so a link is recorded as a link and one that points to a folder is not
        // descended into.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        const std::string mode = std::to_string(st.st_mode);
        if (S_ISDIR(st.st_mode)) {
            entries[name + "/"] = mode;
            // Inner keys are relative to the sub-folder, so each level adds its own prefix: "c" in
            // "a/b" becomes "b/c", then "a/b/c".
            for (const auto& [inner, content] : folderSnapshot(path))
                entries[name + "/" + inner] = content;
        } else if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            entries[name] = "link:" + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else {
            entries[name] = mode + ":" + readFile(path);
        }
    }
    return entries;
}

} // namespace ovtest
