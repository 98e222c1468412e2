#pragma once

#include <string>

// The process's handler of fatal signals (segmentation fault, bus error,
// illegal instruction, arithmetic error, abort, trap): it writes a report
// (version, signal, backtrace) as "<dump folder>/<id>.dmp" under a new id,
// calls the callback with the folder, the id and whether the report was
// written, and then lets the signal end the process as it would have. One
// handler at a time; what runs on a signal is async-signal-safe.
class CrashSignalHandler {
public:
    using Callback = bool (*)(const char* dumpFolder, const char* dumpId, bool succeeded, void* context);

    CrashSignalHandler(const std::string& dumpFolder, const std::string& version, Callback callback,
                       void* context);
    // Gives the signals back to the actions they had before.
    ~CrashSignalHandler();
    CrashSignalHandler(const CrashSignalHandler&) = delete;
    CrashSignalHandler& operator=(const CrashSignalHandler&) = delete;
};
