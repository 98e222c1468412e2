#pragma once

#include <string>
#include <vector>

// The updater's arguments: "-v" running version, "-d" offered version, in any
// order, each value taken whole; other arguments are ignored, and a switch
// without a value leaves its version empty.
struct CommandLine {
    std::string runningVersion;
    std::string offeredVersion;

    static CommandLine Parse(const std::vector<std::string>& args);
};
