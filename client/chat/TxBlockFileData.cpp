/*
 * Follows the file of one message from its stored record through its transfer and turns state
 * numbers into buttons. setMsgItem loads the record; the transfer slots later drop reports for
 * other messages and hand theirs to reportFinished, reportRunning or reportStopped. These go
 * through setFileState, the one place where ids and captions are chosen. It reads isOffline,
 * isFolder and size, so those have to be up to date before it is called.
 */
#include "client/chat/TxBlockFileData.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/FileTypePixmap.h"
#include "common/util/OHelperTime.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QFileInfo>
#include <map>
#include <QWidget>

namespace {

const int kOfflineTransferIdLength = 32;

FileMngr* fileMngr()
{
    return QtOrvanClient::instance()->FTMngr();
}

FileStopHook& stopHook()
{
    // One hook is shared by all file blocks. While it is empty, stopTransfer goes to the file
    // manager itself.
    static FileStopHook hook;
    return hook;
}

} // namespace

void setFileStopHook(FileStopHook hook)
{
    stopHook() = std::move(hook);
}

TxBlockFileData::TxBlockFileData(QObject* chatView) : TxObjectData(TxFileBlock, chatView)
{
    buttons.push_back(std::make_unique<TxButton>());
    buttons.push_back(std::make_unique<TxButton>());
    // The third slot stays null until state 1 fills it, so code that walks the buttons has to
    // check for null.
    buttons.emplace_back();
}

// The transfer goes on: the same file may be shown in other views (the chat
// window and its history); a window that ends its transfers says so.
TxBlockFileData::~TxBlockFileData() = default;

void TxBlockFileData::setMsgItem(const ChatMsgItem& item)
{
    TxBlockData::setMsgItem(item);
    const Orvan::RoomMsg& msg = *item.msg;
    const User* user = User::instance(false);
    isSender = msg.from_uid == 0;
    // A message sent to oneself counts as received, so that the file can be fetched.
    if (isSender && user && msg.to_uid == user->uid) {
        isSender = false;
        setFileState(0);
    }
    FileMngr* files = fileMngr();
    // The message text is the key of the file record. Without a file manager an empty record is
    // used, which counts as not offline.
    const Orvan::FileInfo record = files ? files->getFileInfo(msg.text) : Orvan::FileInfo();
    isOffline = record.trans_id.size() == kOfflineTransferIdLength;
    if (!isOffline) {
        if (files)
            channel = files->GetP2pCh(record.id);
        // A trailing backslash in the name marks a folder; this is looked at only for files that
        // are not offline.
        isFolder = !record.file_name.empty() && record.file_name.back() == '\\';
    }
    transferId = record.trans_id;
    path = QString::fromStdString(record.file_path.empty() ? record.file_name : record.file_path);
    icon = fileTypePixmap(shownName(), isFolder);
    size = record.file_size;
    // The record's finished value is itself a state number. isOffline, isFolder and size are set
    // above because the choice of buttons reads them.
    setFileState(record.finished);
    errorCode = record.error_type;
    setErrorCode(errorCode);
    // An expiry of -1 (none) or 0 (not given) never passes.
    if (!isSender && record.finished != 1)
        expired = record.server_expires > 0 && OHelper::GetServerTime() >= record.server_expires;
}

void TxBlockFileData::setLocalFile(const QString& localPath)
{
    path = localPath;
    icon = fileTypePixmap(shownName(), isFolder);
    // For a received file the size from the record stands; only the sender's is measured again.
    if (!isSender)
        return;
    const QFileInfo file(localPath);
    // A missing file takes its size from the record of the stored message, found by msgId, which
    // must be set by then. A directory enters neither branch and keeps its size.
    if (!file.exists()) {
        IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
        FileMngr* files = fileMngr();
        Orvan::RoomMsg stored;
        if (messaging && files && messaging->GetRoomMsg(msgId, stored))
            size = files->getFileInfo(stored.text).file_size;
    } else if (file.isFile()) {
        size = file.size();
    }
}

void TxBlockFileData::setButton(size_t index, int id, const QString& caption)
{
    // The slot must hold a button, which the constructor ensures for 0 and 1 only.
    buttons[index]->id = id;
    buttons[index]->caption = caption;
}

void TxBlockFileData::hideButton(size_t index)
{
    // Only the id is cleared; the caption stays until setButton replaces both.
    buttons[index]->id = 0;
}

void TxBlockFileData::setFileState(int newState)
{
    // A repeated state changes no button, so a size that arrives while the state stays 11 does not
    // alter the offer to send offline.
    if (newState == state)
        return;
    state = newState;
    switch (state) {
    case 0:
        setButton(0, ReceiveId, tr("接收"));
        setButton(1, SaveAsId, tr("另存为"));
        break;
    case 1:
        setButton(0, OpenId, tr("打开"));
        setButton(1, OpenFolderId, tr("打开文件夹"));
        // Made once and then kept through later states.
        if (!buttons[2])
            buttons[2] = std::make_unique<TxImageButton>(MoreId);
        break;
    case 11:
        setButton(0, CancelId, tr("取消"));
        if (isOffline)
            break;
        // The limit is inclusive, and folders are never offered for offline sending.
        if (!isFolder && size <= kMaxSwitchToOffline)
            setButton(1, SendOfflineId, tr("转离线发送"));
        else
            hideButton(1);
        break;
    case 12:
    case 13:
        setButton(0, ResendId, tr("重新发送"));
        hideButton(1);
        break;
    case 21:
        setButton(0, CancelId, tr("取消"));
        hideButton(1);
        break;
    case 22:
    case 23:
        // After a failed or cancelled receipt only an offline file can be fetched again; otherwise
        // both buttons go.
        if (isOffline) {
            setButton(0, ReceiveAgainId, tr("重新接收"));
            setButton(1, SaveAsId, tr("另存为"));
        } else {
            hideButton(0);
            hideButton(1);
        }
        break;
    // An unlisted state is still stored and repainted, with the buttons of the state before.
    default:
        break;
    }
    repaintView();
}

void TxBlockFileData::setErrorCode(int code)
{
    static const std::map<int, const char*> texts = {
        {-100, "（对方取消）"},   {-101, "（文件被占用）"},     {-102, "（目录创建失败）"},
        {-103, "（连接中断）"},   {-104, "（网络初始化失败）"}, {-105, "（文件校验失败）"},
        {-106, "（操作超时）"},   {-107, "（文件创建失败）"}};
    errorCode = code;
    const auto found = texts.find(code);
    // An unlisted code is stored but leaves errorText unchanged. Nothing is repainted here, so
    // callers rely on a repaint of their own.
    if (found != texts.end())
        errorText = tr(found->second);
}

void TxBlockFileData::setPercent(int value)
{
    percent = value;
    repaintView();
}

void TxBlockFileData::setFilePercent(int value)
{
    filePercent = value;
    repaintView();
}

bool TxBlockFileData::isIdle() const
{
    switch (state) {
    case 0:
    case 1:
    case 12:
    case 13:
    case 22:
    case 23:
        return true;
    // Running states 11 and 21, like any number not listed, count as busy.
    default:
        return false;
    }
}

QSizeF TxBlockFileData::intrinsicSize()
{
    return isFolder ? QSizeF(280, 85) : QSizeF(280, 76);
}

void TxBlockFileData::repaintView()
{
    if (auto* widget = qobject_cast<QWidget*>(view))
        widget->update();
}

void TxBlockFileData::stopTransfer()
{
    // A hook replaces the file manager's stop altogether, and it is called even when transferId is
    // empty.
    if (stopHook()) {
        stopHook()(transferId, msgId);
        return;
    }
    FileMngr* files = fileMngr();
    if (files && !transferId.empty())
        files->stop(transferId);
}

void TxBlockFileData::reportFinished(double value, const std::string& filePath)
{
    setPercent(static_cast<int>(value));
    setFileState(1);
    path = QString::fromStdString(filePath);
    // The peer has not read it yet: the read label of a one-to-one chat.
    if (noPeerRead == 0 && readState != MarkPeerRead)
        readState = MarkPeerUnread;
}

void TxBlockFileData::reportRunning(int newState, const std::string& transfer, double elapsed, double newSpeed,
                                    double value)
{
    transferId = transfer;
    // The speed is renewed only after more than 0.2 of elapsed time, while the percentage follows
    // every report: after a renewal at 1.0, a report at 1.15 keeps the old speed and one at 1.25
    // replaces it.
    if (elapsed - speedTime > 0.2) {
        speedTime = elapsed;
        speed = newSpeed;
    }
    setPercent(static_cast<int>(value));
    setFileState(newState);
}

void TxBlockFileData::reportStopped(int newState)
{
    // Elapsed time starts over with a new transfer. A speedTime left at 30 would hold the speed
    // back until the new transfer had passed 30.2.
    speedTime = 0;
    speed = 0;
    setFileState(newState);
}

void TxBlockFileData::slotFileTransfer(const Orvan::FileInfo& info, const Orvan::FileInfoExt& infoext)
{
    if (infoext.msg_id != msgId)
        return;
    switch (infoext.state) {
    case 1:
        reportFinished(infoext.percent, info.file_path);
        break;
    case 11:
    case 21:
        reportRunning(infoext.state, info.trans_id, infoext.elapsed, infoext.speed, infoext.percent);
        break;
    case 12:
    case 13:
    case 22:
    case 23:
        reportStopped(infoext.state);
        // Setting the path after the state is early enough: QWidget::update only schedules the
        // paint, which runs later from the event loop.
        path = QString::fromStdString(info.file_path);
        break;
    default:
        break;
    }
}

void TxBlockFileData::slotP2pFileSend(const std::string& roomid, const Orvan::P2PFtSendInfo& infoext)
{
    if (infoext.msg_id != msgId)
        return;
    switch (infoext.state) {
    case 1:
        reportFinished(infoext.percent, infoext.file_path);
        // The peer accepted it and has it whole: what its read is to an offline file.
        if (noPeerRead == 0)
            readState = MarkPeerRead;
        break;
    // Takes over the transfer's identity and whether it is a folder; the state and the buttons
    // wait for the reports that follow.
    case 10:
        roomId = roomid;
        transferId = infoext.trans_id;
        msgId = infoext.msg_id;
        isFolder = infoext.is_folder != 0;
        break;
    case 11:
        currentFile = infoext.status_text;
        setFilePercent(static_cast<int>(infoext.file_percent));
        // Before the state: it decides whether sending offline is offered.
        size = infoext.file_size;
        reportRunning(11, infoext.trans_id, infoext.elapsed, infoext.speed, infoext.percent);
        break;
    case 12:
        reportStopped(12);
        // reportStopped has already scheduled the repaint, so the text set here is there when the
        // paint runs.
        setErrorCode(infoext.error);
        break;
    case 13:
        reportStopped(13);
        path = QString::fromStdString(infoext.file_path);
        break;
    default:
        break;
    }
}

void TxBlockFileData::slotP2pFileRecv(const std::string&, const Orvan::P2PFtRecvInfo& infoext)
{
    if (infoext.msg_id != msgId)
        return;
    // Taken from every report before the state is looked at, since it also decides the height: 85
    // for a folder, 76 for a file.
    isFolder = infoext.is_folder != 0;
    switch (infoext.state) {
    case 1:
        reportFinished(infoext.percent, infoext.file_path);
        break;
    case 21:
        currentFile = infoext.status_text;
        setFilePercent(static_cast<int>(infoext.file_percent));
        // The state passed on is 21, for which setFileState offers cancelling as the one active
        // text button.
        reportRunning(21, infoext.trans_id, infoext.elapsed, infoext.speed, infoext.percent);
        break;
    case 22:
        reportStopped(22);
        setErrorCode(infoext.error);
        break;
    case 23:
        reportStopped(23);
        path = QString::fromStdString(infoext.file_path);
        break;
    default:
        break;
    }
}

void TxBlockFileData::slotUserOffline()
{
    // Takes the same route as any other stop, so a hook that is set receives this one too.
    stopTransfer();
}
