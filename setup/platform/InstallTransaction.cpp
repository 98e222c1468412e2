#include "setup/platform/InstallTransaction.h"

#include "setup/platform/SetupFiles.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

// The names the updater has always used, so that what any version left is found.
const char kStage[] = ".ovupd-stage/";
const char kAside[] = ".ovupd-aside/";
const char kReserved[] = ".ovupd-";
const char kJournal[] = ".journal";
const char kDone[] = "done";

bool exists(const std::string& path, bool* folder = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (folder)
        *folder = S_ISDIR(st.st_mode);
    return true;
}

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A "/"-separated path inside the folder: no empty, "." or ".." part, and
// not in the transaction's own folders.
bool validPath(const std::string& path)
{
    if (path.empty() || path.rfind(kReserved, 0) == 0)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The folders of a path, outermost first ("a", "a/b" for "a/b/c").
std::vector<std::string> parentsOf(const std::string& path)
{
    std::vector<std::string> parents;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        parents.push_back(path.substr(0, slash));
    return parents;
}

// The folder held exclusively by this open file description; -1 when it
// cannot be opened or another transaction holds it.
int lockFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Under the folder's lock: puts back what an unfinished journal did, then
// drops the staging and aside folders.
void recoverLocked(const std::string& folder)
{
    const std::string aside = folder + kAside;
    std::vector<std::pair<char, std::string>> steps;
    std::ifstream journal(aside + kJournal);
    std::string line;
    bool done = false;
    while (std::getline(journal, line)) {
        done = line == kDone;
        if (line.size() > 2 && line[1] == ' ' && validPath(line.substr(2)))
            steps.emplace_back(line[0], line.substr(2));
    }
    if (!done) {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            const std::string target = folder + it->second;
            const std::string old = aside + it->second;
            if (it->first == 'd')
                ::rmdir(target.c_str());
            else if (it->first == 'n')
                ::unlink(target.c_str());
            else if (it->first == 'f' && exists(old))
                std::rename(old.c_str(), target.c_str());
        }
    }
    RemoveTree(aside);
    RemoveTree(folder + kStage);
}

} // namespace

// One journal line: the kind ('d' folder made, 'f' file replaced, 'n' new
// file) and the path.
struct InstallTransaction::Step {
    char kind;
    std::string path;
};

InstallTransaction::InstallTransaction(std::string folder) : m_folder(withSlash(std::move(folder))) {}

InstallTransaction::~InstallTransaction()
{
    Rollback();
}

bool InstallTransaction::Begin()
{
    if (m_lock >= 0 || m_folder.size() < 2 || m_folder[0] != '/')
        return false;
    m_lock = lockFolder(m_folder);
    if (m_lock < 0)
        return false;
    recoverLocked(m_folder);
    if (::mkdir((m_folder + kStage).c_str(), 0700) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    return true;
}

std::string InstallTransaction::Stage(const std::string& path)
{
    if (m_lock < 0 || m_swapping || !validPath(path))
        return std::string();
    const std::string staged = m_folder + kStage + path;
    if (!MakeDirs(staged))
        return std::string();
    if (std::find(m_files.begin(), m_files.end(), path) == m_files.end())
        m_files.push_back(path);
    return staged;
}

bool InstallTransaction::Stage(const std::string& path, const void* data, size_t size, unsigned mode)
{
    const std::string staged = Stage(path);
    return !staged.empty() && ReplaceFile(staged, data, size, mode);
}

void InstallTransaction::AddFolder(const std::string& path)
{
    if (validPath(path))
        m_folders.push_back(path + "/");
}

void InstallTransaction::KeepReplaced(const std::string& path, const std::string& keepOldAs)
{
    if (validPath(path) && validPath(keepOldAs))
        m_keep.emplace_back(path, keepOldAs);
}

void InstallTransaction::Journal(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_journal < 0 || ::write(m_journal, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
        return;
    // A step that is not written down is not taken.
    ::close(m_journal);
    m_journal = -1;
}

bool InstallTransaction::Apply(const Step& step)
{
    const std::string target = m_folder + step.path;
    bool folder = false;
    const bool there = exists(target, &folder);
    if (step.kind == 'd') {
        if (there)
            return true;
        Journal("d " + step.path);
        if (m_journal < 0 || ::mkdir(target.c_str(), 0755) != 0)
            return false;
        m_made.push_back(target);
        return true;
    }
    // A folder where the file goes is not the installation's to move.
    if (there && folder)
        return false;
    std::string aside;
    if (there) {
        aside = m_folder + kAside + step.path;
        Journal("f " + step.path);
        if (m_journal < 0 || !MakeDirs(aside) || std::rename(target.c_str(), aside.c_str()) != 0)
            return false;
    } else {
        Journal("n " + step.path);
        if (m_journal < 0)
            return false;
    }
    m_placed.emplace_back(target, aside);
    return std::rename((m_folder + kStage + step.path).c_str(), target.c_str()) == 0;
}

bool InstallTransaction::SwapIn()
{
    if (m_lock < 0 || m_swapping)
        return false;
    m_swapping = true;
    const std::string aside = m_folder + kAside;
    if (::mkdir(aside.c_str(), 0700) != 0) {
        Rollback();
        return false;
    }
    m_journal = ::open((aside + kJournal).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::vector<Step> steps;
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
            Rollback();
            return false;
        }
    }
    return true;
}

void InstallTransaction::Rollback()
{
    if (m_lock < 0)
        return;
    bool back = true;
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        const auto& [target, aside] = *it;
        if (aside.empty())
            ::unlink(target.c_str());
        else if (exists(aside))
            back = std::rename(aside.c_str(), target.c_str()) == 0 && back;
    }
    if (back)
        m_placed.clear();
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        ::rmdir(it->c_str());
    End();
}

void InstallTransaction::Commit()
{
    if (m_lock < 0)
        return;
    if (m_journal >= 0) {
        ::fsync(m_journal);
        Journal(kDone);
    }
    m_placed.clear();
    // Every new file is in: the old ones go, but those to keep.
    for (const auto& [path, keepAs] : m_keep) {
        const std::string old = m_folder + kAside + path;
        const std::string kept = m_folder + keepAs;
        if (exists(old)) {
            std::remove(kept.c_str());
            std::rename(old.c_str(), kept.c_str());
        }
    }
    End();
}

void InstallTransaction::End()
{
    if (m_journal >= 0)
        ::close(m_journal);
    m_journal = -1;
    RemoveTree(m_folder + kStage);
    // Old files that could not be put back stay, with the journal, for Recover.
    if (m_placed.empty())
        RemoveTree(m_folder + kAside);
    m_files.clear();
    m_folders.clear();
    m_keep.clear();
    m_made.clear();
    m_placed.clear();
    m_swapping = false;
    ::close(m_lock);
    m_lock = -1;
}

void InstallTransaction::Recover(const std::string& folder)
{
    const std::string path = withSlash(folder);
    const int lock = lockFolder(path);
    if (lock < 0)
        return;
    recoverLocked(path);
    ::close(lock);
}

} // namespace setup
