#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"

#include <cstdint>
#include <string>

// The state of an offline upload or download. Status codes: 1 completed; 10
// upload started, 11 uploading, 12 upload failed, 13 upload stopped by hand;
// 20 to 23 the same for downloads.
class ORVANCORE_API FileEvent : public OrvanEvent {
public:
    FileEvent();
    ~FileEvent() override;
    FileEvent(const FileEvent& other);
    FileEvent& operator=(const FileEvent& other);

    // The file row as the event describes it.
    Orvan::FileInfo getOfflineFileEventInfo() const;
    Orvan::FileInfoExt getOfflineFileEventInfoExt() const;
    // The file server's "year-month-day hour:minute" as local time in ms
    // since 1970; 0 for a text without a date.
    static int64_t toExpires(const std::string& text);

    std::string room_id;
    std::string msg_id;
    int32_t file_id = 0; // the file row's id
    std::string file_name;
    std::string trans_id;
    std::string local_path;
    std::string md5;
    int64_t server_expires = 0; // ms since 1970
    std::string url;
    int32_t mode = 0; // 0 upload announced by a file message, 1 download, 3 upload without message
    int32_t status = 0;
    int64_t transferred = 0;
    int64_t file_size = 0;
    double percent = 0;
    double elapsed = 0;
    double remaining = 0;
    double speed = 0;
    int64_t finish_time = 0; // uploads: seconds since 1970
    // Why a transfer failed (status 12 or 22): the transfer module's code and text.
    int32_t error_code = 0;
    std::string error_text;
};
