// Screenshots, files and folders of a conversation window.
#include "client/conversation/BaseChatWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/UserConfig.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/framework/DiskSpace.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/UsrDefBtn.h"
#include "core/filetransfer/FileMngr.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>

namespace {

// 1024 * 1024 * 1024 bytes, or 1 GiB. The checks use "greater than", so a file of exactly this
// size still passes.
constexpr int64_t kMaxOfflineFile = 1073741824;

// A URL that is not a local file gives an empty path.
QString localPath(const QUrl& url)
{
    return QDir::toNativeSeparators(url.toLocalFile());
}

} // namespace

void BaseChatWnd::insertScreenShotButton(QWidget* toolBar)
{
    auto* layout = toolBar ? qobject_cast<QHBoxLayout*>(toolBar->layout()) : nullptr;
    // Without a horizontal layout no button is made and screenShotButton stays null, which is why
    // its later users test it.
    if (!layout)
        return;
    screenShotButton = new UsrDefBtn(UsrDefBtn::ScreenShot, nullptr);
    screenShotButton->setFixedSize(34, 22);
    screenShotButton->setObjectName(QStringLiteral("btnScrnShot"));
    screenShotButton->setToolTip(tr("屏幕截图 ") + UserConfig::currentScreenShotShortcut());
    // The button takes the third place, or the end of a shorter bar: with five items it goes to
    // index 2, with one item to index 1. Inserting it also gives it the tool bar as parent, as it
    // was made without one.
    layout->insertWidget(std::min(2, layout->count()), screenShotButton);
    connect(screenShotButton, &UsrDefBtn::signalFstBtnClicked, this, &BaseChatWnd::on_btnScrnShot_clicked);
    connect(screenShotButton, &UsrDefBtn::signalSndBtnClicked, this, &BaseChatWnd::slotScrnShotMenuShow);
}

void BaseChatWnd::setupScreenShotMenu()
{
    screenShotMenu = std::make_unique<Menu>();
    QAction* capture = screenShotMenu->addAction(tr("屏幕截图 ") + UserConfig::currentScreenShotShortcut());
    connect(capture, &QAction::triggered, this, &BaseChatWnd::on_btnScrnShot_clicked);
    // This entry must stay second in the menu: slotScrnShotMenuShow finds it by index 1.
    QAction* hide = screenShotMenu->addAction(tr("截图时隐藏当前窗口"));
    hide->setCheckable(true);
    hide->setChecked(UserConfig::currentHidesOnScreenShot());
    // The tick is stored by the user's configuration itself; this window keeps no copy of it.
    if (UserConfig* config = UserConfig::current())
        connect(hide, &QAction::triggered, config, &UserConfig::setHideOnScrnShot);
}

void BaseChatWnd::slotScrnShotMenuShow()
{
    if (!screenShotMenu || !screenShotButton)
        return;
    // Each window has its own menu but the setting is shared, so the tick is read afresh at every
    // opening.
    screenShotMenu->actions().at(1)->setChecked(UserConfig::currentHidesOnScreenShot());
    const QPoint anchor = screenShotButton->mapToGlobal(QPoint(0, screenShotButton->height()));
    // The menu opens under the button, 67 px to the left of its edge: a 22 px high button at
    // screen point (300, 500) puts it at (233, 522).
    screenShotMenu->popup(anchor - QPoint(67, 0));
}

void BaseChatWnd::on_btnScrnShot_clicked()
{
    // The window names itself as the origin, because every chat window hears the capture signals
    // and has to tell whether they concern it.
    GlobalHotKey::instance(true)->startScreenShotFor(this);
}

void BaseChatWnd::slotScreenShotStart()
{
    // Taken at every start: a starter kept from another window's capture
    // would leave this window hidden after its own capture was cancelled.
    QWidget* origin = GlobalHotKey::instance(true)->originWindow();
    screenShotStarter = origin;
    // Only the window that began the capture hides; the others just record the starter.
    if (origin == this && UserConfig::currentHidesOnScreenShot())
        hide();
}

void BaseChatWnd::slotScreenShotCompleted()
{
    if (!input)
        return;
    // Either sign is enough: the window is the origin now, or was recorded as the starter when the
    // capture began.
    if (GlobalHotKey::instance(true)->originWindow() != this && screenShotStarter != this)
        return;
    screenShotStarter = nullptr;
    if (canSendMsg()) {
        // The picture arrives through the clipboard and is saved as a PNG, since the input takes a
        // file path. An empty clipboard image or a failed save inserts nothing.
        const QImage image = QApplication::clipboard()->image();
        const QString path = ChatTextEdit::newPngPath(false);
        if (!image.isNull() && image.save(path, "PNG"))
            input->insertImage(path);
    }
    // A window hidden for the capture comes back, also when it refused it.
    if (isHidden())
        show();
}

void BaseChatWnd::slotScreenShotCancelled()
{
    // A cancelled capture concerns the recorded starter alone; other hidden windows are not
    // brought up by it.
    if (screenShotStarter != this)
        return;
    screenShotStarter = nullptr;
    if (isHidden())
        show();
}

void BaseChatWnd::on_btnSendFile_clicked()
{
    // Only a ROOM_TYPE_CHAT room offers a choice of roads. In the others the button goes straight
    // to choosing stored files.
    if (roomType != Orvan::ROOM_TYPE_CHAT) {
        on_SendOffFile();
        return;
    }
    // Made once: a menu made at every click would stay until the window goes.
    if (!fileMenu) {
        fileMenu = new Menu(this);
        connect(fileMenu->addAction(tr("发送离线文件")), &QAction::triggered, this,
                &BaseChatWnd::on_SendOffFile);
        connect(fileMenu->addAction(tr("发送在线文件")), &QAction::triggered, this,
                &BaseChatWnd::on_SendOlFile);
        connect(fileMenu->addAction(tr("发送在线文件夹")), &QAction::triggered, this,
                &BaseChatWnd::on_SendFolder);
    }
    // Without a screenshot button the menu hangs from the window's lower left corner.
    QWidget* anchor = screenShotButton ? static_cast<QWidget*>(screenShotButton) : this;
    fileMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())) - QPoint(29, 0));
}

void BaseChatWnd::on_SendOffFile()
{
    const QStringList files = selectFiles(this);
    if (files.isEmpty() || !canTransferFile(true))
        return;
    for (const QString& file : files) {
        // Each file is judged alone: a refused one gets its tip and the rest still go. The size
        // comes first, so a file gets at most one tip from these two checks.
        if (checkOfflineFile(file) && checkFileNotLocked(file))
            sendFile(file, std::string(), false);
    }
}

void BaseChatWnd::on_SendOlFile()
{
    const QStringList files = selectFiles(this);
    if (files.isEmpty() || !canTransferFile(true))
        return;
    for (const QString& file : files) {
        if (!checkOnlineFile(file) || !checkFileNotLocked(file))
            continue;
        // Presence is asked again for each file, so a peer who leaves halfway affects only the
        // files still to come. A refusal is followed by a new status query.
        if (isPeerOnline()) {
            sendP2PFile(file, std::string(), false);
        } else {
            showTip(201, tr("对方电脑端不在线，您可以发送离线文件。"));
            queryPeerStatus();
        }
    }
}

void BaseChatWnd::on_SendFolder()
{
    QStringList answer;
    // The folder dialog opens only when FileDialogAnswerer has no answer ready.
    if (!FileDialogAnswerer::instance().take(QString(), QString(), answer))
        answer << QFileDialog::getExistingDirectory(this, QString(), QString(),
                                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    const QString folder = answer.value(0);
    // The order matters: a cancelled dialog leaves an empty path and ends silently, and a root
    // folder gets its message box before the login is looked at.
    if (folder.isEmpty() || isRootFolder(QDir::toNativeSeparators(folder)) || !canTransferFile(true))
        return;
    if (isPeerOnline()) {
        sendP2PFolder(folder, std::string(), false);
    } else {
        showTip(201, tr("对方电脑端不在线，不支持文件夹传输。"));
        queryPeerStatus();
    }
}

// Serves both dropped and pasted files and picks the road for each. In a ROOM_TYPE_CHAT room with
// the 50 MiB default, a 20 MiB file goes by sendFile; a 200 MiB file goes directly if the peer is
// online, else by sendFile; a 2 GiB file goes only directly and is refused with a tip while the
// peer is away.
void BaseChatWnd::slotSendFiles(const QList<QUrl>& files)
{
    if (!canTransferFile(true))
        return;
    const UserConfig* config = UserConfig::current();
    // The user's setting decides up to which size a file is stored rather than sent directly;
    // without a configuration it is 50 * 1024 * 1024 bytes.
    const int64_t offlineLimit = config ? config->offSdFileSize : 52428800;
    for (const QUrl& url : files) {
        const QString path = localPath(url);
        const QFileInfo info(path);
        if (url.toLocalFile().isEmpty() || !info.exists())
            continue;
        if (roomType != Orvan::ROOM_TYPE_CHAT) {
            if (info.isFile() && checkOfflineFile(path) && checkFileNotLocked(path))
                sendFile(path, std::string(), false);
            continue;
        }
        if (info.isDir()) {
            if (!isPeerOnline()) {
                showTip(201, tr("对方不在线，不支持文件夹传输。"));
                queryPeerStatus();
            } else if (!isRootFolder(path)) {
                sendP2PFolder(path, std::string(), false);
            }
        } else if (info.size() <= offlineLimit) {
            if (checkFileNotLocked(path))
                sendFile(path, std::string(), false);
        } else if (isPeerOnline()) {
            sendP2PFile(path, std::string(), false);
        } else if (info.size() > kMaxOfflineFile) {
            showTip(201, tr("对方不在线，不支持超过1G以上的文件传输。"));
            queryPeerStatus();
        } else {
            sendFile(path, std::string(), false);
        }
    }
}

bool BaseChatWnd::checkOfflineFile(const QString& path)
{
    // QFileInfo gives size 0 for a missing file too, so such a path is refused with the tip for
    // empty files.
    const int64_t size = QFileInfo(path).size();
    if (size == 0) {
        showTip(200, tr("不支持发送空文件，请您重新选择。"));
        return false;
    }
    if (size > kMaxOfflineFile) {
        showTip(201, tr("不支持超过1G以上的离线文件传输。"));
        return false;
    }
    return true;
}

bool BaseChatWnd::checkOnlineFile(const QString& path)
{
    // Direct transfers have no upper size limit here; only an empty file is refused.
    if (QFileInfo(path).size() != 0)
        return true;
    showTip(200, tr("不支持发送空文件，请您重新选择。"));
    return false;
}

bool BaseChatWnd::checkFileNotLocked(const QString& path)
{
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // Only -1 from IsFileUsing marks the file as locked. Without a file manager the check lets the
    // file pass.
    if (!files || files->IsFileUsing(path.toStdString()) != -1)
        return true;
    const QFontMetrics metrics(view ? view->font() : font());
    // Cutting the middle keeps the start of the name and its extension readable within 110 px.
    const QString name = metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, 110);
    // The three values go into one arg() call, which fills them in a single pass; with chained
    // calls a file name containing "%3" would itself be replaced.
    showTip(202, tr("文件%1 %2 %3正在被其他程序占用，无法发送，请检查并关闭相应的程序。")
                     .arg(QStringLiteral("\""), name, QStringLiteral("\"")));
    return false;
}

// True means refused, and the user has then already been told, so callers only need to stop.
bool BaseChatWnd::isRootFolder(const QString& path)
{
    if (!isDiskRoot(path))
        return false;
    msgBox(tr("提示"), tr("文件夹不能为磁盘根目录。"));
    return true;
}
