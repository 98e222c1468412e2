#pragma once

#include "client/app/CrashSignalHandler.h"

#include <memory>
#include <string>

// The process-wide crash hook: the crash handler and the program's callback,
// which it calls with the report's folder and id after a crash.
class CrashHook {
public:
    using Callback = CrashSignalHandler::Callback;

    // Created on first use; kept until the process ends.
    static CrashHook& instance();

    // Replaces an earlier handler; nothing without a dump folder.
    void install(const std::string& dumpFolder, Callback callback, void* context);
    // Removes the handler and forgets the callback.
    void reset();

private:
    CrashHook() = default;
    static bool forward(const char* dumpFolder, const char* dumpId, bool succeeded, void* context);

    std::unique_ptr<CrashSignalHandler> m_handler;
    Callback m_callback = nullptr;
};
