// The offline-file operations of the file-transfer manager: file rows, plain
// uploads, downloads of recorded files, stopping and event delivery.
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"

#include "common/util/FsFile.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"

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
    return 0;
}

Orvan::FileInfo FileMngr::getFileInfo(int fileId)
{
    return readFile(fileId);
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
    if (Client())
        Client()->NotifyEvent(event);
    else
        event->Delete();
}
