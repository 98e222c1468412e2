#include "testing/upgrade/StandIn.h"

#include "testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fileExists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fileExists(file) ? readFile(file) : std::string();
}

int startLingering(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("ORVAN_STANDIN_LINGER", "1", 1);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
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
