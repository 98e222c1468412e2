// The offline-file operations of the file-transfer manager: file rows, plain
// uploads, downloads of recorded files and of chat file messages, resumed
// chat uploads, stopping and event delivery.
#include "core/filetransfer/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"
#include "core/filetransfer/FileEventOffline.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/FsFile.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"

#include "sdk/ft/file_transfer.h"
#include "sdk/ft/ift_module.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>

std::string FileMngr::CreateTransid()
{
    if (!m_module)
        return OHelper::RandomHex16();
    // Room for 32 characters and the terminator.
    char id[33] = {};
    return m_module->create_transid(id, sizeof id);
}

// The modes in use are 0 for a chat upload, 1 for a download and 3 for a plain upload. Message id,
// room and replaceTarget are left to the caller, who must set them before startTransfer.
FileEventOffline* FileMngr::transferEvent(const Orvan::FileInfo& info, int mode,
                                          std::unique_ptr<IMFileData> stanza)
{
    auto* event = new FileEventOffline(this, std::move(stanza));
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

// Each call needs exactly one matching transferEnds, or whoever waits for the count to reach zero
// would wait forever.
void FileMngr::transferBegins()
{
    std::lock_guard<std::mutex> lock(m_liveMutex);
    ++m_liveTransfers;
}

void FileMngr::transferEnds()
{
    std::lock_guard<std::mutex> lock(m_liveMutex);
    --m_liveTransfers;
    // Sent under the lock for the same reason as in startDirectThread: the manager may be freed as
    // soon as a waiter sees the count.
    m_liveChanged.notify_all();
}

int FileMngr::checkSendOfflineFileParam(const IMFileData* stanza, const std::string& roomId,
                                        const std::string& path)
{
    (void)roomId; // may be empty
    if (!stanza) {
        LogWriter::WriteInfor("FileMngr::checkSendOfflineFileParam fileData validate!\r\n");
        return -1;
    }
    if (stanza->id.empty()) {
        LogWriter::WriteInfor("FileMngr::checkSendOfflineFileParam msgId empty!\r\n");
        return -1;
    }
    if (path.empty()) {
        LogWriter::WriteInfor("FileMngr::checkSendOfflineFileParam filePath empty!\r\n");
        return -1;
    }
    return 0;
}

// Returns -1 without a module, -2 for unusable parameters and otherwise the row id. That id says
// nothing about the upload, whose outcome arrives as an event.
int FileMngr::sendOfflineFile(IMFileData* stanza, const std::string& roomId, const std::string& path,
                              const MessageStore& storeMessage)
{
    if (!m_module)
        return -1;
    if (checkSendOfflineFileParam(stanza, roomId, path) != 0)
        return -2;
    Orvan::FileInfo info;
    info.file_path = path;
    info.file_name = OHelper::GetFileName(path);
    info.file_size = static_cast<int64_t>(OHelper::GetFileSize(path));
    saveFile(info);
    // Copied before the stanza passes to the event, which owns it from then on.
    const std::string msgId = stanza->id;
    FileEventOffline* event = transferEvent(info, 0, std::unique_ptr<IMFileData>(stanza));
    event->msg_id = msgId;
    event->room_id = roomId;
    // The transfer id reaches the row with the first transfer event.
    event->trans_id = CreateTransid();
    // The message can be stored only now, because it needs the row id. If storing fails, the
    // upload is dropped without any event, but the row remains and its id is still returned.
    if (storeMessage && !storeMessage(info.id)) {
        delete event;
        return info.id;
    }
    startTransfer(event, "chat");
    return info.id;
}

int FileMngr::notifyFileManager(const IMData::file_t& file, const std::string& msgId)
{
    return dealOfflineFile(file, msgId);
}

// The checks run in order and the first that fails is the one logged. A size of 0 is refused as
// well as a negative one.
int FileMngr::checkIMFileInfo(const IMData::file_t& file, const std::string& msgId)
{
    const char* refusal = nullptr;
    if (file.name.empty())
        refusal = "FileMngr::dealOfflineFile file name empty!,msg is";
    else if (file.fileId.empty())
        refusal = "FileMngr::dealOfflineFile file_id empty!,msg is";
    else if (file.expires == 0)
        refusal = "FileMngr::dealOfflineFile file expires invalid!,msg is";
    else if (file.size <= 0)
        refusal = "FileMngr::dealOfflineFile file size invalid!,msg is";
    if (!refusal)
        return 0;
    LogWriter::WriteInfor(refusal + msgId + "\r\n");
    return -1;
}

// Only records the file a message announced; the download starts later, when recvOfflineFile
// supplies a target path. The mark offline = 1 sets it apart from the direct offers recorded by
// P2PdealOfflineFile.
int FileMngr::dealOfflineFile(const IMData::file_t& file, const std::string& msgId)
{
    if (checkIMFileInfo(file, msgId) != 0)
        return -1;
    Orvan::FileInfo info;
    info.trans_id = file.fileId;
    info.file_name = file.name;
    info.file_size = file.size;
    info.offline = 1;
    info.server_expires = static_cast<int64_t>(file.expires);
    if (!DataModel()) {
        LogWriter::WriteInfor("FileMngr::dealOfflineFile db invalid!\r\n");
        return -1;
    }
    saveFile(info);
    LogWriter::WriteInfor("FileMngr::dealOfflineFile fileinfo.id = " + std::to_string(info.id) +
                          "msg id = " + msgId + "\r\n");
    return info.id;
}

// A failed lookup yields a fresh row instead of whatever the query left in it. Callers such as
// forwardRow and startTransfer take id 0 to mean that there is no row.
Orvan::FileInfo FileMngr::readFile(int fileId)
{
    Orvan::FileInfo info;
    if (OrvanDataModel* model = DataModel())
        if (!model->GetMsgDB().GetFileInfo(fileId, info))
            info = Orvan::FileInfo();
    return info;
}

// The argument is not const because saving a new row writes its id back, which callers read right
// afterwards. Without a data model nothing happens and the id stays as it was.
void FileMngr::saveFile(Orvan::FileInfo& info)
{
    if (OrvanDataModel* model = DataModel())
        model->GetMsgDB().SaveFileInfo(info);
}

// An upload that belongs to no message: the event has no stanza, message id or room. The transfer
// id is stored with the row at once, whereas sendOfflineFile leaves that to the first transfer
// event.
int FileMngr::pureSendFile(const std::string& path, std::string serviceType)
{
    Orvan::FileInfo info;
    info.file_path = path;
    info.file_name = OHelper::GetFileName(path);
    info.file_size = static_cast<int64_t>(OHelper::GetFileSize(path));
    info.trans_id = CreateTransid();
    saveFile(info);
    startTransfer(transferEvent(info, 3, nullptr), serviceType);
    return info.id;
}

// Depends on the row already holding the transfer id to download; only the path and name are
// replaced. A return of 0 means the request was handed on, and a failure to start is reported by
// event.
int FileMngr::recvOfflineFile(int fileId, const std::string& targetPath, bool pathIsFinal,
                              std::string serviceType)
{
    if (fileId < 0)
        return -1;
    Orvan::FileInfo info = readFile(fileId);
    info.file_path = targetPath;
    info.file_name = OHelper::GetFileName(targetPath);
    saveFile(info);
    // A file at a final path is replaced only once the new one is complete.
    FileEventOffline* event = transferEvent(info, 1, nullptr);
    event->replaceTarget = pathIsFinal;
    // With no message to refer to, the row id serves as the tag; the overload that takes a message
    // id passes that instead.
    startTransfer(event, serviceType, std::to_string(info.id));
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

int FileMngr::recvOfflineFile(const std::string& msgId, const std::string& roomId,
                              const std::string& targetPath, bool replace)
{
    (void)roomId;
    if (checkRecvOfflineFileParam(msgId, targetPath) != 0)
        return -1;
    OrvanDataModel* model = DataModel();
    Orvan::RoomMsg msg;
    const bool found = model && model->GetMsgDB().GetMsg(msgId, msg);
    // A message of type -1 is turned away without a log line, unlike the other refusals below.
    if (found && msg.type == -1)
        return -1;
    if (!found || msg.type != 5) {
        LogWriter::WriteInfor("FileMngr::recvOfflineFile  the type of msg is not MSG_FILE,msg id is" + msgId +
                              "\r\n");
        return -1;
    }
    const int fileId = atoi(msg.text.c_str());
    Orvan::FileInfo info = readFile(fileId);
    // If the row could not be read, info is empty; setting the id keeps the save aimed at the row
    // the message names.
    info.id = fileId;
    info.file_path = targetPath;
    const std::string name = OHelper::GetFileName(targetPath);
    // A target path that yields no file name leaves the recorded name in place.
    if (!name.empty())
        info.file_name = name;
    saveFile(info);
    FileEventOffline* event = transferEvent(info, 1, nullptr);
    event->msg_id = msg.id;
    event->room_id = msg.room_id;
    event->replaceTarget = replace;
    startTransfer(event, "chat", msg.id);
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

// Repeats a chat upload under its old message and row but with a new transfer id. Until the event
// takes it, the rebuilt stanza is held by a unique_ptr, so the early returns free it.
int FileMngr::continueSendOfflineFile(const std::string& msgId)
{
    if (checkContinueSend(msgId) != 0)
        return -1;
    IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr;
    // The rebuilt file message goes out when its upload completes.
    std::unique_ptr<IMFileData> stanza(messaging ? messaging->CreateIMFileData(msgId) : nullptr);
    if (!stanza) {
        LogWriter::WriteInfor("FileMngr::continueSendOfflineFile  CreateIMFileData return null,msg id is" +
                              msgId + "\r\n");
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
    // Starts from a fresh row instead of the stored one, so values of the earlier attempt such as
    // its hash, expiry and finished state do not carry over. Name and size are worked out again
    // from the stored path, as the file may have changed since.
    Orvan::FileInfo info;
    info.id = fileId;
    info.file_path = stored.file_path;
    info.file_name = OHelper::GetFileName(stored.file_path);
    info.file_size = static_cast<int64_t>(OHelper::GetFileSize(stored.file_path));
    // The row takes the new upload's transfer id as the upload starts.
    info.trans_id = CreateTransid();
    saveFile(info);
    FileEventOffline* event = transferEvent(info, 0, std::move(stanza));
    event->msg_id = msg.id;
    event->room_id = msg.room_id;
    startTransfer(event, "chat");
    return 0;
}

// Takes over the event. When no transfer can be created, the event is delivered here with status
// 12 for an upload or 22 for a download, so callers hear of the failure in the usual way.
// Otherwise it becomes the handler of the running transfer.
void FileMngr::startTransfer(FileEventOffline* event, const std::string& serviceType, const std::string& tag)
{
    const bool upload = event->mode != 1;
    ov::ft::FileTransfer* transfer = nullptr;
    if (m_module && upload)
        transfer = m_module->create_upload(event->local_path.c_str(), event);
    else if (m_module)
        transfer =
            m_module->create_download(event->trans_id.c_str(), event->local_path.c_str(), tag.c_str(), event);
    if (!transfer) {
        // No module, or no file server yet: the transfer ends at once as failed.
        LogWriter::WriteInfor(std::string("FileMngr::startTransfer no transfer for ") +
                              (upload ? "upload" : "download") + ", service " + serviceType + ", trans id " +
                              event->trans_id + "\r\n");
        event->status = upload ? 12 : 22;
        Orvan::FileInfo info = readFile(event->file_id);
        // A missing row is not saved, since that would create one just to hold a failure.
        if (info.id != 0) {
            info.finished = event->status;
            saveFile(info);
        }
        // Has to come before Notify, which gives the event away and may free it.
        event->failFileMessage();
        Notify(event);
        return;
    }
    // From here the handler lives until the transfer's last event.
    transferBegins();
    // This reference keeps the transfer valid for the calls below, even if it finishes as soon as
    // it is started; release gives it back.
    transfer->add_ref();
    if (upload)
        transfer->set_transid(event->trans_id.c_str());
    OrvanClient* client = Client();
    transfer->set_user(client ? client->GetMyUserId() : 0, client ? client->GetPassportToken() : "");
    // The limits, the user and the replace rule are all set before start, so the transfer does not
    // begin with defaults.
    transfer->set_limit_type(serviceType.c_str());
    transfer->set_replace_target(event->replaceTarget);
    transfer->start(true);
    transfer->release();
}

void FileMngr::failFileMessage(const std::string& to, const std::string& msgId)
{
    if (IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr)
        messaging->EndFailedFileUpload(to, msgId);
}

void FileMngr::stop(std::string transId)
{
    if (m_module)
        m_module->stop(transId.c_str());
}

void FileMngr::stopAll()
{
    if (m_module)
        m_module->stop_all();
}

// Returns 0 for a file that is free or does not exist, and -1 for one that is locked or cannot be
// opened. The answer holds for the moment of the call only, because no lock is kept.
int FileMngr::IsFileUsing(std::string path)
{
    if (!OHelper::IsFileExist(path))
        return 0;
    OHelper::fs::file file;
    if (!file.open(OHelper::fs::path(path), OHelper::fs::file::generic_read, false))
        return -1;
    // The lock is tried without waiting: getting it shows that no one else holds a lock of this
    // kind, and it is released at once.
    if (file.lock(OHelper::fs::file::lock_exclusive | OHelper::fs::file::lock_nowait) != 0)
        return -1;
    file.lock(OHelper::fs::file::lock_unlock);
    // Programs that lock with fcntl hold byte ranges instead: a lock of any
    // kind on the first byte holds the file too. The probe takes no lock.
    struct flock probe {};
    // A write lock conflicts with both read and write locks, so asking about one finds either
    // kind.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    // When nothing conflicts, the call sets l_type to F_UNLCK; otherwise it describes the lock in
    // the way. If the call itself fails, the file counts as free.
    if (::fcntl(file.native_handle(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return -1;
    return 0;
}

Orvan::FileInfo FileMngr::getFileInfo(int fileId)
{
    return readFile(fileId);
}

// Takes the row id as text: "12" reads row 12, and text that does not start with a number is
// looked up as 0.
Orvan::FileInfo FileMngr::getFileInfo(const std::string& fileId)
{
    return readFile(std::atoi(fileId.c_str()));
}

// Like readFile, returns an empty row when the lookup fails, so callers can test the id.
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

// Takes over the event on both paths; with no client to receive it, it is disposed of here.
// Callers must not use it afterwards.
void FileMngr::deliver(OrvanEvent* event)
{
    if (Client())
        Client()->NotifyEvent(event);
    else
        event->Delete();
}
