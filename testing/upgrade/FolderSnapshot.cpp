#include "testing/upgrade/FolderSnapshot.h"

#include "testing/TempDir.h"

#include <cstdint>
#include <sys/stat.h>

namespace ovtest {

namespace {

void addBelow(const std::string& folder, const std::string& below, std::map<std::string, std::string>& files)
{
    for (const std::string& name : listFolder(folder + "/" + below)) {
        const std::string relative = below + name;
        struct stat st {};
        ::lstat((folder + "/" + relative).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            files[relative + "/"] = std::string();
            addBelow(folder, relative + "/", files);
        } else {
            files[relative] = readFile(folder + "/" + relative) + " mode " + std::to_string(st.st_mode);
        }
    }
}

} // namespace

std::map<std::string, std::string> folderSnapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    addBelow(folder, std::string(), files);
    return files;
}

std::string incompressible(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

} // namespace ovtest
