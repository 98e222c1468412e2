#pragma once

#include "setup/platform/NoFollowPath.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace setup {

// Puts a set of files into a folder all or nothing; the installer and the
// updater both install through it. Each new file is first staged in
// ".ovupd-stage" inside the folder (same file system). SwapIn writes its whole
// plan into a journal in ".ovupd-aside", puts that on disk, then renames each
// file into place, the one it replaces kept in ".ovupd-aside" (a link to it
// made first, so that no name is ever missing). Until
// Commit the old files are kept: a failure, Rollback, or the end of the object
// puts them back and removes what was added. Commit writes "done" and keeps
// the new files. What a killed run left is undone (or, after "done",
// finished) by the next Begin or Recover. Every path is walked below the open
// folder without following a link. One transaction at a time holds the
// folder (a lock on it).
class InstallTransaction {
public:
    // What Recover found and did.
    enum class Recovery {
        kNothing,    // no unfinished transaction changed the folder
        kRestored,   // a transaction that was not done was undone
        kFinished,   // a done transaction's old files were dropped
        kIncomplete, // something could not be put back: the aside folder and the journal stay
        kBusy,       // another transaction holds the folder
    };

    // folder: absolute, with or without a trailing "/".
    explicit InstallTransaction(std::string folder);
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Takes the folder, undoes what a killed run left there and makes the
    // staging folder; false (Error says why) when another transaction holds
    // the folder, a killed run's files could not be put back, or the staging
    // folder cannot be made.
    bool Begin();
    // A new file for path ("/"-separated, inside the folder) in the staging
    // area, open for writing with mode; its folders there are made. -1 when
    // the path is refused or the file cannot be made.
    int OpenStaged(const std::string& path, unsigned mode);
    // Writes the new file for path with mode, synced; with ownerOf, owned as
    // that file is when root writes it.
    bool Stage(const std::string& path, const void* data, size_t size, unsigned mode,
               const struct stat* ownerOf = nullptr);
    // The file at path in the folder now; false when missing, no regular file
    // (a link is not followed) or larger than maxBytes. st gets what it is.
    bool ReadInstalled(const std::string& path, std::string& bytes, size_t maxBytes,
                       struct stat* st = nullptr) const;
    // Whether anything (a link too, not followed) is at path in the folder
    // now; st gets what it is.
    bool IsInstalled(const std::string& path, struct stat* st = nullptr) const;
    // A folder the new files need, made at SwapIn when missing.
    void AddFolder(const std::string& path);
    // The file that path replaces stays as keepOldAs (a path in the folder),
    // put in place by the swap like the new files.
    void KeepReplaced(const std::string& path, const std::string& keepOldAs);
    // Swaps every staged file in, in the order staged; a folder where a file
    // goes, or a link where a folder is needed, is not replaced. On any
    // failure rolls back and returns false.
    bool SwapIn();
    // Puts back every replaced file and removes what was added.
    void Rollback();
    // Keeps the new files and drops the replaced ones; false when "done"
    // could not be written (the next Recover then undoes the swap).
    bool Commit();
    const std::string& Error() const { return m_error; }

    // Undoes a transaction that a killed run left in folder unless it was
    // done, finishes it when it was, and removes its staging; nothing while
    // another holds the folder.
    static Recovery Recover(const std::string& folder);

    // Tests stop the process at a step of the swap or the commit (named by
    // what comes next); null by default.
    using StepHook = void (*)(const char* step);
    static void SetStepHook(StepHook hook);

private:
    struct Step;
    bool Plan(std::vector<Step>& steps);
    bool WriteJournal(const std::vector<Step>& steps);
    bool Apply(const Step& step);
    bool StageKeptFiles();
    bool Fail(const std::string& why);
    // Closes the journal, removes the staging (and, once nothing waits to be
    // put back, the aside folder) and gives the folder up.
    void End();

    std::string m_folder; // ends with "/"
    UniqueFd m_dir;       // the folder, locked while the transaction is open
    UniqueFd m_stage;
    UniqueFd m_aside;
    UniqueFd m_journal;
    bool m_swapping = false;
    std::string m_error;
    std::vector<std::string> m_files;   // staged, in order
    std::vector<std::string> m_folders; // needed
    std::vector<std::pair<std::string, std::string>> m_keep;
    // What SwapIn did, undone in reverse: folders made, and files placed
    // (with whether one was replaced). What stays in m_placed could not be
    // put back and waits for Recover.
    std::vector<std::string> m_made;
    std::vector<std::pair<std::string, bool>> m_placed;
};

} // namespace setup
