#pragma once

// Header-only helpers for tests whose threads the test does not drive.

#include <dirent.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ovtest {

// Polls done every 10 ms for up to 5 s; true once it holds.
inline bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Threads of this process right now.
inline int threadCount()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

} // namespace ovtest
