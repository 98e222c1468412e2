/*
 * Declares the process-wide reporter behind IReportManager. Callers reach it through instance()
 * and use the three printf-style level methods, while set_mode() may switch the destination at run
 * time from another thread. The mode is the only state the object holds.
 */
#pragma once

#include "sdk/liteapp/ireport_manager.h"

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <string>

namespace ov {
namespace liteapp {

class ReportManager : public IReportManager {
public:
    static ReportManager* instance();

    void set_mode(int mode) override { m_mode.store(mode); }
    // The format is argument 4 and its values start at 5 because the hidden this pointer counts as
    // argument 1.
    void info(const char* appid, const char* tag, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    void warn(const char* appid, const char* tag, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    void error(const char* appid, const char* tag, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));

    // One line "HH:MM:SS-tag-L:message\n" appended to the app's file of the
    // local day; the line goes out in one write.
    static void write_app_log(const std::string& appid, const std::string& tag, const char* level,
                              const std::string& message, const std::tm& local);

private:
    ReportManager() = default;
    void write(const char* appid, const char* tag, const char* level, const char* format, va_list args);
    void send_report(const std::string& appid, const std::string& tag, const char* level,
                     const std::string& message);

    // Starts at 1, the app's daily file, until set_mode() is called.
    std::atomic<int> m_mode{1};
};

} // namespace liteapp
} // namespace ov
