/*
 * Formats lite-app log messages and sends them to one of three places, chosen by the current mode:
 * the process logger (0), the app's daily log file (1) or the lite-app server (2). The three level
 * methods funnel into write(), which builds the text once and then picks the destination. A report
 * the server does not accept falls back to the daily file, so mode 2 can also write locally.
 */
#include "sdk/liteapp/report_manager.h"

#include "base/clock/clock.h"
#include "base/filesystem/file.h"
#include "base/log/logger.h"
#include "sdk/liteapp/app_manager.h"
#include "sdk/liteapp/platform_manager.h"
#include "sdk/liteapp/request_executor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace ov {
namespace liteapp {
namespace {

const char kPlatformAppId[] = "LiteAppPlatform";
// Counted without the terminating zero, for which the buffer has one more byte.
const size_t kMessageLimit = 255;
const size_t kLoggerNameLimit = 31;

} // namespace

IReportManager::IReportManager() = default;
IReportManager::IReportManager(const IReportManager&) = default;
IReportManager& IReportManager::operator=(const IReportManager&) = default;
IReportManager::~IReportManager() = default;

ReportManager* ReportManager::instance()
{
    // Created on first use and never deleted, so reports made while the process shuts down still
    // find it.
    static ReportManager* manager = new ReportManager();
    return manager;
}

// A variadic function cannot hand its "..." to another one, so each level wraps its arguments in a
// va_list for write(). The letter ends up in the log line and in the server payload.
#define OV_REPORT_LEVEL(name, letter)                                                                        \
    void ReportManager::name(const char* appid, const char* tag, const char* format, ...)                    \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        write(appid, tag, letter, format, args);                                                             \
        va_end(args);                                                                                        \
    }
OV_REPORT_LEVEL(info, "I")
OV_REPORT_LEVEL(warn, "W")
OV_REPORT_LEVEL(error, "E")
#undef OV_REPORT_LEVEL

void ReportManager::write(const char* appid, const char* tag, const char* level, const char* format,
                          va_list args)
{
    // A null or empty app id is filed under the platform's own id.
    const std::string app = appid && *appid ? appid : kPlatformAppId;
    const std::string tagText = tag ? tag : "";
    char buffer[kMessageLimit + 1] = {0};
    if (format) {
        // Longer text is cut at 255 bytes, and a null format leaves the message empty.
        std::vsnprintf(buffer, sizeof buffer, format, args);
    }
    const std::string message(buffer);
    // Read once, so a concurrent set_mode() cannot change the destination halfway. A mode other
    // than 0, 1 or 2 drops the message.
    const int mode = m_mode.load();
    if (mode == 0) {
        // With the default id "LiteAppPlatform" (15 characters) and the dash, 15 characters of the
        // tag survive the cut at 31.
        const std::string name = (app + "-" + tagText).substr(0, kLoggerNameLimit);
        const bool isError = level[0] != 'I' && level[0] != 'W';
        // The message is passed as an argument, not as the format, so a percent sign left in it is
        // not interpreted again.
        kqwf::log::get_logger(name.c_str())
            ->log(isError ? kqwf::log::LV_ERROR : kqwf::log::LV_INFO, "%s", message.c_str());
    } else if (mode == 1) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        write_app_log(app, tagText, level, message, local);
    } else if (mode == 2) {
        send_report(app, tagText, level, message);
    }
}

void ReportManager::write_app_log(const std::string& appid, const std::string& tag, const char* level,
                                  const std::string& message, const std::tm& local)
{
    AppManager* app = PlatformManager::instance()->app_manager(appid);
    // An id without a manager has no log folder, so its message is dropped.
    if (!app) {
        return;
    }
    char day[16];
    char time[16];
    // Both buffers have room to spare: "20260101.log" needs 13 bytes with its zero, "23:59:59"
    // needs 9.
    std::strftime(day, sizeof day, "%Y%m%d.log", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    const std::string path = std::string(app->log_path()) + "/" + day;
    // Opened anew for each message, so the file changes with the local day without any rollover
    // step. O_APPEND puts each write at the end even when several threads write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        kqwf::log::get_logger("liteappmanager")
            ->log(kqwf::log::LV_ERROR, "app[%s] create log file[%s] failed", appid.c_str(), path.c_str());
        return;
    }
    const std::string line = std::string(time) + "-" + tag + "-" + level + ":" + message + "\n";
    kqwf::filesystem::write_all(fd, line.data(), line.size());
    ::close(fd);
}

void ReportManager::send_report(const std::string& appid, const std::string& tag, const char* level,
                                const std::string& message)
{
    Json::Value data(Json::objectValue);
    data["key"] = appid;
    Json::Value& payload = data["payload"];
    payload["appid"] = appid;
    payload["level"] = level;
    payload["msg"] = message;
    payload["tag"] = tag;
    payload["timestamp"] = static_cast<Json::Int64>(kqwf::tick_count_ms());
    // Blocks the reporting thread for the whole exchange with the server.
    const RequestResult result = RequestExecutor::instance()->request("log_payload", data);
    if (result.code != 0) {
        kqwf::log::get_logger("liteapp_report")
            ->log(kqwf::log::LV_ERROR, "report to server failed tag %s value %s code %d", appid.c_str(),
                  message.c_str(), result.code);
        // The fallback line carries the local time of the failure, not the time at which the
        // message was reported.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        write_app_log(appid, tag, level, message, local);
    }
}

} // namespace liteapp
} // namespace ov
