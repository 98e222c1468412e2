#include "testing/upgrade/StandIn.h"

#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovtest {

std::string standInProgram()
{
    return ORVAN_STANDIN;
}

std::string installStandIn(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    writeFile(path, readFile(standInProgram()));
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string waitForRecord(const std::string& file, int timeoutMs)
{
    // The program renames its finished record into place, so a file that exists is complete and
    // can be read at once.
    return waitUntil([&file] { return fileExists(file); }, timeoutMs) ? readFile(file) : std::string();
}

int startLingering(const std::string& path)
{
    const pid_t pid = ::fork();
    // The child only sets the variable and becomes the program; _exit keeps a failed exec from
    // running the test process's exit handlers.
    if (pid == 0) {
        ::setenv("ORVAN_STANDIN_LINGER", "1", 1);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The program writes ".args" last, so ".uid" and ".env" are there once this one is.
    waitForRecord(path + ".args");
    return pid;
}

void endLingering(const std::vector<int>& pids)
{
    for (int pid : pids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace ovtest
