// The offline-file operations of the file-transfer manager: file rows, plain
// uploads, downloads of recorded files and of chat file messages, resumed
// chat uploads, stopping and event delivery.
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/FsFile.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>

namespace {

// The event of a transfer of the file row, before it has a status.
FileEvent* transferEvent(const Orvan::FileInfo& info, int mode)
{
    auto* event = new FileEvent();
    event->mode = mode;
    event->file_id = info.id;
    event->local_path = info.file_path;
    event->trans_id = info.trans_id;
    event->md5 = info.file_md5;
    event->file_name = info.file_name;
    event->file_size = info.file_size;
    event->server_expires = info.server_expires;
    return event;
}

} // namespace

std::string FileMngr::CreateTransid()
{
    // 32 upper-case hexadecimal characters, the form of the module's ids.
    return OHelper::RandomHex16();
}

Orvan::FileInfo FileMngr::readFile(int fileId)
{
    Orvan::FileInfo info;
    if (OrvanDataModel* model = DataModel())
        if (!model->GetMsgDB().GetFileInfo(fileId, info))
            info = Orvan::FileInfo();
    return info;
}

void FileMngr::saveFile(Orvan::FileInfo& info)
{
    if (OrvanDataModel* model = DataModel())
        model->GetMsgDB().SaveFileInfo(info);
}

int FileMngr::pureSendFile(const std::string& path, std::string serviceType)
{
    Orvan::FileInfo info;
    info.file_path = path;
    info.file_name = OHelper::GetFileName(path);
    info.file_size = static_cast<int64_t>(OHelper::GetFileSize(path));
    info.trans_id = CreateTransid();
    saveFile(info);
    startTransfer(transferEvent(info, 3), serviceType);
    return info.id;
}

int FileMngr::recvOfflineFile(int fileId, const std::string& targetPath, bool pathIsFinal,
                              std::string serviceType)
{
    if (fileId < 0)
        return -1;
    Orvan::FileInfo info = readFile(fileId);
    info.file_path = targetPath;
    info.file_name = OHelper::GetFileName(targetPath);
    saveFile(info);
    if (pathIsFinal)
        OHelper::RemoveFile(targetPath);
    startTransfer(transferEvent(info, 1), serviceType);
    return 0;
}

int FileMngr::checkRecvOfflineFileParam(const std::string& msgId, const std::string& targetPath)
{
    if (msgId.empty()) {
        LogWriter::WriteInfor("FileMngr::checkRecvOfflineFileParam msgId empty!\r\n");
        return -1;
    }
    if (targetPath.empty()) {
        LogWriter::WriteInfor("FileMngr::checkRecvOfflineFileParam filePath empty!\r\n");
        return -1;
    }
    return 0;
}

int FileMngr::recvOfflineFile(const std::string& msgId, const std::string& roomId, const std::string& targetPath,
                              bool replace)
{
    (void)roomId;
    if (checkRecvOfflineFileParam(msgId, targetPath) != 0)
        return -1;
    OrvanDataModel* model = DataModel();
    Orvan::RoomMsg msg;
    const bool found = model && model->GetMsgDB().GetMsg(msgId, msg);
    if (found && msg.type == -1)
        return -1;
    if (!found || msg.type != 5) {
        LogWriter::WriteInfor("FileMngr::recvOfflineFile  the type of msg is not MSG_FILE,msg id is" + msgId +
                              "\r\n");
        return -1;
    }
    const int fileId = atoi(msg.text.c_str());
    Orvan::FileInfo info = readFile(fileId);
    info.id = fileId;
    info.file_path = targetPath;
    const std::string name = OHelper::GetFileName(targetPath);
    if (!name.empty())
        info.file_name = name;
    saveFile(info);
    FileEvent* event = transferEvent(info, 1);
    event->msg_id = msg.id;
    event->room_id = msg.room_id;
    if (replace)
        OHelper::RemoveFile(targetPath);
    startTransfer(event, "chat");
    return 0;
}

int FileMngr::checkContinueSend(const std::string& msgId)
{
    if (msgId.empty()) {
        LogWriter::WriteInfor("FileMngr::checkContinueSend msgId empty!\r\n");
        return -1;
    }
    return 0;
}

int FileMngr::continueSendOfflineFile(const std::string& msgId)
{
    if (checkContinueSend(msgId) != 0)
        return -1;
    IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr;
    // The rebuilt file message goes out when its upload completes.
    std::unique_ptr<IMFileData> stanza(messaging ? messaging->CreateIMFileData(msgId) : nullptr);
    if (!stanza) {
        LogWriter::WriteInfor("FileMngr::continueSendOfflineFile  CreateIMFileData return null,msg id is" + msgId +
                              "\r\n");
        return -1;
    }
    OrvanDataModel* model = DataModel();
    Orvan::RoomMsg msg;
    if (!model || !model->GetMsgDB().GetMsg(msgId, msg) || msg.type != 5) {
        LogWriter::WriteInfor("FileMngr::continueSendOfflineFile  the type of msg is not MSG_FILE,msg id is" +
                              msgId + "\r\n");
        return -1;
    }
    const int fileId = atoi(msg.text.c_str());
    const Orvan::FileInfo stored = readFile(fileId);
    Orvan::FileInfo info;
    info.id = fileId;
    info.file_path = stored.file_path;
    info.file_name = OHelper::GetFileName(stored.file_path);
    info.file_size = static_cast<int64_t>(OHelper::GetFileSize(stored.file_path));
    // The row takes the new upload's transfer id as the upload starts.
    info.trans_id = CreateTransid();
    saveFile(info);
    FileEvent* event = transferEvent(info, 0);
    event->msg_id = msg.id;
    event->room_id = msg.room_id;
    startTransfer(event, "chat");
    return 0;
}

void FileMngr::startTransfer(FileEvent* event, const std::string& serviceType)
{
    // The file-transfer module offers no upload or download transfers yet, so
    // the transfer ends at once as failed, as a refused transfer would.
    const bool upload = event->mode != 1;
    LogWriter::WriteInfor(std::string("FileMngr::startTransfer no transfer for ") +
                          (upload ? "upload" : "download") + ", service " + serviceType + ", trans id " +
                          event->trans_id + "\r\n");
    event->status = upload ? 12 : 22;
    Orvan::FileInfo info = readFile(event->file_id);
    if (info.id != 0) {
        info.finished = event->status;
        saveFile(info);
    }
    Notify(event);
}

void FileMngr::stop(std::string transId)
{
    // Transfers end in the module; without running transfers there is nothing to stop.
    (void)transId;
}

int FileMngr::IsFileUsing(std::string path)
{
    if (!OHelper::IsFileExist(path))
        return 0;
    OHelper::fs::file file;
    if (!file.open(OHelper::fs::path(path), OHelper::fs::file::generic_read, false))
        return -1;
    if (file.lock(OHelper::fs::file::lock_exclusive | OHelper::fs::file::lock_nowait) != 0)
        return -1;
    file.lock(OHelper::fs::file::lock_unlock);
    // Programs that lock with fcntl hold byte ranges instead: a lock of any
    // kind on the first byte holds the file too. The probe takes no lock.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (::fcntl(file.native_handle(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return -1;
    return 0;
}

Orvan::FileInfo FileMngr::getFileInfo(int fileId)
{
    return readFile(fileId);
}

Orvan::FileInfo FileMngr::getFileInfo(const std::string& fileId)
{
    return readFile(std::atoi(fileId.c_str()));
}

Orvan::FileInfo FileMngr::getFileInfoByTransid(const std::string& transId)
{
    Orvan::FileInfo info;
    if (OrvanDataModel* model = DataModel())
        if (!model->GetMsgDB().GetFileInfoByTransId(transId, info))
            info = Orvan::FileInfo();
    return info;
}

void FileMngr::Notify(FileEvent* event)
{
    deliver(event);
}

void FileMngr::deliver(OrvanEvent* event)
{
    if (Client())
        Client()->NotifyEvent(event);
    else
        event->Delete();
}
