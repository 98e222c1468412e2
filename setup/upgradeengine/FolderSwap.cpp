/*
 * Replaces a set of files in a folder as one step that can be undone, even after the process died
 * halfway. New files are written under a stage folder, then Commit moves each old file to an aside
 * folder and renames the new one into its place, noting each step in a journal beforehand. A
 * failed step makes RollBack reverse the moves from memory, while Recover does it from the journal
 * a previous run left. Begin has to succeed before Stage or Commit does anything, and the
 * destructor clears the working folders.
 */
#include "setup/upgradeengine/FolderSwap.h"

#include "setup/platform/SetupFiles.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kStage[] = "/.ovupd-stage";
const char kAside[] = "/.ovupd-aside";
const char kJournal[] = "/.journal";
const char kDone[] = "done";

// Uses lstat, so a dangling link counts as existing and is moved aside like a file.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// FTW_DEPTH reports a folder after its contents (FTW_DP), so rmdir finds it empty. A nonzero
// result ends the walk.
int removeEntry(const char* path, const struct stat*, int kind, FTW*)
{
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// The folder and everything in it, links not followed.
void removeTree(const std::string& path)
{
    if (exists(path))
        ::nftw(path.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The folders of a relative path, outermost first ("a", "a/b" for "a/b/c").
std::vector<std::string> parentsOf(const std::string& relative)
{
    std::vector<std::string> parents;
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
        parents.push_back(relative.substr(0, slash));
    return parents;
}

} // namespace

// One journal line: the kind ('d' folder made, 'f' file replaced, 'n' new
// file) and the relative path.
struct FolderSwap::Step {
    char kind;
    std::string relative;
};

FolderSwap::FolderSwap(std::string folder) : m_folder(std::move(folder)) {}

FolderSwap::~FolderSwap()
{
    if (m_journal >= 0)
        ::close(m_journal);
    if (!m_stage.empty())
        removeTree(m_stage);
    // Old files that could not be put back stay, with the journal, for Recover.
    if (!m_aside.empty() && m_placed.empty())
        removeTree(m_aside);
}

bool FolderSwap::Begin()
{
    // Leftovers must go first: mkdir below fails on a stage folder that still exists.
    Recover(m_folder);
    const std::string stage = m_folder + kStage;
    if (::mkdir(stage.c_str(), 0700) != 0)
        return false;
    m_stage = stage;
    return true;
}

std::string FolderSwap::Stage(const std::string& relative)
{
    // The staging and aside folders are no place for new files.
    if (m_stage.empty() || relative.empty() || relative.rfind(".ovupd-", 0) == 0)
        return std::string();
    const std::string path = m_stage + "/" + relative;
    if (!setup::MakeDirs(path))
        return std::string();
    // A path staged twice is listed once, since a second swap step would find its staged file
    // already moved.
    if (std::find(m_files.begin(), m_files.end(), relative) == m_files.end())
        m_files.push_back(relative);
    return path;
}

void FolderSwap::AddFolder(const std::string& relative)
{
    // The trailing slash makes parentsOf yield the folder itself too: "a/b/" gives "a" and "a/b".
    m_folders.push_back(relative + "/");
}

void FolderSwap::KeepReplaced(const std::string& relative, const std::string& keepOldAs)
{
    m_keep.emplace_back(relative, keepOldAs);
}

// Failure shows only as m_journal being -1, which Apply checks before it touches the disk.
void FolderSwap::Journal(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_journal < 0 || ::write(m_journal, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
        return;
    // A step that is not written down is not taken.
    ::close(m_journal);
    m_journal = -1;
}

bool FolderSwap::Apply(const Step& step)
{
    const std::string target = m_folder + "/" + step.relative;
    if (step.kind == 'd') {
        // A folder already there is not journaled, so no undo tries to remove it.
        if (exists(target))
            return true;
        Journal("d " + step.relative);
        if (m_journal < 0 || ::mkdir(target.c_str(), 0755) != 0)
            return false;
        m_made.push_back(target);
        return true;
    }
    std::string aside;
    if (exists(target)) {
        aside = m_aside + "/" + step.relative;
        Journal("f " + step.relative);
        if (m_journal < 0 || !setup::MakeDirs(aside) || ::rename(target.c_str(), aside.c_str()) != 0)
            return false;
    } else {
        Journal("n " + step.relative);
        if (m_journal < 0)
            return false;
    }
    // Recorded before the rename, so that if it fails RollBack still puts the old file back. An
    // empty aside marks a file that had no predecessor.
    m_placed.emplace_back(target, aside);
    return ::rename((m_stage + "/" + step.relative).c_str(), target.c_str()) == 0;
}

bool FolderSwap::Commit()
{
    if (m_stage.empty())
        return false;
    const std::string aside = m_folder + kAside;
    if (::mkdir(aside.c_str(), 0700) != 0)
        return false;
    m_aside = aside;
    m_journal = ::open((m_aside + kJournal).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_journal < 0)
        return false;
    std::vector<Step> steps;
    // Folders come before the files in them. Repeated parents do no harm, as Apply accepts an
    // existing folder.
    for (const std::string& folder : m_folders)
        for (const std::string& parent : parentsOf(folder))
            steps.push_back({'d', parent});
    for (const std::string& file : m_files) {
        for (const std::string& parent : parentsOf(file))
            steps.push_back({'d', parent});
        steps.push_back({'f', file});
    }
    for (const Step& step : steps) {
        if (!Apply(step)) {
            RollBack();
            return false;
        }
    }
    ::fsync(m_journal);
    // Written only after the last step, this line tells Recover to keep the new files.
    Journal(kDone);
    // An empty m_placed lets the destructor delete the aside folder with the old files.
    m_placed.clear();
    // Every new file is in: the old ones go, but those to keep.
    for (const auto& [relative, keepAs] : m_keep) {
        const std::string old = m_aside + "/" + relative;
        const std::string kept = m_folder + "/" + keepAs;
        // A file that was new has no old copy, and an earlier kept one then stays.
        if (exists(old)) {
            std::remove(kept.c_str());
            ::rename(old.c_str(), kept.c_str());
        }
    }
    return true;
}

void FolderSwap::RollBack()
{
    bool back = true;
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        const auto& [target, aside] = *it;
        if (aside.empty())
            ::unlink(target.c_str());
        else if (exists(aside))
            back = ::rename(aside.c_str(), target.c_str()) == 0 && back;
    }
    // If a restore failed, the list stays filled and the destructor leaves the aside folder alone.
    if (back)
        m_placed.clear();
    // Innermost first: "a/b" must go before "a" can be removed.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        ::rmdir(it->c_str());
    m_made.clear();
}

void FolderSwap::Recover(const std::string& folder)
{
    const std::string aside = folder + kAside;
    std::vector<Step> steps;
    std::ifstream journal(aside + kJournal);
    std::string line;
    bool done = false;
    while (std::getline(journal, line)) {
        // Holds only if the last line is "done"; a cut-off "don" still means undo.
        done = line == kDone;
        if (line.size() > 2 && line[1] == ' ' && line.find("..") == std::string::npos)
            steps.push_back({line[0], line.substr(2)});
    }
    if (!done) {
        // Newest first, so files leave a folder before its rmdir. A line may describe a step that
        // never happened: an 'f' without a copy in the aside folder means the old file never
        // moved, so the target is left as it is.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            const std::string target = folder + "/" + it->relative;
            if (it->kind == 'd')
                ::rmdir(target.c_str());
            else if (it->kind == 'n')
                ::unlink(target.c_str());
            else if (it->kind == 'f' && exists(aside + "/" + it->relative))
                ::rename((aside + "/" + it->relative).c_str(), target.c_str());
        }
    }
    removeTree(aside);
    removeTree(folder + kStage);
}
