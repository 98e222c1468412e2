/*
 * Keeps one handler of fatal signals for the process and relays its crash callback to the function
 * last given to install.
 */
#include "client/app/CrashHook.h"

#include "client/framework/VersionResource.h"

CrashHook& CrashHook::instance()
{
    static CrashHook* hook = new CrashHook();
    return *hook;
}

void CrashHook::install(const std::string& dumpFolder, Callback callback, void* context)
{
    if (dumpFolder.empty())
        return;
    // The old handler must go first: destroyed after the new one was built, it would put back the
    // earlier signal actions over it.
    reset();
    m_callback = callback;
    m_handler =
        std::make_unique<CrashSignalHandler>(dumpFolder, productVersion(), &CrashHook::forward, context);
}

void CrashHook::reset()
{
    m_handler.reset();
    m_callback = nullptr;
}

bool CrashHook::forward(const char* dumpFolder, const char* dumpId, bool succeeded, void* context)
{
    const Callback callback = instance().m_callback;
    return callback ? callback(dumpFolder, dumpId, succeeded, context) : true;
}
