#pragma once

#include <string>
#include <vector>

// Replaces files of a folder all or nothing. New files are first written into
// a staging folder inside it; Commit then renames each into place, moving the
// file it replaces aside, and only when every one is in are the old files
// dropped. Any failure, in staging or in Commit, leaves the folder as it was.
// A journal beside the old files lets Recover put them back after a run that
// was killed in the middle of Commit.
class FolderSwap {
public:
    // folder: without a trailing "/".
    explicit FolderSwap(std::string folder);
    // Drops whatever is still staged (and, after a failed Commit, set aside).
    ~FolderSwap();
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;

    // Makes the staging folder; false when it cannot.
    bool Begin();
    // Where to write the new file for relative (a "/"-separated path inside
    // the folder); its folders in the staging area are made. "" on failure.
    std::string Stage(const std::string& relative);
    // A folder the new files need, made at Commit when missing.
    void AddFolder(const std::string& relative);
    // After Commit, the file that relative replaced stays under keepOldAs
    // (a name in the folder) instead of being dropped.
    void KeepReplaced(const std::string& relative, const std::string& keepOldAs);
    // Moves every staged file into place; false (and nothing changed) on any failure.
    bool Commit();

    // Puts back the old files of a Commit that never ended and drops the
    // staging and aside folders that a killed run left in folder.
    static void Recover(const std::string& folder);

private:
    struct Step;
    bool Apply(const Step& step);
    void RollBack();
    void Journal(const std::string& line);

    std::string m_folder;
    std::string m_stage; // the staging folder, "" before Begin
    std::string m_aside; // the replaced files, "" until Commit
    std::vector<std::string> m_files;   // staged, in order
    std::vector<std::string> m_folders; // needed
    std::vector<std::pair<std::string, std::string>> m_keep;
    // What Commit did, undone in reverse on failure: created folders, and
    // files placed (with where their predecessor went, "" when none); what
    // stays in m_placed was not put back.
    std::vector<std::string> m_made;
    std::vector<std::pair<std::string, std::string>> m_placed;
    int m_journal = -1;
};
