#pragma once

#include <string>
#include <vector>

namespace setup {

// Puts a set of files into a folder all or nothing. Each file is first staged
// in a work folder inside the target folder (same file system), then all are
// swapped in by rename, the files they replace kept aside in the work folder.
// Any failure, or the end of the object before Commit, puts every replaced
// file back and removes what was added; Commit drops the replaced files.
class InstallTransaction {
public:
    // folder: absolute, ending with "/".
    explicit InstallTransaction(std::string folder);
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Makes the work folder; false when it cannot be made.
    bool Begin();
    // Writes path (relative, inside the folder) to the staging area, synced.
    bool Stage(const std::string& path, const void* data, size_t size, unsigned mode);
    // Swaps every staged file in, in the order staged; on a failure rolls back.
    bool SwapIn();
    void Rollback();
    // Keeps the new files and removes the replaced ones and the work folder.
    void Commit();

private:
    struct Swapped {
        std::string path;
        bool replaced = false;
    };

    bool SwapOne(const std::string& path);
    void MakeParents(const std::string& path);
    void RemoveWorkFolder();

    std::string m_folder;
    std::string m_work;
    std::vector<std::string> m_staged;
    std::vector<Swapped> m_swapped;
    std::vector<std::string> m_madeFolders;
    bool m_open = false;
};

} // namespace setup
