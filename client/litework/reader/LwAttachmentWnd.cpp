/*
 * Holds the items of a reply's attachment strip: it adds files and pictures, starts their uploads,
 * follows the reports and removes items on request. A file is tied to its reports by the record id
 * that pureSendFile() returns, a picture by its absolute path. The mouse handlers find their item
 * through hitTest() and pass removals to removeItems() in m_pressedIndex. Changes to the items end
 * in relayout(), which sets the height from the list and the two counters.
 */
#include "client/litework/reader/LwAttachmentWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AttachmentFiles.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/MsgBox.h"
#include "client/framework/PictureFile.h"
#include "client/framework/PlainText.h"
#include "client/litework/reader/LwReaderShared_p.h"
#include "core/filetransfer/FileMngr.h"
#include "core/client/LwBusiness.h"

#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace {


FileMngr* fileMngr()
{
    return QtOrvanClient::instance()->FTMngr();
}

// The picture scaled into 54 x 54; null when it cannot be read.
QImage thumbnailOf(const QString& path)
{
    // The aspect ratio is kept: a picture of 1080 x 540 is asked for at 54 x 27.
    return readPictureFileAt(
        path, [](const QSize& size) { return size.scaled(54, 54, Qt::KeepAspectRatio); }, kInlinePixelCap);
}

} // namespace

LwAttachmentWnd::LwAttachmentWnd(QWidget* parent, int itemWidth, int mode)
    : AttachmentStrip(parent), m_itemWidth(itemWidth), m_mode(mode)
{
    // Without tracking, moves arrive only while a button is held, and there would be no hover
    // colour or file-name tip.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Queued: a report raised while pureSendFile runs must find the item's id.
    connect(QtOrvanClient::instance(), &QtOrvanClient::fileStatusReport, this,
            &LwAttachmentWnd::slotFileTransfer, Qt::QueuedConnection);
    connect(User::instance(true), &User::userOffline, this, &LwAttachmentWnd::slotUsrOffline);
}

LwAttachmentWnd::~LwAttachmentWnd() = default;

void LwAttachmentWnd::tell(const QString& text, bool withCancel)
{
    if (auto* owner = qobject_cast<BaseWnd*>(parentWidget()))
        owner->msgBox(tr("提示"), text, withCancel);
    else
        showMsgBox(nullptr, tr("提示"), text, withCancel);
}

void LwAttachmentWnd::addFiles(const QStringList& paths, bool asFiles)
{
    if (asFiles)
        addFileItems(paths);
    else
        addPictures(paths);
}

void LwAttachmentWnd::addUrls(const QList<QUrl>& urls, bool asFiles)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << QDir::toNativeSeparators(url.toLocalFile());
    addFiles(paths, asFiles);
}

void LwAttachmentWnd::addFileItems(const QStringList& paths)
{
    const AttachmentTell told = [this](const QString& text, bool withCancel) { tell(text, withCancel); };
    // The whole batch is checked before the first file is added, so one refused path leaves the
    // strip as it was.
    for (const QString& path : paths) {
        if (!checkAttachmentFile(path, fileMngr(), told))
            return;
    }
    for (const QString& path : paths)
        addFile(path);
    m_fileCount += paths.size();
    relayout();
}

void LwAttachmentWnd::addFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    // A file already in the strip is passed over, so it is not uploaded twice.
    for (const LwAttachItem& item : m_items) {
        if (item.file == info)
            return;
    }
    LwAttachItem item;
    item.file = info;
    const User* user = User::instance(true);
    FileMngr* files = fileMngr();
    // The record id has to be stored, as slotFileTransfer() finds the item by it. With nobody
    // logged in, or no manager, the file is still listed, but as failed.
    if (user->loggedIn && files)
        item.fileId = files->pureSendFile(path.toStdString(), "litework");
    else
        item.state = 12;
    m_items.append(item);
    relayout();
}

void LwAttachmentWnd::addPictures(const QStringList& paths)
{
    // Items and count are built up in copies and stored at the end, so a batch over the limit adds
    // nothing: with a limit of 9 and 7 pictures present, adding 3 leaves 7.
    QList<LwAttachItem> working = m_items;
    int counted = m_pictureCount;
    LwBusiness* work = QtOrvanClient::instance()->LwMgr();
    for (const QString& path : paths) {
        LwAttachItem item;
        item.isPicture = true;
        item.file = QFileInfo(path);
        if (work)
            work->UploadReplyImg(item.file.absoluteFilePath().toStdString());
        item.thumbnail = thumbnailOf(path);
        if (!item.thumbnail.isNull())
            ++counted;
        if (counted > kMaxPictures) {
            showMsgBox(parentWidget(), tr("提示"), tr("最多可添加9个图片"), false);
            return;
        }
        working.append(item);
    }
    m_items = working;
    m_pictureCount = counted;
    relayout();
}

// Looks at file uploads only: pictures keep state 0 and show their failure in uploadState.
bool LwAttachmentWnd::hasFailedItem() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const LwAttachItem& item) { return item.state == 12 || item.state == 13; });
}

void LwAttachmentWnd::setPictureUploadResult(int code, const std::string& localPath, const std::string& url,
                                             const std::string&)
{
    // 33 reports an uploaded picture and 35 a failed one; other codes change nothing.
    if (code != 33 && code != 35)
        return;
    for (LwAttachItem& item : m_items) {
        // Compares with the same absolute path that addPictures() handed to the upload. The loop
        // goes on after a match, so a picture added twice gets the result in both items.
        if (item.file.absoluteFilePath().toStdString() != localPath)
            continue;
        item.uploadState = code == 33 ? 2 : 1;
        if (code == 33)
            item.imageUrl = url;
    }
    repaint();
}

void LwAttachmentWnd::slotFileTransfer(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext)
{
    // Record ids start at 1; items without an upload keep 0.
    if (fileinfo.id <= 0)
        return;
    for (LwAttachItem& item : m_items) {
        if (item.fileId != fileinfo.id)
            continue;
        // Kept for slotUsrOffline() and release(), which stop an upload by this id.
        item.transferId = fileinfo.trans_id;
        item.state = fileinfoext.state;
        item.percent = static_cast<int>(fileinfoext.percent);
        // A done report that comes twice counts once.
        auto& ids = m_uploadedFileIds;
        if (item.state == 1 && std::find(ids.begin(), ids.end(), item.fileId) == ids.end())
            ids.push_back(item.fileId);
        update();
        return;
    }
}

// State 12 makes hasFailedItem() true and keeps release() from stopping the same upload again.
void LwAttachmentWnd::slotUsrOffline()
{
    for (LwAttachItem& item : m_items) {
        if (item.state != 11)
            continue;
        if (FileMngr* files = fileMngr())
            files->stop(item.transferId);
        item.state = 12;
    }
    update();
}

// Does the bookkeeping for an item about to go, but leaves it in the list: item refers into
// m_items, so the caller must remove it only afterwards. In mode 1 the counter is all there is to
// adjust.
void LwAttachmentWnd::release(const LwAttachItem& item)
{
    int& count = item.isPicture ? m_pictureCount : m_fileCount;
    count = std::max(0, count - 1);
    if (m_mode == 1)
        return;
    if (item.state == 1) {
        auto& ids = m_uploadedFileIds;
        ids.erase(std::remove(ids.begin(), ids.end(), item.fileId), ids.end());
        return;
    }
    // An upload that started and has not ended stops with its file; before
    // its first report only its record knows its transfer id.
    FileMngr* files = fileMngr();
    if (item.state == 12 || item.state == 13 || item.fileId <= 0 || !files)
        return;
    const std::string transferId =
        item.transferId.empty() ? files->getFileInfo(item.fileId).trans_id : item.transferId;
    if (!transferId.empty())
        files->stop(transferId);
}

// Removes the item at m_pressedIndex or, when that is -1, the selected ones. The index is set back
// to -1 afterwards, so that the next call goes by the selection again.
void LwAttachmentWnd::removeItems()
{
    if (m_pressedIndex == -1) {
        // From the back, because a removal shifts the items behind it: with 1 and 3 selected,
        // removing 1 first would move 3 to 2.
        for (int i = m_items.size() - 1; i >= 0; --i) {
            if (!m_items.at(i).selected)
                continue;
            release(m_items.at(i));
            m_items.removeAt(i);
        }
    } else {
        if (m_pressedIndex < m_items.size()) {
            release(m_items.at(m_pressedIndex));
            m_items.removeAt(m_pressedIndex);
        }
        m_pressedIndex = -1;
    }
    // The indexes have shifted, so the old one could mark a neighbour until the mouse moves again.
    m_hoverIndex = -1;
    if (m_items.isEmpty())
        emit signalNoAttachment();
    relayout();
}

// Empties the strip without release(), so uploads under way are not stopped here; their later
// reports find no item and are ignored.
void LwAttachmentWnd::closeEvent(QCloseEvent* event)
{
    m_pictureCount = 0;
    m_fileCount = 0;
    m_items.clear();
    m_uploadedFileIds.clear();
    m_hoverIndex = -1;
    m_pressedIndex = -1;
    QWidget::closeEvent(event);
}

void LwAttachmentWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_pressed) {
        m_pressPos = event->pos();
        m_pressed = true;
    }
    if (m_dragging)
        return;
    const int index = hitTest(event->pos(), true);
    // A press on the close mark deletes that one item at once, without waiting for the release.
    if (index >= 0 && m_hitPart == 1) {
        m_pressedIndex = index;
        removeItems();
        return;
    }
    update();
}

void LwAttachmentWnd::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressed) {
        m_hoverIndex = -1;
        // With -1, a removal after the drag takes the items the band has selected.
        m_pressedIndex = -1;
        m_dragging = true;
        m_currentPos = event->pos();
        const QRect dragged = band();
        // A null band leaves the selection alone; otherwise it is made anew at each move, so items
        // the band has left are deselected.
        if (!dragged.isNull()) {
            layoutItems();
            for (LwAttachItem& item : m_items)
                item.selected = item.rect.intersects(dragged);
            update();
        }
        return;
    }
    const int index = hitTest(event->pos(), false);
    // The tip is shown only on reaching another item, not at each move. The update() below stays
    // outside this test because the pointer can go on or off the close mark within one item.
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        if (index >= 0)
            QToolTip::showText(QCursor::pos(), plainToolTip(m_items.at(index).file.fileName()), this);
    }
    update();
}

void LwAttachmentWnd::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_pressed = false;
    update();
}

void LwAttachmentWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Tested afresh, since the first press of the double click may have removed an item and moved
    // others under the pointer. Only part 2 opens the file; the close mark does not.
    const int index = hitTest(event->pos(), true);
    if (index < 0 || m_hitPart != 2)
        return;
    openAttachmentFile(m_items.at(index).file,
                       [this](const QString& text, bool withCancel) { tell(text, withCancel); });
}
