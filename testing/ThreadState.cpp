/*
 * Reads the state of a thread of this process from its folder under /proc/self/task. A thread that
 * is gone has no files there, so the reads fail and give -1 or false.
 */
#include "testing/ThreadState.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace ovtest {
namespace {

std::string taskFile(pid_t tid, const char* name)
{
    return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

} // namespace

pid_t currentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

long voluntarySwitches(pid_t tid)
{
    std::ifstream status(taskFile(tid, "status"));
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

bool waitsOnLock(pid_t tid)
{
    // The number of the system call the thread is blocked in comes first.
    std::ifstream syscall(taskFile(tid, "syscall"));
    long number = -1;
    // For a running thread the kernel writes a word instead of a number, so the extraction fails
    // and the result is false.
    return (syscall >> number) && number == SYS_futex;
}

} // namespace ovtest
