/*
 * Sends printf-style lines to the SDK facade under a logger the caller names, one function per
 * level, without LogWriter's switch or echo.
 */
#include "core/base/ModuleLog.h"

#include "sdk/core/manager/imanager.h"

#include <cstdarg>

void ModuleLogError(const char* logger, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    manager()->log()->error_v(logger, format, args);
    va_end(args);
}

void ModuleLogWarn(const char* logger, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    manager()->log()->warn_v(logger, format, args);
    va_end(args);
}

void ModuleLogInfo(const char* logger, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    manager()->log()->info_v(logger, format, args);
    va_end(args);
}

void ModuleLogDebug(const char* logger, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The list ends right after this call, so the arguments must be used before it returns.
    manager()->log()->debug_v(logger, format, args);
    va_end(args);
}
