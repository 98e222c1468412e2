/*
 * Finds processes by walking the numbered folders of /proc and ends them with signals. Both
 * finders share one walk, which drops zombies and processes already gone and hands the other pids
 * to a predicate that compares the program file's name or its full path. Waiting for an end uses
 * the same state check, so a zombie counts as ended there too. Nothing is cached: a result is a
 * snapshot, and a pid in it may have ended before the caller uses it.
 */
#include "setup/platform/ProcessList.h"

#include "common/util/OHelperString.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace setup {
namespace {

// The kernel's "comm" keeps this many bytes of the program name.
constexpr size_t kCommLength = 15;

std::string procFile(int pid, const char* name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The state letter of /proc/<pid>/stat; '\0' when the process is gone.
char processState(int pid)
{
    std::ifstream in(procFile(pid, "stat"));
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold ")" or spaces, so the search runs
    // from the end: in "12 (a) b) S 1" the last ")" is followed by a space and the state "S".
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

// Gone, a zombie or dead: nothing left to end.
bool isGone(int pid)
{
    const char state = processState(pid);
    return state == '\0' || state == 'Z' || state == 'X';
}

bool hasEnded(int pid)
{
    // A zombie keeps its pid until its parent reaps it, so kill alone would still report it as
    // present.
    return (::kill(pid, 0) != 0 && errno == ESRCH) || isGone(pid);
}

bool waitEnded(int pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!hasEnded(pid)) {
        // The deadline is tested after the state, so a timeout of 0 still makes one check.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool matches(int pid, const std::string& wanted)
{
    std::string path;
    if (GetProcessImagePath(pid, path))
        return OHelper::ToLower(baseName(path)) == wanted;
    std::ifstream in(procFile(pid, "comm"));
    std::string comm;
    std::getline(in, comm);
    // Both sides are cut to 15 bytes: "orvan-setup-helper" is compared as "orvan-setup-hel". The
    // caller passes wanted in lower case.
    return !comm.empty() && OHelper::ToLower(comm) == wanted.substr(0, kCommLength);
}

// The running processes (zombies aside) for which wanted holds.
template <class Wanted> void findProcesses(Wanted wanted, std::vector<int>& pids)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Entries such as "self" give 0 and are skipped.
        if (pid > 0 && *end == '\0' && !isGone(static_cast<int>(pid)) && wanted(static_cast<int>(pid)))
            pids.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
}

} // namespace

void FindProcessesByName(const std::string& programName, std::vector<int>& pids)
{
    if (programName.empty())
        return;
    const std::string wanted = OHelper::ToLower(programName);
    findProcesses([&wanted](int pid) { return matches(pid, wanted); }, pids);
}

void FindUserProcessesByPath(uid_t uid, const std::vector<std::string>& programPaths, std::vector<int>& pids)
{
    findProcesses(
        [&](int pid) {
            struct stat st {};
            std::string image;
            return ::stat(procFile(pid, "").c_str(), &st) == 0 && st.st_uid == uid &&
                   GetProcessImagePath(pid, image) &&
                   std::find(programPaths.begin(), programPaths.end(), image) != programPaths.end();
        },
        pids);
}

bool GetProcessImagePath(int pid, std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(procFile(pid, "exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    path.assign(buffer, static_cast<size_t>(n));
    // A program file replaced while it runs.
    const std::string deleted = " (deleted)";
    // The kernel adds this suffix to the link: "/opt/a (deleted)" becomes "/opt/a", so the process
    // is still found by its path.
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return true;
}

bool EndProcess(int pid, int graceMs)
{
    // For kill, 0 and negative numbers mean process groups or every process, not a single one.
    if (pid <= 0)
        return false;
    // A process that is already gone counts as success; any other error, such as a missing
    // permission, does not.
    if (::kill(pid, SIGTERM) != 0)
        return errno == ESRCH;
    if (waitEnded(pid, graceMs))
        return true;
    ::kill(pid, SIGKILL);
    return waitEnded(pid, 2000);
}

bool EnableDebugPrivilege(int pid)
{
    // Signal 0 delivers nothing and only tests that the process exists and may be signalled.
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace setup
