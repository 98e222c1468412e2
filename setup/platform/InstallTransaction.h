#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace setup {

// Puts a set of files into a folder all or nothing; the installer and the
// updater both install through it. Each new file is first staged in
// ".ovupd-stage" inside the folder (same file system). SwapIn renames each
// into place, moving the file it replaces into ".ovupd-aside", and writes
// every step into a journal there before taking it. Until Commit the old
// files are kept: a failure, Rollback, or the end of the object puts them
// back and removes what was added. Commit keeps the new files and drops the
// old ones. What a killed run left is undone by the next Begin or Recover.
// One transaction at a time holds the folder (a lock on it).
class InstallTransaction {
public:
    // folder: absolute, with or without a trailing "/".
    explicit InstallTransaction(std::string folder);
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Takes the folder, undoes what a killed run left there and makes the
    // staging folder; false when another transaction holds the folder or
    // the staging folder cannot be made.
    bool Begin();
    // Where to write the new file for path ("/"-separated, inside the
    // folder); its folders in the staging area are made. "" when the path is
    // refused or a folder cannot be made.
    std::string Stage(const std::string& path);
    // Writes the new file for path with mode, synced.
    bool Stage(const std::string& path, const void* data, size_t size, unsigned mode);
    // A folder the new files need, made at SwapIn when missing.
    void AddFolder(const std::string& path);
    // After Commit, the file that path replaced stays as keepOldAs (a path
    // in the folder) instead of being dropped.
    void KeepReplaced(const std::string& path, const std::string& keepOldAs);
    // Swaps every staged file in, in the order staged; a folder where a file
    // goes is not replaced. On any failure rolls back and returns false.
    bool SwapIn();
    // Puts back every replaced file and removes what was added.
    void Rollback();
    // Keeps the new files and drops the replaced ones (but those to keep).
    void Commit();

    // Undoes a transaction that a killed run left in folder unless it was
    // committed, and removes its staging; nothing while another holds it.
    static void Recover(const std::string& folder);

private:
    struct Step;
    bool Apply(const Step& step);
    void Journal(const std::string& line);
    // Closes the journal, removes the staging (and, once nothing waits to be
    // put back, the aside folder) and gives the folder up.
    void End();

    std::string m_folder; // ends with "/"
    int m_lock = -1;      // the folder, locked while the transaction is open
    bool m_swapping = false;
    std::vector<std::string> m_files;   // staged, in order
    std::vector<std::string> m_folders; // needed, each ending with "/"
    std::vector<std::pair<std::string, std::string>> m_keep;
    // What SwapIn did, undone in reverse: folders made, and files placed
    // with where their predecessor went ("" when none). What stays in
    // m_placed could not be put back and waits for Recover.
    std::vector<std::string> m_made;
    std::vector<std::pair<std::string, std::string>> m_placed;
    int m_journal = -1;
};

} // namespace setup
