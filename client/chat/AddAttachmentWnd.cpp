/*
 * Keeps a strip of attachment cards in step with their uploads and with the mouse. Chosen, dropped
 * or pasted files pass the count and file checks, then addFile starts each upload, and status
 * reports find their card by file id. A press selects or deletes a card, a drag selects with a
 * band, and removeItems stops the transfer or withdraws the id of what it removes. m_items and
 * m_uploadedFileIds have to change together, since the ids stand for finished cards.
 */
#include "client/chat/AddAttachmentWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AttachmentFiles.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/MsgBox.h"
#include "client/framework/PlainText.h"

#include "core/filetransfer/FileMngr.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace {

FileMngr* fileMngr()
{
    return QtOrvanClient::instance()->FTMngr();
}

} // namespace

AddAttachmentWnd::AddAttachmentWnd(QWidget* parent, int maxCount)
    : AttachmentStrip(parent), m_maxCount(maxCount)
{
    setMinimumWidth(780);
    // Hover marks and tooltips need moves that arrive without a pressed button.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Queued: a report raised while pureSendFile runs must find the card's id.
    connect(QtOrvanClient::instance(), &QtOrvanClient::fileStatusReport, this,
            &AddAttachmentWnd::slotFileTransfer, Qt::QueuedConnection);
    connect(User::instance(true), &User::userOffline, this, &AddAttachmentWnd::slotUsrOffline);
}

AddAttachmentWnd::~AddAttachmentWnd() = default;

// A parent that is a BaseWnd shows the message itself; for other parents the general box takes the
// same title and text.
int AddAttachmentWnd::ownerMsgBox(const QString& text, bool withCancel)
{
    if (auto* owner = qobject_cast<BaseWnd*>(parentWidget()))
        return owner->msgBox(tr("提示"), text, withCancel);
    return showMsgBox(parentWidget(), tr("提示"), text, withCancel);
}

bool AddAttachmentWnd::checkCount(int added)
{
    // With a limit of 9 and 7 cards present, two more files pass and three are refused. A file
    // that is already on a card counts too, although addFile would skip it.
    if (added + m_items.size() <= m_maxCount)
        return true;
    showMsgBox(parentWidget(), tr("提示"), tr("最多可添加9个附件"), false);
    return false;
}

bool AddAttachmentWnd::checkFile(const QString& path)
{
    return checkAttachmentFile(path, fileMngr(),
                               [this](const QString& text, bool withCancel) { ownerMsgBox(text, withCancel); });
}

bool AddAttachmentWnd::checkFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!checkFile(path))
            return false;
    }
    return true;
}

void AddAttachmentWnd::addFiles(const QStringList& paths, const std::string& serviceType)
{
    // Both checks cover the whole list before the first addFile, because an upload starts there at
    // once.
    if (!checkCount(paths.size()) || !checkFiles(paths))
        return;
    for (const QString& path : paths)
        addFile(path, serviceType);
}

void AddAttachmentWnd::addUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << QDir::toNativeSeparators(url.toLocalFile());
    addFiles(paths, "chat");
}

void AddAttachmentWnd::addFile(const QString& path, const std::string& serviceType)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    // A file that already has a card is skipped, so it is not uploaded twice.
    for (const AttachmentItem& item : m_items) {
        if (item.fileInfo == info)
            return;
    }
    AttachmentItem item;
    item.fileInfo = info;
    const User* user = User::instance(true);
    // Without a login the card is still added, but in the failed state 12 and with no transfer, so
    // hasFailed reports it.
    if (user->loggedIn)
        item.fileId = fileMngr()->pureSendFile(path.toStdString(), serviceType);
    else
        item.state = 12;
    m_items.append(item);
    updateHeight();
}

bool AddAttachmentWnd::hasFailed() const
{
    for (const AttachmentItem& item : m_items) {
        if (item.state == 12 || item.state == 13)
            return true;
    }
    return false;
}

// State 11 has a transfer to stop. State 1 has an id to withdraw, so that uploadedFileIds keeps
// matching the remaining cards. Cards in other states need neither.
void AddAttachmentWnd::releaseItem(const AttachmentItem& item)
{
    if (item.state == 11) {
        fileMngr()->stop(item.transId);
    } else if (item.state == 1) {
        auto& ids = m_uploadedFileIds;
        ids.erase(std::remove(ids.begin(), ids.end(), item.fileId), ids.end());
    }
}

// A m_deleteIndex of 0 or more removes just that card, and a negative one removes the selected
// cards. An index past the end removes nothing.
void AddAttachmentWnd::removeItems()
{
    if (m_deleteIndex >= 0 && m_deleteIndex < m_items.size()) {
        releaseItem(m_items.at(m_deleteIndex));
        m_items.removeAt(m_deleteIndex);
    } else if (m_deleteIndex < 0) {
        // Runs backwards, so that a removal does not shift the cards still to be visited.
        for (int i = m_items.size() - 1; i >= 0; --i) {
            if (!m_items.at(i).selected)
                continue;
            releaseItem(m_items.at(i));
            m_items.removeAt(i);
        }
    }
    // Both are positions in the list and may point to another card after a removal.
    m_deleteIndex = -1;
    m_hoverIndex = -1;
    // The strip is still used after this signal, so a receiver must not delete it on the spot.
    if (m_items.isEmpty())
        emit signalNoAttachment();
    updateHeight();
}

void AddAttachmentWnd::slotFileTransfer(Orvan::FileInfo fileinfo, Orvan::FileInfoExt fileinfoext)
{
    for (AttachmentItem& item : m_items) {
        // A card with a negative id has no upload to match and is passed over.
        if (item.fileId < 0 || item.fileId != fileinfo.id)
            continue;
        // Kept for stop, which takes the transfer's id and not the file's.
        item.transId = fileinfo.trans_id;
        item.state = fileinfoext.state;
        item.percent = static_cast<int>(fileinfoext.percent);
        if (item.state == 1)
            m_uploadedFileIds.push_back(item.fileId);
        update();
        return;
    }
}

void AddAttachmentWnd::slotUsrOffline()
{
    // Only cards in state 11 are stopped and turned into failures; finished cards keep their state
    // and their ids.
    for (AttachmentItem& item : m_items) {
        if (item.state != 11)
            continue;
        fileMngr()->stop(item.transId);
        item.state = 12;
    }
    update();
}

void AddAttachmentWnd::openItem(int index)
{
    openAttachmentFile(m_items.at(index).fileInfo,
                       [this](const QString& text, bool withCancel) { ownerMsgBox(text, withCancel); });
}

void AddAttachmentWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->pos();
    m_pressed = true;
    if (!m_selecting) {
        // Selects the card under the pointer, deselects the others and sets m_hoverPart for the
        // test below.
        const int index = hitTest(event->pos(), true);
        if (index >= 0 && m_hoverPart == 1) {
            m_deleteIndex = index;
            removeItems();
        }
        update();
    }
}

void AddAttachmentWnd::mouseReleaseEvent(QMouseEvent*)
{
    m_selecting = false;
    m_pressed = false;
    update();
}

void AddAttachmentWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = hitTest(event->pos(), true);
    // Part 2 leaves out the close button, so a double click there does not open the file.
    if (index >= 0 && m_hoverPart == 2)
        openItem(index);
}

void AddAttachmentWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        m_hoverIndex = -1;
        // With no single card marked for deletion, a later removeItems takes the cards that the
        // band selected.
        m_deleteIndex = -1;
        m_selecting = true;
        m_dragPos = event->pos();
        const QRect band = rubberRect();
        // An invalid band leaves the selection as it was.
        if (band.isValid()) {
            selectInRect(band);
            update();
        }
        return;
    }
    const int index = hitTest(event->pos(), false);
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        if (index >= 0)
            QToolTip::showText(event->globalPos(), plainToolTip(m_items.at(index).fileInfo.fileName()), this);
    }
    // Needed even when the card is the same, since hitTest may have changed m_hoverPart and with
    // it the close picture.
    update();
}

void AddAttachmentWnd::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && checkCount(urls.size()))
        addUrls(urls);
}
