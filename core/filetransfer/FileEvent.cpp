/*
 * Holds the state of one file transfer and copies it into two records, one for the file and its
 * outcome, one for the progress. It also turns an expiry date given as text into milliseconds
 * since the epoch.
 */
#include "core/filetransfer/FileEvent.h"

#include <cstdio>
#include <ctime>

FileEvent::FileEvent() : OrvanEvent(FILE_STATE) {}

FileEvent::~FileEvent() = default;

// Needs at least year, month and day, else gives 0; a missing time means midnight, local time.
// "2024-05-1712:30" is read as day 17, 12:30.
int64_t FileEvent::toExpires(const std::string& text)
{
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    // The day has two digits at most, so an hour written right after it still counts.
    if (std::sscanf(text.c_str(), "%u-%u-%2u%u:%u", &year, &month, &day, &hour, &minute) < 3)
        return 0;
    std::tm local{};
    local.tm_year = static_cast<int>(year) - 1900;
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = static_cast<int>(day);
    local.tm_hour = static_cast<int>(hour);
    local.tm_min = static_cast<int>(minute);
    // Lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // A date that mktime cannot represent gives 0 as well, like unreadable text.
    return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds) * 1000;
}

FileEvent::FileEvent(const FileEvent& other) = default;

FileEvent& FileEvent::operator=(const FileEvent& other) = default;

Orvan::FileInfo FileEvent::getOfflineFileEventInfo() const
{
    Orvan::FileInfo info;
    info.id = file_id;
    info.offline = 1;
    info.file_name = file_name;
    info.file_md5 = md5;
    info.trans_id = trans_id;
    info.server_expires = server_expires;
    info.url = url;
    info.file_path = local_path;
    info.file_size = file_size;
    info.finished = status;
    info.error_type = error_code;
    return info;
}

Orvan::FileInfoExt FileEvent::getOfflineFileEventInfoExt() const
{
    Orvan::FileInfoExt ext;
    ext.mode = mode;
    ext.state = status;
    ext.transferred = transferred;
    ext.percent = percent;
    ext.elapsed = elapsed;
    ext.remaining = remaining;
    ext.speed = speed;
    ext.finish_time = finish_time;
    ext.msg_id = msg_id;
    ext.room_id = room_id;
    ext.error_text = error_text;
    return ext;
}
