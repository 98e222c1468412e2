/*
 * Prints lines to standard output under one mutex, so threads don't mix theirs, flushing after
 * each.
 */
#include "testing/devserver/DevLog.h"

#include <cstdio>
#include <mutex>

namespace devserver {

void Log(const std::string& line)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::printf("orvan-devserver: %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace devserver
