/*
 * Sends log lines to the SDK facade by two routes. The text functions meet in PushLog, which tests
 * the switch, may echo the line and then logs it by level; the printf-style functions hand their
 * arguments straight to the facade and read neither flag.
 */
#include "core/base/LogWriter.h"

#include "common/util/OHelperTime.h"
#include "sdk/core/manager/imanager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

const char* const kLogger = "OrvanCore";
// The level of the facade's info lines.
constexpr int kSdkInfoLevel = 6;
// "YYYY-MM-DD " comes before the time of day in a formatted time.
constexpr size_t kTimeOfDayOffset = 11;

} // namespace

// The flags are atomic because they are set and read without the mutex, which serves to keep whole
// lines in order.
struct LogWriter::Impl {
    std::atomic<bool> logSwitch{false};
    std::atomic<bool> printConsole{false};
    std::mutex mutex;
};

LogWriter& LogWriter::Instance()
{
    // Never destroyed: pool threads may still log while the process exits.
    static LogWriter* writer = new LogWriter;
    return *writer;
}

LogWriter::LogWriter() : m_impl(std::make_unique<Impl>()) {}

LogWriter::~LogWriter() = default;

void LogWriter::SetLogSwitch(bool on)
{
    m_impl->logSwitch = on;
}

void LogWriter::SetPrintConsole(bool print)
{
    m_impl->printConsole = print;
}

bool LogWriter::GetPrintConsole() const
{
    return m_impl->printConsole;
}

std::string LogWriter::FormatLog(const std::string& text, LOG_TYPE level) const
{
    const char* prefix = "";
    switch (level) {
    // The tags are equally wide, six characters with the blank, so echoed texts line up.
    case LOG_INFO:
        prefix = "INFOR ";
        break;
    case LOG_WARNING:
        prefix = "WARNN ";
        break;
    case LOG_ERROR:
        prefix = "ERROR ";
        break;
    }
    return prefix + text + "\n";
}

void LogWriter::PushLog(const std::string& text, LOG_TYPE level)
{
    // Tested before locking, so a switched-off log costs one atomic read.
    if (!m_impl->logSwitch)
        return;
    // Held over the echo and the SDK call, so both get the lines in the same order. The mutex is
    // not recursive: nothing called below may log through PushLog on this thread.
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->printConsole) {
        const std::string stamp = OHelper::FormatTimeMs(OHelper::GetTimeMs(), true);
        const std::string timeOfDay =
            stamp.size() > kTimeOfDayOffset ? stamp.substr(kTimeOfDayOffset) : stamp;
        const std::string line = timeOfDay + " " + FormatLog(text, level) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        // Shows the line at once even when standard output is a pipe or file.
        std::fflush(stdout);
    }
    ov::ILOG* log = manager()->log();
    switch (level) {
    case LOG_INFO:
        // The text goes in as an argument, so a percent sign in it is not taken for a format.
        log->info(kLogger, "%s", text.c_str());
        break;
    case LOG_WARNING:
        log->warn(kLogger, "%s", text.c_str());
        break;
    case LOG_ERROR:
        log->error(kLogger, "%s", text.c_str());
        break;
    }
}

void LogWriter::WriteInfor(const std::string& text)
{
    Instance().PushLog(text, LOG_INFO);
}

bool LogWriter::WritesInfo()
{
    const Impl& impl = *Instance().m_impl;
    // With the echo on, the SDK's level does not matter. The flags can change before the line is
    // written, so the answer is a hint.
    return impl.logSwitch && (impl.printConsole || manager()->log()->accepts(kLogger, kSdkInfoLevel));
}

void LogWriter::WriteWarning(const std::string& text)
{
    Instance().PushLog(text, LOG_WARNING);
}

void LogWriter::WriteError(const std::string& text)
{
    Instance().PushLog(text, LOG_ERROR);
}

void LogWriter::WriteInfoV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The _v forms take a started va_list, which cannot be passed on as "..." arguments.
    manager()->log()->info_v(kLogger, format, args);
    va_end(args);
}

void LogWriter::WriteWarnV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    manager()->log()->warn_v(kLogger, format, args);
    va_end(args);
}

void LogWriter::WriteErrorV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    manager()->log()->error_v(kLogger, format, args);
    va_end(args);
}
