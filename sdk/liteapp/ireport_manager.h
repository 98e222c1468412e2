#pragma once

#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// Logging for the lite apps: the SDK log (mode 0), the app's daily log file
// (mode 1, the default) or the lite-app server (mode 2).
class OVSDK_API IReportManager {
public:
    IReportManager();
    IReportManager(const IReportManager& other);
    IReportManager& operator=(const IReportManager& other);
    virtual ~IReportManager();

    virtual void set_mode(int mode) = 0;
    // printf-style; the message is cut to 255 characters.
    virtual void info(const char* appid, const char* tag, const char* format, ...) = 0;
    virtual void warn(const char* appid, const char* tag, const char* format, ...) = 0;
    virtual void error(const char* appid, const char* tag, const char* format, ...) = 0;
};

} // namespace liteapp
} // namespace ov
