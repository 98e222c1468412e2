/*
 * Implements ILOG as a shared object without state of its own. The output is looked up by name at
 * each call, so a change of the log set-up needs no new facade.
 */
#pragma once

#include "sdk/core/manager/ilog.h"

namespace ov {

// Passes each message to the output registered under the logger name.
class LogImpl : public ILOG {
public:
    static LogImpl* instance();

    // The attribute counts the hidden this as 1, which makes format 3 and the first variadic
    // argument 4.
    void error(const char* name, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void warn(const char* name, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void info(const char* name, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void debug(const char* name, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void error_v(const char* name, const char* format, va_list& args) override;
    void warn_v(const char* name, const char* format, va_list& args) override;
    void info_v(const char* name, const char* format, va_list& args) override;
    void debug_v(const char* name, const char* format, va_list& args) override;
    bool accepts(const char* name, int level) override;
};

} // namespace ov
