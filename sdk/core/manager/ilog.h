#pragma once

#include "sdk/core/sdk_export.h"

#include <cstdarg>

namespace ov {

// Logging facade for the SDK's hosts: every call names its logger first.
class OVSDK_API ILOG {
public:
    ILOG();
    ILOG(const ILOG& other);
    ILOG& operator=(const ILOG& other);
    virtual ~ILOG();

    virtual void error(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void warn(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void info(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void debug(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void error_v(const char* name, const char* format, va_list& args) = 0;
    virtual void warn_v(const char* name, const char* format, va_list& args) = 0;
    virtual void info_v(const char* name, const char* format, va_list& args) = 0;
    virtual void debug_v(const char* name, const char* format, va_list& args) = 0;
    // True when the logger writes messages of level (3 error ... 7 debug).
    virtual bool accepts(const char* name, int level) = 0;
};

} // namespace ov
