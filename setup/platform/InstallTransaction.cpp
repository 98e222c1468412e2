/*
 * Stages files, journals the plan, then renames the files into place step by step. The calls go
 * Begin, then staging, then SwapIn, then Commit or Rollback, and the last two end in End, which
 * gives up the lock. An undo has two routes that must agree: Rollback works from m_placed and
 * m_made in the live object, while recoverLocked works from the journal after a killed run. A new
 * kind of step therefore needs changes in Plan, Apply, readJournal, undoStep and Rollback alike.
 */
#include "setup/platform/InstallTransaction.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace setup {
namespace {

// The names the updater has always used, so that what any version left is found.
const char kStage[] = ".ovupd-stage";
const char kAside[] = ".ovupd-aside";
const char kReserved[] = ".ovupd-";
const char kJournal[] = ".journal";
const char kDone[] = "done";
constexpr size_t kMaxJournal = size_t(64) << 20;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::atomic<InstallTransaction::StepHook> g_stepHook{nullptr};

// Apply and Commit call this just before the action the name stands for, so a hook that ends the
// process leaves the folder as it was before that action.
void reach(const char* step)
{
    if (const InstallTransaction::StepHook hook = g_stepHook.load())
        hook(step);
}

std::string withSlash(std::string folder)
{
    // An empty name stays empty; adding a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A path inside the folder, not in the transaction's own folders.
bool validPath(const std::string& path)
{
    // The search is anchored at position 0, so only the start of the path is tested:
    // ".ovupd-stage/x" is refused here, "sub/.ovupd-x" passes this test.
    return IsPlainRelativePath(path) && path.rfind(kReserved, 0) != 0;
}

// The folders of a path, outermost first ("a", "a/b" for "a/b/c").
std::vector<std::string> parentsOf(const std::string& path)
{
    std::vector<std::string> parents;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        parents.push_back(path.substr(0, slash));
    return parents;
}

std::string folderOf(const std::string& path)
{
    std::string folder;
    std::string name;
    SplitLast(path, folder, name);
    return folder;
}

std::string nameOf(const std::string& path)
{
    std::string folder;
    std::string name;
    SplitLast(path, folder, name);
    return name;
}

bool writeAll(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is tested before appending, so bytes never grows past maxBytes; on failure it
        // holds what was read so far.
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > maxBytes)
            return false;
        if (n == 0)
            return true;
        bytes.append(block, static_cast<size_t>(n));
    }
}

bool copyFile(int from, int to)
{
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Success includes the fsync, because the copy must be on disk before the swap relies on
        // it.
        if (n == 0)
            return ::fsync(to) == 0;
        if (!writeAll(to, block, static_cast<size_t>(n)))
            return false;
    }
}

// The folder, open and held exclusively by this open file description;
// invalid when it cannot be opened (or is a link) or another holds it.
UniqueFd lockFolder(const std::string& folder, bool& busy)
{
    UniqueFd fd = OpenFolderNoFollow(folder);
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock lasts as long as the
    // returned descriptor stays open, so the caller must keep it until its work in the folder is
    // over.
    busy = fd.Valid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0;
    return busy ? UniqueFd() : std::move(fd);
}

// A journal line read back: "f bin/app" gives kind 'f' and path "bin/app".
struct JournalStep {
    char kind;
    std::string path;
};

// The journal's complete lines; false when it is there but cannot be read.
bool readJournal(int aside, std::vector<JournalStep>& steps, bool& done)
{
    steps.clear();
    done = false;
    const int opened = ::openat(aside, kJournal, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // No journal counts as an empty one: it is synced before the first file moves, so without it
    // there is nothing to put back.
    if (opened < 0)
        return errno == ENOENT;
    const UniqueFd fd(opened);
    std::string text;
    if (!readAll(fd.Get(), text, kMaxJournal))
        return false;
    // A line cut short by a kill is no step.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        // "done" cannot be taken for a step, since its second character is no space. Paths pass
        // validPath again, so a damaged journal cannot name the transaction's own folders.
        const std::string line = text.substr(start, end - start);
        if (line == kDone)
            done = true;
        else if (line.size() > 2 && line[1] == ' ' && std::string("dfn").find(line[0]) != std::string::npos &&
                 validPath(line.substr(2)))
            steps.push_back({line[0], line.substr(2)});
    }
    return true;
}

// One journal step undone; false when a replaced file could not be put back.
bool undoStep(int dir, int aside, const JournalStep& step, bool& changed)
{
    const UniqueFd parent = OpenFolderBelow(dir, folderOf(step.path));
    const std::string name = nameOf(step.path);
    // A failed removal is no error here: the journal lists the whole plan, so the step may never
    // have been taken. A folder that holds something else also stays, as AT_REMOVEDIR removes only
    // empty ones.
    if (step.kind == 'd' || step.kind == 'n') {
        const int flags = step.kind == 'd' ? AT_REMOVEDIR : 0;
        if (parent.Valid() && ::unlinkat(parent.Get(), name.c_str(), flags) == 0)
            changed = true;
        return true;
    }
    struct stat st {};
    // The copy in the aside folder is the evidence that the step was begun, which also lets an
    // interrupted recovery run again.
    if (!StatBelow(aside, step.path, st))
        return true; // not moved aside, or already put back
    // If the old file was linked aside but never replaced, both names are the same file; rename
    // then succeeds without doing anything, and the spare name goes with the aside folder.
    const UniqueFd from = OpenFolderBelow(aside, folderOf(step.path));
    if (!parent.Valid() || !from.Valid() ||
        ::renameat(from.Get(), name.c_str(), parent.Get(), name.c_str()) != 0)
        return false;
    changed = true;
    return true;
}

// Under the folder's lock: puts back what an unfinished journal did (or drops
// the old files of a done one), then the staging.
InstallTransaction::Recovery recoverLocked(int dir)
{
    using Recovery = InstallTransaction::Recovery;
    Recovery result = Recovery::kNothing;
    const UniqueFd aside(::openat(dir, kAside, kFolderFlags));
    // errno is saved at once, before another call can change it. Only ENOENT means there is no
    // earlier run to deal with; any other error leads to kIncomplete, so that old files are not
    // dropped unseen.
    const int openError = aside.Valid() ? 0 : errno;
    if (openError != ENOENT) {
        std::vector<JournalStep> steps;
        bool done = false;
        if (!aside.Valid() || !readJournal(aside.Get(), steps, done)) {
            result = Recovery::kIncomplete;
        } else if (done) {
            result = Recovery::kFinished;
        } else {
            bool back = true;
            bool changed = false;
            // Newest step first, so files leave a folder before the folder itself is removed.
            // undoStep stands left of && so that one failure does not stop the remaining steps.
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                back = undoStep(dir, aside.Get(), *it, changed) && back;
            result = !back ? Recovery::kIncomplete : changed ? Recovery::kRestored : Recovery::kNothing;
        }
    }
    // When something could not be put back, the aside folder may hold the last copy of a replaced
    // file.
    if (result != Recovery::kIncomplete)
        RemoveTreeAt(dir, kAside);
    // The staging can go in every case, because it holds only files that were not yet put in
    // place.
    RemoveTreeAt(dir, kStage);
    return result;
}

} // namespace

// One planned change: the kind ('d' folder made, 'f' file replaced, 'n' new
// file) and the path.
struct InstallTransaction::Step {
    char kind;
    std::string path;
};

// The hook is shared by all transactions in the process, hence the atomic.
void InstallTransaction::SetStepHook(StepHook hook)
{
    g_stepHook = hook;
}

InstallTransaction::InstallTransaction(std::string folder) : m_folder(withSlash(std::move(folder))) {}

// After a Commit or an earlier Rollback the folder is already given up and this does nothing.
InstallTransaction::~InstallTransaction()
{
    Rollback();
}

// Returns false so that a caller can record the reason and leave in one statement.
bool InstallTransaction::Fail(const std::string& why)
{
    m_error = why;
    return false;
}

bool InstallTransaction::Begin()
{
    // The size test refuses "" and "/". A second Begin while the folder is held is refused too.
    if (m_dir.Valid() || m_folder.size() < 2 || m_folder[0] != '/')
        return Fail("not an absolute folder: " + m_folder);
    bool busy = false;
    UniqueFd dir = lockFolder(m_folder, busy);
    if (!dir.Valid())
        return Fail(busy ? "another installation holds " + m_folder : "cannot open " + m_folder);
    // Recovery comes before the staging folder is made, as it removes any old one, and mkdirat
    // would fail on a leftover.
    if (recoverLocked(dir.Get()) == Recovery::kIncomplete)
        return Fail("files an interrupted installation replaced could not be put back; they stay in " +
                    m_folder + kAside);
    if (::mkdirat(dir.Get(), kStage, 0700) != 0)
        return Fail("cannot make " + m_folder + kStage);
    m_stage = UniqueFd(::openat(dir.Get(), kStage, kFolderFlags));
    if (!m_stage.Valid()) {
        RemoveTreeAt(dir.Get(), kStage);
        return Fail("cannot open " + m_folder + kStage);
    }
    // m_dir is set last because the other methods take it as the sign of an open transaction. On
    // an earlier return the local descriptor closes and frees the lock.
    m_dir = std::move(dir);
    return true;
}

// The caller owns the returned descriptor. The path is listed as soon as the file exists, before
// any byte is written, so SwapIn belongs after all writes have succeeded. Staging a path again
// replaces the earlier file but keeps its place in the order.
int InstallTransaction::OpenStaged(const std::string& path, unsigned mode)
{
    // Once SwapIn has begun, the list of files is fixed and nothing more may be staged.
    if (!m_dir.Valid() || m_swapping || !validPath(path))
        return -1;
    const UniqueFd parent = OpenFolderBelow(m_stage.Get(), folderOf(path), true, 0700);
    if (!parent.Valid())
        return -1;
    const std::string name = nameOf(path);
    ::unlinkat(parent.Get(), name.c_str(), 0);
    const int fd =
        ::openat(parent.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
        m_files.push_back(path);
    return fd;
}

bool InstallTransaction::Stage(const std::string& path, const void* data, size_t size, unsigned mode,
                               const struct stat* ownerOf)
{
    const UniqueFd fd(OpenStaged(path, mode));
    if (!fd.Valid() || !writeAll(fd.Get(), static_cast<const char*>(data), size))
        return false;
    // The owner is changed before the mode, because a change of owner can clear the set-user-ID
    // and set-group-ID bits that fchmod then sets.
    if (ownerOf && ::geteuid() == 0 && ::fchown(fd.Get(), ownerOf->st_uid, ownerOf->st_gid) != 0)
        return false;
    // fchmod gives the exact mode; the one passed to open was reduced by the umask.
    return ::fchmod(fd.Get(), mode) == 0 && ::fsync(fd.Get()) == 0;
}

bool InstallTransaction::ReadInstalled(const std::string& path, std::string& bytes, size_t maxBytes,
                                       struct stat* st) const
{
    if (!m_dir.Valid() || !validPath(path))
        return false;
    const UniqueFd parent = OpenFolderBelow(m_dir.Get(), folderOf(path));
    if (!parent.Valid())
        return false;
    // O_NONBLOCK keeps the open from hanging on a named pipe, which the regular-file test then
    // refuses.
    const UniqueFd fd(
        ::openat(parent.Get(), nameOf(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<size_t>(info.st_size) > maxBytes)
        return false;
    if (st)
        *st = info;
    // The limit is applied again while reading, since the file may have grown after fstat.
    return readAll(fd.Get(), bytes, maxBytes);
}

bool InstallTransaction::IsInstalled(const std::string& path, struct stat* st) const
{
    struct stat info {};
    if (!m_dir.Valid() || !validPath(path) || !StatBelow(m_dir.Get(), path, info))
        return false;
    if (st)
        *st = info;
    return true;
}

// A refused path is dropped without an error, and so are the pairs given to KeepReplaced.
void InstallTransaction::AddFolder(const std::string& path)
{
    if (validPath(path))
        m_folders.push_back(path);
}

void InstallTransaction::KeepReplaced(const std::string& path, const std::string& keepOldAs)
{
    if (validPath(path) && validPath(keepOldAs))
        m_keep.emplace_back(path, keepOldAs);
}

// The file each kept path replaces is staged under its keeping name: linked
// when the file system allows, else copied.
bool InstallTransaction::StageKeptFiles()
{
    for (const auto& [path, keepAs] : m_keep) {
        // Nothing is kept when path was not staged, is not installed yet or is no regular file;
        // that is no failure.
        struct stat st {};
        if (std::find(m_files.begin(), m_files.end(), path) == m_files.end() ||
            !StatBelow(m_dir.Get(), path, st) || !S_ISREG(st.st_mode))
            continue;
        const UniqueFd from = OpenFolderBelow(m_dir.Get(), folderOf(path));
        const UniqueFd to = OpenFolderBelow(m_stage.Get(), folderOf(keepAs), true, 0700);
        const std::string name = nameOf(path);
        const std::string keptName = nameOf(keepAs);
        if (!from.Valid() || !to.Valid())
            return Fail("cannot keep " + path);
        ::unlinkat(to.Get(), keptName.c_str(), 0);
        // A link costs no room and keeps the old file's owner, mode and times; the copy below
        // takes over only the content and mode bits.
        if (::linkat(from.Get(), name.c_str(), to.Get(), keptName.c_str(), 0) != 0) {
            const UniqueFd in(::openat(from.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            const UniqueFd out(::openat(to.Get(), keptName.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        st.st_mode & 07777));
            if (!in.Valid() || !out.Valid() || !copyFile(in.Get(), out.Get()))
                return Fail("cannot keep " + path + " as " + keepAs);
        }
        // From here the kept file is an ordinary staged file, so Plan, the journal and the undo
        // treat it like any other. This is why StageKeptFiles must run before Plan.
        if (std::find(m_files.begin(), m_files.end(), keepAs) == m_files.end())
            m_files.push_back(keepAs);
    }
    return true;
}

// Turns the lists into ordered steps, each folder once and before anything inside it. With an
// empty folder, the staged file "a/b/c" gives "d a", "d a/b", "n a/b/c"; if all of it is there
// already, just "f a/b/c". Nothing is changed on disk, so a refusal here needs no undoing.
bool InstallTransaction::Plan(std::vector<Step>& steps)
{
    std::set<std::string> planned;
    const auto needFolder = [&](const std::string& folder) {
        // A folder seen before is already there or already planned; a second 'd' step would make
        // mkdirat fail.
        if (!planned.insert(folder).second)
            return true;
        struct stat st {};
        if (!StatBelow(m_dir.Get(), folder, st)) {
            steps.push_back({'d', folder});
            return true;
        }
        // A link or a file where a folder goes is not the installation's to follow or replace.
        return S_ISDIR(st.st_mode) || Fail("no folder where " + folder + " goes");
    };
    for (const std::string& folder : m_folders) {
        for (const std::string& parent : parentsOf(folder))
            if (!needFolder(parent))
                return false;
        if (!needFolder(folder))
            return false;
    }
    for (const std::string& file : m_files) {
        for (const std::string& parent : parentsOf(file))
            if (!needFolder(parent))
                return false;
        struct stat st {};
        if (!StatBelow(m_dir.Get(), file, st))
            steps.push_back({'n', file});
        else if (S_ISDIR(st.st_mode))
            return Fail("a folder is where " + file + " goes");
        else
            steps.push_back({'f', file});
    }
    return true;
}

// The whole plan on disk before anything moves: a step that is not written
// down is not taken.
bool InstallTransaction::WriteJournal(const std::vector<Step>& steps)
{
    if (::mkdirat(m_dir.Get(), kAside, 0700) != 0)
        return Fail("cannot make " + m_folder + kAside);
    m_aside = UniqueFd(::openat(m_dir.Get(), kAside, kFolderFlags));
    if (m_aside.Valid())
        m_journal = UniqueFd(
            ::openat(m_aside.Get(), kJournal, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    std::string text;
    for (const Step& step : steps)
        text += std::string(1, step.kind) + " " + step.path + "\n";
    // The file's own sync does not secure its name, so both the aside folder and the folder that
    // holds it are synced as well.
    if (!m_journal.Valid() || !writeAll(m_journal.Get(), text.data(), text.size()) ||
        ::fsync(m_journal.Get()) != 0 || !SyncFolder(m_aside.Get()) || !SyncFolder(m_dir.Get()))
        return Fail("cannot write the journal in " + m_folder + kAside);
    return true;
}

// Takes one step and records it for Rollback. False stops the swap, and SwapIn then undoes the
// steps recorded so far.
bool InstallTransaction::Apply(const Step& step)
{
    const UniqueFd parent = OpenFolderBelow(m_dir.Get(), folderOf(step.path));
    const std::string name = nameOf(step.path);
    if (!parent.Valid())
        return false;
    if (step.kind == 'd') {
        reach("d");
        if (::mkdirat(parent.Get(), name.c_str(), 0755) != 0)
            return false;
        // Recorded only after mkdirat succeeds, so Rollback does not remove a folder that someone
        // else made in the meantime.
        m_made.push_back(step.path);
        return true;
    }
    const UniqueFd staged = OpenFolderBelow(m_stage.Get(), folderOf(step.path));
    if (!staged.Valid())
        return false;
    if (step.kind == 'f') {
        // The old file is linked aside and stays in place until the new one
        // replaces it in one rename: the name is never missing. Where no link
        // can be made it is moved aside.
        const UniqueFd aside = OpenFolderBelow(m_aside.Get(), folderOf(step.path), true, 0700);
        reach("f aside");
        if (!aside.Valid() || (::linkat(parent.Get(), name.c_str(), aside.Get(), name.c_str(), 0) != 0 &&
                               ::renameat(parent.Get(), name.c_str(), aside.Get(), name.c_str()) != 0))
            return false;
    }
    // Recorded before the rename, because the old file may already have been moved aside and must
    // come back even if the rename fails. For a new file that never arrived, the unlink in
    // Rollback simply finds nothing.
    m_placed.emplace_back(step.path, step.kind == 'f');
    reach(step.kind == 'f' ? "f place" : "n place");
    return ::renameat(staged.Get(), name.c_str(), parent.Get(), name.c_str()) == 0;
}

// On success the lock, the journal and the old files are all still held, and the caller must
// finish with Commit, or the destructor undoes the swap. After a failure the transaction is closed
// and its lists are empty, so another try starts with Begin.
bool InstallTransaction::SwapIn()
{
    if (!m_dir.Valid() || m_swapping)
        return false;
    m_swapping = true;
    std::vector<Step> steps;
    if (!StageKeptFiles() || !Plan(steps) || !WriteJournal(steps)) {
        Rollback();
        return false;
    }
    for (const Step& step : steps) {
        if (!Apply(step)) {
            m_error = "cannot put " + step.path + " in place";
            Rollback();
            return false;
        }
    }
    return true;
}

// Does nothing without an open transaction, so it may be called repeatedly. If an old file cannot
// be put back, its message replaces the earlier error.
void InstallTransaction::Rollback()
{
    if (!m_dir.Valid())
        return;
    bool back = true;
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        const auto& [path, replaced] = *it;
        const UniqueFd parent = OpenFolderBelow(m_dir.Get(), folderOf(path));
        const std::string name = nameOf(path);
        if (!replaced) {
            if (parent.Valid())
                ::unlinkat(parent.Get(), name.c_str(), 0);
            continue;
        }
        const UniqueFd aside = OpenFolderBelow(m_aside.Get(), folderOf(path));
        // The rename comes before "&& back" so that every file is tried even after one has failed.
        back = parent.Valid() && aside.Valid() &&
               ::renameat(aside.Get(), name.c_str(), parent.Get(), name.c_str()) == 0 && back;
    }
    // An empty m_placed tells End that the aside folder may be removed; after a failure the list
    // stays filled and the folder is kept.
    if (back)
        m_placed.clear();
    else
        m_error = "replaced files could not be put back; they stay in " + m_folder + kAside;
    // Folders go after the files and innermost first, since only an empty folder can be removed.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        const UniqueFd parent = OpenFolderBelow(m_dir.Get(), folderOf(*it));
        if (parent.Valid())
            ::unlinkat(parent.Get(), nameOf(*it).c_str(), AT_REMOVEDIR);
    }
    End();
}

// The synced "done" line is the turning point: a run killed before it is undone by the next
// recovery, one killed after it is finished. Without a SwapIn there is no journal, and the staged
// files are just dropped.
bool InstallTransaction::Commit()
{
    if (!m_dir.Valid())
        return false;
    if (m_journal.Valid()) {
        reach("done");
        const std::string line = std::string(kDone) + "\n";
        if (!writeAll(m_journal.Get(), line.data(), line.size()) || ::fsync(m_journal.Get()) != 0) {
            m_error = "cannot mark the installation done";
            Rollback();
            return false;
        }
        // The renames on disk before the old files go.
        reach("sync");
        // Collects the folders whose entries changed: a placed "bin/app" adds "bin", and a made
        // "bin" adds "", the installation folder itself, which is always included.
        std::set<std::string> folders{""};
        for (const auto& placed : m_placed)
            folders.insert(folderOf(placed.first));
        for (const std::string& made : m_made)
            folders.insert(folderOf(made));
        for (const std::string& folder : folders)
            SyncFolder(OpenFolderBelow(m_dir.Get(), folder).Get());
    }
    // Cleared so that End drops the replaced files instead of keeping them for recovery.
    m_placed.clear();
    reach("drop");
    End();
    return true;
}

// Expects m_dir to be open, and m_placed to hold entries only if old files still wait in the aside
// folder.
void InstallTransaction::End()
{
    m_journal = UniqueFd();
    m_stage = UniqueFd();
    RemoveTreeAt(m_dir.Get(), kStage);
    // Old files that could not be put back stay, with the journal, for Recover.
    m_aside = UniqueFd();
    if (m_placed.empty())
        RemoveTreeAt(m_dir.Get(), kAside);
    m_files.clear();
    m_folders.clear();
    m_keep.clear();
    m_made.clear();
    m_placed.clear();
    m_swapping = false;
    // Closed last, because this frees the lock: another transaction must not enter while the
    // folders above are being removed.
    m_dir = UniqueFd();
}

InstallTransaction::Recovery InstallTransaction::Recover(const std::string& folder)
{
    bool busy = false;
    const UniqueFd dir = lockFolder(withSlash(folder), busy);
    // A folder that cannot be opened, such as a missing one, counts as having nothing to recover.
    if (!dir.Valid())
        return busy ? Recovery::kBusy : Recovery::kNothing;
    return recoverLocked(dir.Get());
}

} // namespace setup
