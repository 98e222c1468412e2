#pragma once

// Header-only helpers for tests whose threads the test does not drive.

#include "testing/TestTime.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace ovtest {

// Polls done every few milliseconds for up to scaled(timeoutMs)
// (testing/TestTime.h; 10 s by default); true once it holds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return eventually(done, timeoutMs);
}

// Ids of this process's threads right now.
inline std::set<long> threadIds()
{
    std::set<long> ids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ids.insert(std::strtol(entry->d_name, nullptr, 10));
    }
    closedir(dir);
    return ids;
}

// The baseline for threadsStartedSince: the thread ids after one thread was
// created and joined, so that a helper thread the runtime starts with the
// first thread of the process (ThreadSanitizer does) is already listed.
inline std::set<long> threadBaseline()
{
    std::thread([] {}).join();
    return threadIds();
}

// Threads listed now that were not listed in `before`. Counting new ids
// rather than all threads keeps a thread that an earlier test joined, and
// the kernel has not yet reaped, out of the result.
inline int threadsStartedSince(const std::set<long>& before)
{
    int started = 0;
    for (long id : threadIds())
        started += before.count(id) == 0;
    return started;
}

// A joined thread stays listed for a moment while the kernel reaps it: waits
// (bounded, as waitUntil) until none started since `before` is left.
inline bool threadsStartedSinceAreGone(const std::set<long>& before)
{
    return waitUntil([&] { return threadsStartedSince(before) == 0; });
}

// Ids of this process's child processes right now, ended ones not yet reaped
// included: a child is listed from the moment it is made, so that "nothing was
// started" needs no wait.
inline std::set<long> childIds()
{
    std::set<long> ids;
    for (long thread : threadIds()) {
        std::ifstream children("/proc/self/task/" + std::to_string(thread) + "/children");
        for (long id = 0; children >> id;)
            ids.insert(id);
    }
    return ids;
}

// Child processes listed now that were not listed in before.
inline int childrenStartedSince(const std::set<long>& before)
{
    int started = 0;
    for (long id : childIds())
        started += before.count(id) == 0;
    return started;
}

} // namespace ovtest
