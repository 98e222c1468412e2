/*
 * Scans the arguments once, storing the value after each known switch; a repeated switch
 * overwrites the earlier value.
 */
#include "setup/ovupd/CommandLine.h"

CommandLine CommandLine::Parse(const std::vector<std::string>& args)
{
    CommandLine out;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string* target = args[i] == "-v"   ? &out.runningVersion
                              : args[i] == "-d" ? &out.offeredVersion
                                                : nullptr;
        // Advancing i keeps a value from being read as a switch.
        if (target && i + 1 < args.size())
            *target = args[++i];
    }
    return out;
}
