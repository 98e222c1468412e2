#include "core/filetransfer/FileEvent.h"

FileEvent::FileEvent() : OrvanEvent(FILE_STATE) {}

FileEvent::~FileEvent() = default;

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
    return ext;
}
