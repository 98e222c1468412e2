/*
 * Serves the process-wide identity strings, the app version and two shared objects to the rest of
 * the core. The strings are function-local statics, built on the first call and returned by
 * reference. The version sits behind g_versionMutex and reads 0.0.0 until SetAppVersionGlobals has
 * run, so it must be set before it is used.
 */
#include "core/cms/CoreGlobals.h"

#include "common/util/OHelperSystem.h"

namespace {

std::mutex g_versionMutex;
AppVersion g_version;

} // namespace

const std::string& GetHardwareIdentifier()
{
    static const std::string identifier = "PC|Windows";
    return identifier;
}

const std::string& GetOSIdentifier()
{
    static const std::string identifier = GetOSVersionString();
    return identifier;
}

const std::string& GetDeviceId()
{
    static const std::string id = OHelper::GetMacAddress();
    return id;
}

void SetAppVersionGlobals(int major, int minor, int patch)
{
    std::lock_guard<std::mutex> lock(g_versionMutex);
    g_version = AppVersion{major, minor, patch};
}

AppVersion GetAppVersionGlobals()
{
    std::lock_guard<std::mutex> lock(g_versionMutex);
    return g_version;
}

std::string GetAppVersionString()
{
    // Formats a copy, so the three numbers belong to one version and the lock is already released;
    // 2, 5 and 9 give "2.5.9".
    const AppVersion v = GetAppVersionGlobals();
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

TransferStopRegistry& GetTransferStopRegistry()
{
    static TransferStopRegistry registry;
    return registry;
}

std::mutex& GetLwHandlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {

// The identity values are read once, when the library is loaded.
const bool g_identityLoaded = !GetOSIdentifier().empty() || !GetDeviceId().empty();

} // namespace
