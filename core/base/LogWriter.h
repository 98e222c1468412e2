#pragma once

#include "core/base/CoreExport.h"

#include <memory>
#include <string>

// OrvanCore's front to the SDK logging facade, logger name "OrvanCore". The
// text functions drop their lines until the log switch is on and may echo
// them to standard output; the printf-style ones always pass straight through.
class ORVANCORE_API LogWriter {
public:
    enum LOG_TYPE { LOG_INFO = 0, LOG_WARNING = 1, LOG_ERROR = 2 };

    static LogWriter& Instance();
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void SetLogSwitch(bool on);
    void SetPrintConsole(bool print);
    bool GetPrintConsole() const;
    // One line; any level other than the three above is echoed unprefixed and
    // not sent to the SDK.
    void PushLog(const std::string& text, LOG_TYPE level);

    static void WriteInfor(const std::string& text);
    // True when WriteInfor would write its line somewhere: callers skip
    // preparing a costly line otherwise.
    static bool WritesInfo();
    static void WriteWarning(const std::string& text);
    static void WriteError(const std::string& text);

    static void WriteInfoV(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void WriteWarnV(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void WriteErrorV(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    LogWriter();
    std::string FormatLog(const std::string& text, LOG_TYPE level) const;

    struct Impl;
    const std::unique_ptr<Impl> m_impl;
};
