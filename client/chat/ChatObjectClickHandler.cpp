/*
 * Turns a click on a chat object into an action chosen by the block's kind. File blocks are first
 * copied into a ChatFileObject, so the file actions can run dialogs without holding the block
 * itself, while cards and voice clips are handled directly. The rest serves saving: testing a
 * target folder, asking for a path and reducing a path text to a file name. The last save-as
 * folder is a function static, so it is shared by handlers that live for one click only.
 */
#include "client/chat/ChatObjectClickHandler.h"

#include "client/app/ProfileCards.h"
#include "client/chat/TxBlockAudioData.h"
#include "client/chat/TxBlockCardData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/DiskSpace.h"
#include "client/framework/MsgBox.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/StandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// The folder of the last path chosen in a save-as dialog; empty at start.
QString& saveAsFolder()
{
    static QString folder;
    return folder;
}

} // namespace

bool ChatObjectClickHandler::handleClick(const std::string& roomId, int roomType, int buttonId,
                                         TxBlockData* block)
{
    (void)roomType;
    if (!block)
        return false;
    switch (block->kind) {
    case TxFileBlock:
        // The cast is unchecked, so a block of kind TxFileBlock must really be a TxBlockFileData.
        fileAction(buttonId, fileObjectOf(static_cast<TxBlockFileData*>(block)));
        return true;
    case TxCardBlock:
        cardAction(buttonId, block);
        return true;
    case TxAudioBlock:
        voiceAction(roomId, buttonId, block);
        return true;
    default:
        return false;
    }
}

ChatFileObject ChatObjectClickHandler::fileObjectOf(TxBlockFileData* block)
{
    ChatFileObject file;
    file.msgId = block->msgId;
    file.roomId = block->roomId;
    file.view = block->view;
    file.transferId = block->transferId;
    file.isOffline = block->isOffline;
    file.isSender = block->isSender;
    file.isFolder = block->isFolder;
    // A negative size becomes 0, since casting -1 straight to uint64_t would give the largest
    // possible value.
    file.size = block->size > 0 ? static_cast<uint64_t>(block->size) : 0;
    file.path = block->path;
    file.channel = block->channel;
    // Questions and dialogs run before the state moves on: the block may be
    // gone by then (paged out, view cleared).
    const QPointer<TxBlockFileData> kept(block);
    file.setFileState = [kept](int state) {
        if (kept)
            kept->setFileState(state);
    };
    return file;
}

void ChatObjectClickHandler::cardAction(int buttonId, TxBlockData* block)
{
    // A block of another class gives null and the click does nothing, yet handleClick still
    // reports it as handled.
    auto* card = dynamic_cast<TxBlockCardData*>(block);
    if (card && buttonId == TxBlockCardData::ViewButtonId)
        openCardMsgProfile(card->msgId, card->cardId, card->cardType);
}

void ChatObjectClickHandler::voiceAction(const std::string& roomId, int buttonId, TxBlockData* block)
{
    if (buttonId == TxBlockAudioData::PlayId)
        playVoiceClip(roomId, dynamic_cast<TxBlockAudioData*>(block));
    else if (buttonId == TxBlockAudioData::StopId)
        stopVoiceClip();
}

bool ChatObjectClickHandler::checkRecvFolder(QWidget* widget, const QString& folder, uint64_t size)
{
    QWidget* window = widget ? widget->window() : nullptr;
    const QString title = QObject::tr("提示");
    if (isNetworkSharePath(folder)) {
        showMsgBox(window, title, QObject::tr("请先将网络磁盘，请映射为本地磁盘，然后选择该磁盘"), false);
        return false;
    }
    const DiskSpace space = diskSpaceOf(folder);
    // Exactly enough space passes, and so does a size of 0.
    if (space.available >= size)
        return true;
    showMsgBox(window, title,
               QObject::tr("接收的磁盘‘%1’空间不足，请您清理之或另存为到充足的磁盘目录。").arg(space.root),
               false);
    return false;
}

std::string ChatObjectClickHandler::askSaveAsPath(const QString& pathText, QWidget* parent)
{
    const QString folder =
        saveAsFolder().isEmpty() ? QString::fromStdString(desktopLocation()) : saveAsFolder();
    const QString name = safeFileName(pathText);
    const QString proposed = QDir(folder).filePath(name);

    QStringList filters;
    // Only the last dot counts: "a.tar.gz" gives the suffix "gz" and the filter "gz Files(*.gz)"
    // ahead of "All Files (*)".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    if (!suffix.isEmpty())
        filters << suffix + QStringLiteral(" Files(*.%1)").arg(suffix);
    filters << QStringLiteral("All Files (*)");

    QString chosen =
        selectSaveFile(parent, QObject::tr("另存为"), proposed, filters.join(QStringLiteral(";;")));
    if (chosen.isEmpty())
        return std::string();
    // A name typed without a suffix takes the proposed one, so "report" for "a.pdf" becomes
    // "report.pdf", while "report.txt" stays as typed.
    if (QFileInfo(chosen).suffix().isEmpty() && !suffix.isEmpty())
        chosen += QLatin1Char('.') + suffix;
    // Reached only after a choice, so cancelling keeps the folder remembered before.
    saveAsFolder() = QFileInfo(chosen).absolutePath();
    return chosen.toStdString();
}

QString ChatObjectClickHandler::safeFileName(const QString& pathText)
{
    // lastIndexOf gives -1 when a separator is missing, so a plain name is kept from index 0.
    // "a/b\c.txt" gives "c.txt", and a text ending in a separator gives an empty name.
    const int cut = std::max(pathText.lastIndexOf(QLatin1Char('/')), pathText.lastIndexOf(QLatin1Char('\\')));
    const QString name = pathText.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

void ChatObjectClickHandler::resetSaveAsFolder()
{
    saveAsFolder().clear();
}
