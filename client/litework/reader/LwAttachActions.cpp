/*
 * Turns a click on an attachment link into a download, a save, a stop or an opening. Plain and
 * repeated downloads, and those offered when a file has gone, meet in startDownload(), which
 * builds the target inside the cache; saveAs() lets the user choose it. Both hand the transfer to
 * FileMngr and then put the block, if it still exists, into state 21.
 */
#include "client/litework/reader/LwAttachActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/framework/MsgBox.h"
#include "client/framework/ReceivedFile.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/StandardLocations.h"
#include "client/framework/UserFolders.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "core/filetransfer/FileMngr.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const kService = "litework";

QString localPath(const Orvan::FileInfo& file)
{
    return QString::fromStdString(file.file_path);
}

} // namespace

// saveFolder is kept as a reference and written by saveAs(), so the string must outlive this
// object.
LwAttachActions::LwAttachActions(QWidget* browser, QString& saveFolder)
    : m_browser(browser), m_saveFolder(saveFolder)
{}

// True means that the id was known, not that the action succeeded: a refused download or a
// cancelled dialog gives true as well.
bool LwAttachActions::handle(int buttonId, LwTxAttachData* block)
{
    switch (buttonId) {
    case LwTxAttachData::DownloadId:
        download(block, true);
        return true;
    case LwTxAttachData::SaveAsId:
        saveAs(block);
        return true;
    case LwTxAttachData::CancelId:
        cancel(block);
        return true;
    case LwTxAttachData::OpenId:
        open(block);
        return true;
    case LwTxAttachData::OpenFolderId:
        openFolder(block);
        return true;
    case LwTxAttachData::DownloadAgainId:
        download(block, false);
        return true;
    default:
        return false;
    }
}

void LwAttachActions::download(LwTxAttachData* block, bool replace)
{
    startDownload(block->fileInfo(), Block(block), replace);
}

void LwAttachActions::startDownload(const Orvan::FileInfo& file, const Block& block, bool replace)
{
    const QString cache = QString::fromStdString(liteworkFileCacheDir().string());
    ChatObjectClickHandler checks;
    // A negative size is raised to 0 first; cast to unsigned, -1 would become 18446744073709551615
    // bytes.
    if (!checks.checkRecvFolder(m_browser, cache, static_cast<uint64_t>(qMax<int64_t>(file.file_size, 0))))
        return;
    // The server's name stays a name inside the cache folder; each
    // attachment has a folder of its own there, so two of the same name
    // never share a file.
    const QString name = ChatObjectClickHandler::safeFileName(QString::fromStdString(file.file_name));
    if (name.isEmpty())
        return;
    // Record 42 with the name a.txt goes to 42/a.txt below the cache folder.
    const QString folder = QDir(cache).filePath(QString::number(file.id));
    QDir().mkpath(folder);
    const std::string target = QDir(folder).filePath(name).toStdString();
    if (FileMngr* files = QtOrvanClient::instance()->FTMngr())
        files->recvOfflineFile(file.id, target, replace, kService);
    // offerDownloadAgain() gets here after a modal question, when the block may be gone; the
    // download runs all the same.
    if (block)
        block->setFileState(21);
}

void LwAttachActions::saveAs(LwTxAttachData* block)
{
    // Both are taken before the dialog opens; from then on the raw block pointer must not be used.
    const Orvan::FileInfo file = block->fileInfo();
    const Block kept(block);
    const QString start = m_saveFolder.isEmpty() ? QString::fromStdString(desktopLocation()) : m_saveFolder;
    const QString name = ChatObjectClickHandler::safeFileName(QString::fromStdString(file.file_name));
    const QString chosen = selectSaveFile(m_browser, QObject::tr("另存为"), QDir(start).filePath(name),
                                          QStringLiteral(";;All Files (*.*)"));
    if (chosen.isEmpty())
        return;
    // Stored before the transfer is requested, so the folder is remembered even if the request
    // fails.
    m_saveFolder = QFileInfo(chosen).absolutePath();
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // kept is tested last: the transfer starts without a block too, and -1 leaves the block's
    // state as it was.
    if (files && files->recvOfflineFile(file.id, chosen.toStdString(), true, kService) != -1 && kept)
        kept->setFileState(21);
}

void LwAttachActions::cancel(LwTxAttachData* block)
{
    if (FileMngr* files = QtOrvanClient::instance()->FTMngr())
        files->stop(block->fileInfo().trans_id);
}

void LwAttachActions::open(LwTxAttachData* block)
{
    const Orvan::FileInfo file = block->fileInfo();
    const QString path = localPath(file);
    const QFileInfo info(path);
    if (info.isFile()) {
        openReceivedFile(nullptr, path);
        return;
    }
    // isFile() follows a link to its target, so a link that gets here leads to no file. The user
    // is told so and gets no offer to download.
    if (info.isSymLink()) {
        showMsgBox(m_browser ? m_browser->window() : nullptr, QObject::tr("提示"),
                   QObject::tr("该快捷方式指向的路径或文件名不存在。"), false);
        return;
    }
    offerDownloadAgain(file, Block(block),
                       QObject::tr("此文件不存在，可能被删除或者被移动到其它位置，是否重新下载？"));
}

void LwAttachActions::openFolder(LwTxAttachData* block)
{
    const Orvan::FileInfo file = block->fileInfo();
    const QString path = localPath(file);
    // The empty path needs its own test: its dir() would be the current directory, which exists.
    // Only the folder has to be there, not the file.
    if (!path.isEmpty() && QFileInfo(path).dir().exists()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        showInExplorer(path);
        QApplication::restoreOverrideCursor();
        return;
    }
    offerDownloadAgain(file, Block(block),
                       QObject::tr("此文件夹不存在，可能被删除或者被移动到其它位置，是否重新下载文件？"));
}

// file must be the caller's own copy, as in open() and openFolder(), since a record inside the
// block could go while the question is open.
void LwAttachActions::offerDownloadAgain(const Orvan::FileInfo& file, const Block& block, const QString& text)
{
    // The question is modal: the view may show another item when it ends.
    if (showMsgBox(m_browser ? m_browser->window() : nullptr, QObject::tr("提示"), text, true) == 1)
        startDownload(file, block, false);
}
