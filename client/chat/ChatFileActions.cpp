// The file object's actions of ChatObjectClickHandler.
#include "client/chat/ChatObjectClickHandler.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatFileSends.h"
#include "client/framework/MsgBox.h"
#include "client/framework/ReceivedFile.h"
#include "client/framework/ShellFunctions.h"

#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstdlib>

namespace {

// Largest file that may go offline instead of directly: 1 GiB.
const uint64_t kMaxOfflineSize = 1073741824ULL;
// State that moveOn hands to the object when a receive starts.
const int kReceiving = 21;

FileMngr* fileMngr()
{
    return QtOrvanClient::instance()->FTMngr();
}

// Parent for the dialogs, and the object that sendAgain and sendOffline cast to ChatFileSends;
// null when the view is not a widget.
QWidget* ownerWindow(const ChatFileObject& file)
{
    auto* view = qobject_cast<QWidget*>(file.view);
    return view ? view->window() : nullptr;
}

// OK (1) goes on.
bool ask(const ChatFileObject& file, const QString& text, bool withCancel)
{
    return showMsgBox(ownerWindow(file), QObject::tr("提示"), text, withCancel) == 1;
}

void tell(const ChatFileObject& file, const QString& text)
{
    showMsgBox(ownerWindow(file), QObject::tr("提示"), text, false);
}

QString missingText(bool isFolder)
{
    return isFolder ? QObject::tr("此文件夹不存在，可能被删除或者被移动到其它位置。")
                    : QObject::tr("此文件不存在，可能被删除或者被移动到其它位置。");
}

// The object's own name from its path text: a folder's text ends with a
// separator, which is not part of it. Empty when it is no usable name.
QString objectName(const ChatFileObject& file)
{
    // Strips every trailing separator, of either kind: "docs/\" becomes "docs" before safeFileName
    // judges it.
    QString text = file.path;
    while (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return ChatObjectClickHandler::safeFileName(text);
}

QString receiveFolder()
{
    return User::instance(true)->config.fileStorePath;
}

// The state callback is optional; without one the object keeps the state it shows.
void moveOn(const ChatFileObject& file, int state)
{
    if (file.setFileState)
        file.setFileState(state);
}

// folder is the directory that holds target, and target is the full path. name goes through as the
// caller gives it: file.path from accept and from a folder's saveAs, the chosen path from a single
// file's saveAs.
int recvOnline(const ChatFileObject& file, const QString& folder, const QString& target, bool isFolder,
               const QString& name, bool replaceAll)
{
    return fileMngr()->recvOnlineFile(file.msgId, file.roomId, folder.toStdString(), target.toStdString(),
                                      isFolder, name.toStdString(), file.transferId, file.size, file.channel,
                                      replaceAll);
}

// The local path that the own side chose for the message's file: the file
// row's path, which only the own side's downloads and sends set; empty
// while there is none.
QString chosenLocalPath(const std::string& msgId)
{
    Orvan::RoomMsg msg;
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    // Only a message of type 5 carries a file; its text is the number of the file row, which atoi
    // reads below.
    if (!messaging || !messaging->GetRoomMsg(msgId, msg) || msg.type != 5)
        return QString();
    const QString path = QString::fromStdString(fileMngr()->getFileInfo(atoi(msg.text.c_str())).file_path);
    // A relative path or bare name counts as no choice, so receiveAgain does nothing with it.
    return QDir::isAbsolutePath(path) ? path : QString();
}

} // namespace

// Maps a button of the file object to its action. Ids outside 1 to 7 and 10, such as 8, are
// ignored.
void ChatObjectClickHandler::fileAction(int buttonId, const ChatFileObject& file)
{
    switch (buttonId) {
    case 1:
        openFile(file);
        break;
    case 2:
        showInFolder(file);
        break;
    case 3:
        accept(file);
        break;
    case 4:
        receiveAgain(file);
        break;
    case 5:
        saveAs(file);
        break;
    case 6:
        sendAgain(file);
        break;
    case 7:
        cancel(file);
        break;
    case 10:
        sendOffline(file);
        break;
    default:
        break;
    }
}

void ChatObjectClickHandler::openFile(const ChatFileObject& file)
{
    const QFileInfo info(file.path);
    // The kind must match as well: a folder object whose path is now a plain file is reported as
    // missing, and the reverse.
    if (file.isFolder ? !info.isDir() : !info.isFile()) {
        tell(file, missingText(file.isFolder));
        return;
    }
    openReceivedFile(nullptr, file.path);
}

void ChatObjectClickHandler::showInFolder(const ChatFileObject& file)
{
    // Only the containing directory is checked, so the file itself may be gone; the message is
    // therefore the one about a folder.
    if (!QFileInfo(file.path).dir().exists()) {
        tell(file, missingText(true));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showInExplorer(file.path);
    QApplication::restoreOverrideCursor();
}

// Receives into the configured folder under the object's own name. All checks and questions come
// before the transfer starts, so a refusal leaves both the transfer and the shown state untouched.
void ChatObjectClickHandler::accept(const ChatFileObject& file)
{
    const QString folder = receiveFolder();
    if (!checkRecvFolder(ownerWindow(file), folder, file.size))
        return;
    // file.path is reduced to a bare name so that target lies directly in the receive folder; an
    // unusable name ends here without a message.
    const QString name = objectName(file);
    if (name.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    if (file.isOffline) {
        // The box has no Cancel button, yet any answer other than 1 still stops the receive.
        // Without a file of that name no question is asked.
        if (QFileInfo(target).isFile() &&
            !ask(file, QObject::tr("目录中存在同名文件，将追加日期后作为文件名（内容相同则保持不变）。"),
                 false))
            return;
        // The last argument is false here, where the name was not picked by the user; receiveAgain
        // and saveAs pass true for a path the user side chose.
        fileMngr()->recvOfflineFile(file.msgId, file.roomId, target.toStdString(), false);
        moveOn(file, kReceiving);
        return;
    }
    bool replaceAll = false;
    if (file.isFolder && QFileInfo(target).isDir()) {
        if (!ask(file, QObject::tr("存在同名文件夹，是否替换全部内容。"), true))
            return;
        // Set only after the user agreed to replace an existing folder; agreeing to replace a
        // single file leaves it false.
        replaceAll = true;
    } else if (!file.isFolder && QFileInfo(target).isFile()) {
        // The received file replaces it once it is whole.
        if (!ask(file, QObject::tr("存在同名文件，是否替换该文件。"), true))
            return;
    }
    recvOnline(file, folder, target, file.isFolder, file.path, replaceAll);
    moveOn(file, kReceiving);
}

void ChatObjectClickHandler::receiveAgain(const ChatFileObject& file)
{
    // Only a path that the own side chose for this file is written again;
    // a name the peer gave is not a local path.
    const QString path = chosenLocalPath(file.msgId);
    if (path.isEmpty())
        return;
    // The directory may have been removed since the path was chosen, so it is created again before
    // the download.
    QDir().mkpath(QFileInfo(path).absolutePath());
    fileMngr()->recvOfflineFile(file.msgId, file.roomId, path.toStdString(), true);
    moveOn(file, kReceiving);
}

void ChatObjectClickHandler::saveAs(const ChatFileObject& file)
{
    QWidget* window = ownerWindow(file);
    if (!checkRecvFolder(window, receiveFolder(), file.size))
        return;
    // Offline objects and single files ask for a file path; only a directly sent folder goes on to
    // the folder picker below.
    if (file.isOffline || !file.isFolder) {
        const QString chosen = QString::fromStdString(askSaveAsPath(file.path, window));
        if (chosen.isEmpty())
            return;
        if (file.isOffline) {
            // The object moves to receiving only if the offline receive did not answer -1;
            // otherwise its buttons stay as they were.
            if (fileMngr()->recvOfflineFile(file.msgId, file.roomId, chosen.toStdString(), true) != -1)
                moveOn(file, kReceiving);
            return;
        }
        // The chosen path is split for the call: "D:/in/a.txt" gives the folder "D:/in" and the
        // target "D:/in/a.txt".
        recvOnline(file, QFileInfo(chosen).absolutePath(), chosen, false, chosen, false);
        moveOn(file, kReceiving);
        return;
    }
    std::string chosenFolder;
    selectFolder(window, chosenFolder);
    // The string stays empty when no folder was picked, which ends the action quietly.
    if (chosenFolder.empty())
        return;
    const QString folder = QString::fromStdString(chosenFolder);
    const QString name = objectName(file);
    if (name.isEmpty()) {
        tell(file, QObject::tr("目标文件夹为空。"));
        return;
    }
    // The picked folder is the parent, not the target: "D:/in" with the name "docs" receives into
    // "D:/in/docs", and only that subfolder is checked for a clash.
    const QString target = QDir(folder).filePath(name);
    // The received folder replaces the old one once it is whole.
    bool replaceAll = false;
    if (QFileInfo(target).isDir()) {
        if (!ask(file, QObject::tr("当前目录存在同名文件夹，是否覆盖接收。"), true))
            return;
        replaceAll = true;
    }
    recvOnline(file, folder, target, true, file.path, replaceAll);
    moveOn(file, kReceiving);
}

void ChatObjectClickHandler::sendAgain(const ChatFileObject& file)
{
    if (!QFileInfo::exists(file.path)) {
        tell(file, missingText(file.isFolder));
        return;
    }
    // An offline send continues from the message id alone and needs no window, unlike the direct
    // sends below.
    if (file.isOffline) {
        fileMngr()->continueSendOfflineFile(file.msgId);
        return;
    }
    // The view's window is a QWidget that may also implement ChatFileSends, hence the cross-cast;
    // a window without that interface sends nothing.
    auto* window = dynamic_cast<ChatFileSends*>(ownerWindow(file));
    if (!window)
        return;
    if (file.isFolder)
        window->sendP2PFolder(file.path, file.msgId, true);
    else
        window->sendP2PFile(file.path, file.msgId, true);
}

void ChatObjectClickHandler::cancel(const ChatFileObject& file)
{
    // Offline transfers stop by transfer id alone, while a direct one also needs the message, the
    // side and the room.
    if (file.isOffline)
        fileMngr()->stop(file.transferId);
    else
        fileMngr()->CancelOnLine(file.transferId, file.msgId, file.isSender, file.roomId);
}

// Turns a direct transfer into an offline one. Both refusals come before CancelOnLine, so a folder
// or an oversized file keeps its direct transfer.
void ChatObjectClickHandler::sendOffline(const ChatFileObject& file)
{
    if (file.isFolder) {
        tell(file, QObject::tr("文件夹不支持离线发送。"));
        return;
    }
    // Exactly 1073741824 bytes still passes; one byte more is refused.
    if (file.size > kMaxOfflineSize) {
        tell(file, QObject::tr("超过1G的文件不支持转离线。"));
        return;
    }
    // The direct transfer is cancelled before sendFile starts the offline one for the same message
    // id.
    fileMngr()->CancelOnLine(file.transferId, file.msgId, file.isSender, file.roomId);
    if (auto* window = dynamic_cast<ChatFileSends*>(ownerWindow(file)))
        window->sendFile(file.path, file.msgId, true);
}
