/*
 * Shows one received file and takes it from a click to an opened document. On creation the card
 * merges the local transfer row into the bulletin's record. A press opens the file when it is on
 * disk, otherwise it may ask the file manager for it; progress comes back through the client's
 * signal and sets the state from which status text and colour are derived. State 1 stores the path
 * and opens the file. Painting also sets the widget's geometry, so mouse input follows the last
 * paint.
 */
#include "client/chat/AttachmentObj.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AttachmentGrid.h"
#include "client/chat/AttachmentName.h"
#include "client/framework/CopyFileTo.h"
#include "client/framework/FileTypePixmap.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "client/framework/PlainText.h"
#include "client/framework/ReceivedFile.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/TextFormat.h"

#include "common/util/OHelperTime.h"
#include "core/filetransfer/FileMngr.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace {

const QColor kRunningColour(0x28, 0x88, 0xe2);

QString localPath(const Orvan::FileInfo& file)
{
    return QString::fromStdString(file.file_path);
}

bool fileExists(const Orvan::FileInfo& file)
{
    // A record whose file was deleted since counts as not there, so a press can download it again.
    return !file.file_path.empty() && QFileInfo(localPath(file)).isFile();
}

// The last component of a name that comes with the bulletin, so the download
// stays inside the file folder.
QString localFileName(const std::string& name)
{
    // Qt splits paths at '/', so backslashes are turned first: "a\b.txt" gives "b.txt", while "a/"
    // has no last part and becomes "file".
    const QString last = QFileInfo(QString::fromStdString(name).replace('\\', '/')).fileName();
    return last.isEmpty() || last == "." || last == ".." ? QStringLiteral("file") : last;
}

} // namespace

AttachmentObj::AttachmentObj(QWidget* parent, const Orvan::FileInfo& file, int index)
    : QWidget(parent), m_file(file), m_index(index)
{
    init();
}

void AttachmentObj::init()
{
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new Menu(this);
    connect(m_menu->addAction(tr("打开")), &QAction::triggered, this, &AttachmentObj::slotOpenAttach);
    connect(m_menu->addAction(tr("另存为")), &QAction::triggered, this, &AttachmentObj::slotSaveAs);

    QtOrvanClient* client = QtOrvanClient::instance();
    const Orvan::FileInfo local = client->FTMngr()->getFileInfoByTransid(m_file.trans_id);
    // Without a local row the bulletin's own record stays.
    if (local.id != 0) {
        // startDownload asks for the file by this id and slotFileTransfer matches reports with it.
        m_file.id = local.id;
        m_file.file_path = local.file_path;
        m_file.finished = local.finished;
    }
    // Decided once, against the server's clock; a time equal to the expiry already counts as
    // expired.
    m_expired = static_cast<int64_t>(OHelper::GetServerTime()) >= m_file.server_expires;

    connect(this, &QWidget::customContextMenuRequested, this, &AttachmentObj::slotMenuShow);
    // Queued, so the slot runs from the event loop of the card's thread with its own copies of the
    // arguments.
    connect(client, &QtOrvanClient::fileStatusReport, this, &AttachmentObj::slotFileTransfer,
            Qt::QueuedConnection);
}

QString AttachmentObj::statusText() const
{
    // Expiry outranks the transfer state here and in statusColour; both must keep the same order
    // for text and colour to agree. State 0, before a report, falls through to the file size.
    if (m_expired)
        return tr("文件已过期，不提供下载。");
    if (m_state == 22)
        return tr("下载失败");
    if (m_state == 21)
        return tr("下载中%1%").arg(m_percent);
    if (m_state == 1)
        return tr("已下载");
    char size[32];
    formatByteSize(static_cast<uint64_t>(m_file.file_size), size, sizeof size);
    return QString::fromUtf8(size);
}

QColor AttachmentObj::statusColour() const
{
    if (m_expired || m_state == 22)
        return kAttachmentFailedColour;
    if (m_state == 21)
        return kRunningColour;
    if (m_state == 1)
        return kAttachmentNameColour;
    return kAttachmentSizeColour;
}

void AttachmentObj::paintCard(QPainter& painter, int perRow)
{
    const QRect card = attachmentCardRect(m_index, perRow);
    // The rectangle is in the strip's coordinates and serves both the painter and the geometry.
    // Comparing first avoids a needless move at each paint.
    if (geometry() != card)
        setGeometry(card);
    const int x = card.left();
    const int y = card.top();
    const QPixmap icon = fileTypePixmap(QString::fromStdString(m_file.file_name), false);
    // In logical pixels: a 64-pixel icon at ratio 2 takes 32, so the text starts 47 from the
    // card's left and the name gets 98.
    const QSize iconSize = icon.size() / icon.devicePixelRatio();
    painter.drawPixmap(x + 5, y + 10, icon);
    const int tx = x + 5 + iconSize.width() + 10;
    painter.setPen(kAttachmentNameColour);
    drawAttachmentName(painter, tx, y + 20, QString::fromStdString(m_file.file_name),
                       160 - iconSize.width() - 30);
    // The status line ends at the card; the whole text stays in the tooltip.
    const QString status = statusText();
    painter.setPen(statusColour());
    painter.drawText(tx, card.bottom() - 12,
                     painter.fontMetrics().elidedText(status, Qt::ElideRight, card.right() - 5 - tx));
    const QString tip = plainToolTip(QString::fromStdString(m_file.file_name) + '\n' + status);
    if (toolTip() != tip)
        setToolTip(tip);
}

void AttachmentObj::mousePressEvent(QMouseEvent* event)
{
    // The order matters: a file already on disk opens even when the user is offline or the file
    // has expired; the later checks concern the download.
    if (fileExists(m_file) && m_file.finished == 1) {
        openFile();
    } else if (!User::instance(true)->loggedIn) {
        showMsgBox(parentWidget(), tr("提示"), tr("您处于离线状态，不能下载文件，请上线后重试。"), false);
    } else if (m_expired) {
        showMsgBox(parentWidget(), tr("提示"), tr("文件已过期，不能下载。"), false);
    } else if (m_state != 20 && m_state != 21) {
        // A download already running keeps its file to itself.
        startDownload();
    }
    QWidget::mousePressEvent(event);
}

void AttachmentObj::startDownload()
{
    const QString folder = User::instance(true)->config.fileStorePath;
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(localFileName(m_file.file_name));
    QtOrvanClient::instance()->FTMngr()->recvOfflineFile(m_file.id, target.toStdString(), false, "chat");
}

void AttachmentObj::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void AttachmentObj::slotFileTransfer(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext)
{
    // The signal is not bound to one card, so reports about other files are dropped here.
    if (fileinfo.id != m_file.id)
        return;
    m_state = fileinfoext.state;
    m_percent = static_cast<int>(fileinfoext.percent);
    emit signalUpdate();
    if (m_state == 1) {
        // Stored before openFile, which reads the path from m_file; finished = 1 lets later
        // presses open the file.
        m_file.file_path = fileinfo.file_path;
        m_file.finished = 1;
        openFile();
    }
}

void AttachmentObj::openFile()
{
    openReceivedFile(this, QFileInfo(localPath(m_file)).absoluteFilePath());
}

void AttachmentObj::slotMenuShow(const QPoint&)
{
    // Both actions need the local copy; it is looked for at each opening because the file can
    // appear or vanish in between.
    const bool exists = fileExists(m_file);
    for (QAction* action : m_menu->actions())
        action->setEnabled(exists);
    m_menu->popup(QCursor::pos());
}

void AttachmentObj::slotOpenAttach()
{
    openFile();
}

void AttachmentObj::slotSaveAs()
{
    const QString source = localPath(m_file);
    const QString name = QString::fromStdString(m_file.file_name);
    const QString filter = QStringLiteral("Config Files (*.%1)").arg(QFileInfo(source).suffix());
    const QString target = selectSaveFile(this, tr("文件另存为"), name, filter);
    if (target.isEmpty())
        return;
    // The dialog asked before a file is replaced; a failure is told.
    if (!copyFileTo(source, target, true))
        showMsgBox(this, tr("提示"), tr("文件另存失败，请检查目标位置后重试。"), false);
}
