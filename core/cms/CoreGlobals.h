#pragma once

#include "core/base/CoreExport.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

// Process-wide identity and version values sent to the servers.

// The fixed hardware identifier of the device information ("PC|Windows").
ORVANCORE_API const std::string& GetHardwareIdentifier();
// "PC|" and the operating system's major, minor and build numbers joined by ".".
ORVANCORE_API const std::string& GetOSIdentifier();
// Hardware address of the first network adapter that has one, lower-case hex, no separators.
ORVANCORE_API const std::string& GetDeviceId();

ORVANCORE_API void SetAppVersionGlobals(int major, int minor, int patch);
ORVANCORE_API std::string GetAppVersionString();

struct AppVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};
ORVANCORE_API AppVersion GetAppVersionGlobals();

// Stop flags of the running peer-to-peer transfers, by transfer id.
struct TransferStopRegistry {
    std::mutex mutex;
    std::map<std::string, std::atomic<bool>*> flags;
};
ORVANCORE_API TransferStopRegistry& GetTransferStopRegistry();

// Guards the one-time creation of the work-item result handler.
ORVANCORE_API std::mutex& GetLwHandlerMutex();
