/*
 * Hosts a document whose message paragraphs carry their own data objects, and turns mouse and
 * keyboard input on it into actions. Writers work at a private insertion cursor, where
 * startMsgBlock lets subclasses shape the format and attach the data. Viewport events reach the
 * tracker through an event filter first and the view's handlers afterwards, so the handlers can
 * use the tracker's position. The tracker has to forget its buttons before paragraphs are removed.
 * Transfer reports are passed on as the view's own signals.
 */
#include "client/chat/BaseChatBrowser.h"

#include "client/app/ProfileCards.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatClipboard.h"
#include "client/chat/ChatImage.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/chat/TxUserObject.h"
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/PictureFile.h"
#include "client/framework/WidgetHelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextDocumentFragment>

BaseChatBrowser::BaseChatBrowser(QWidget* parent) : TextBrowser(parent), m_insertCursor(textCursor())
{
    // The cast is unchecked and relies on the base class having installed an OutsideTextDocument.
    static_cast<OutsideTextDocument*>(document())->setPictureBox(kChatImageBox);
    registerTxMetaTypes();
    viewport()->installEventFilter(this);
    setFont(makeFont(currentFont().family(), 10));
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // The layout asks the handler registered for an object character's type for its size and
    // drawing, so both handlers must be in place before messages are inserted.
    layout->registerHandler(TxChatObjectType, new TxUserObject(this));
    m_mentionObject = new TxAtSomeBodyObject(this);
    m_mentionObject->setFont(font());
    layout->registerHandler(TxAtSomeBodyObjectType, m_mentionObject);
    m_tracker = new TxTracker(this);
    connect(m_tracker, &TxTracker::trackEvent, this, &BaseChatBrowser::trackEvent);
}

BaseChatBrowser::~BaseChatBrowser() = default;

void BaseChatBrowser::clearMsgs()
{
    // The tracker's buttons and paragraph go with the document: it forgets
    // the buttons, and as after the pointer left, its next move starts from
    // no paragraph instead of reading the old one.
    resetTracker();
    QEvent left(QEvent::Leave);
    m_tracker->trackViewportEvent(&left);
    document()->clear();
    // The mentions of the messages gone go with them.
    m_mentionObject->clear();
}

void BaseChatBrowser::setBubbleMode(bool) {}

void BaseChatBrowser::emptyHook(std::string) {}

void BaseChatBrowser::insertReminderItem(ChatMsgItem&) {}

void BaseChatBrowser::insertMsgHeader(std::string, uint32_t, const QString&, int64_t) {}

void BaseChatBrowser::emptyHook2() {}

void BaseChatBrowser::insertParagraph()
{
    m_insertCursor.insertBlock(QTextBlockFormat());
}

void BaseChatBrowser::formatBlock(QTextBlockFormat& format, TxBlockData*)
{
    // AlignAbsolute keeps left at the left in right-to-left text as well. LineDistanceHeight adds
    // the 5 pixels between lines and does not set the height of a line.
    format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
}

void BaseChatBrowser::applyBlock(QTextBlockFormat& format, TxBlockData* data)
{
    m_insertCursor.setBlockFormat(format);
    // The paragraph takes ownership: data is deleted with it or when other data replaces it, so
    // one object must not serve two paragraphs.
    m_insertCursor.block().setUserData(data);
}

void BaseChatBrowser::startMsgBlock(TxBlockData* data)
{
    QTextBlockFormat format;
    formatBlock(format, data);
    applyBlock(format, data);
    // applyBlock gets the format by reference and an override may change it; setting it again
    // brings such changes to the paragraph.
    m_insertCursor.setBlockFormat(format);
}

bool BaseChatBrowser::moveInsertCursorToEnd()
{
    if (m_insertCursor.atEnd())
        return true;
    return m_insertCursor.movePosition(QTextCursor::End);
}

QTextBlock BaseChatBrowser::trackedBlock() const
{
    return m_tracker->trackedBlock();
}

int BaseChatBrowser::trackedButtonId() const
{
    return m_tracker->hoverButtonId();
}

QTextCursor BaseChatBrowser::trackedCursor() const
{
    return m_tracker->cursor();
}

void BaseChatBrowser::setActions(ChatBrowserActions* actions)
{
    m_actions = actions;
    if (m_actions)
        m_actions->setupActionMenu();
}

bool BaseChatBrowser::resetTracker()
{
    if (!m_tracker)
        return false;
    m_tracker->reset();
    return true;
}

void BaseChatBrowser::removeFirstBlock()
{
    resetTracker();
    m_insertCursor.movePosition(QTextCursor::Start);
    // In the first paragraph the selection holds the text but no separator, so removing it leaves
    // an empty paragraph, which deleteChar then joins with the next.
    m_insertCursor.select(QTextCursor::BlockUnderCursor);
    m_insertCursor.removeSelectedText();
    // The paragraph after it takes its place, with its own data.
    m_insertCursor.deleteChar();
}

bool BaseChatBrowser::isScrolledToBottom() const
{
    const QScrollBar* bar = verticalScrollBar();
    // Also true when the whole content fits, since value and maximum are then equal.
    return bar->value() == bar->maximum();
}

void BaseChatBrowser::scrollToTop()
{
    if (QScrollBar* bar = verticalScrollBar())
        bar->setValue(bar->minimum());
}

void BaseChatBrowser::scrollToBottom()
{
    if (QScrollBar* bar = verticalScrollBar())
        bar->setValue(bar->maximum());
}

void BaseChatBrowser::locateMsg(std::string msgId)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The cast holds as long as paragraphs carry no user data other than TxBlockData.
        // Paragraphs without data are skipped, and an unknown id leaves the view as it is.
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && data->msgId == msgId) {
            setTextCursor(QTextCursor(block));
            return;
        }
    }
}

void BaseChatBrowser::emitFileTransfer(const Orvan::FileInfo& info, const Orvan::FileInfoExt& infoext)
{
    emit fileTransfer(info, infoext);
}

void BaseChatBrowser::emitP2pFileSend(const std::string& roomid, const Orvan::P2PFtSendInfo& info)
{
    emit p2pfileSend(roomid, info);
}

void BaseChatBrowser::emitP2pFileRecv(const std::string& roomid, const Orvan::P2PFtRecvInfo& info)
{
    emit p2pfileRecv(roomid, info);
}

void BaseChatBrowser::onBulletinPublished(const std::string&) {}

bool BaseChatBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Leave:
            m_tracker->trackViewportEvent(event);
            break;
        case QEvent::ContextMenu:
            // A context menu event that the tracker handled stops here, whereas its answer to the
            // mouse events above is not used.
            if (m_tracker->trackViewportEvent(event))
                return true;
            break;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void BaseChatBrowser::mousePressEvent(QMouseEvent* event)
{
    // Kept for mouseReleaseEvent, which opens the card only when the button comes up at the very
    // same point; dragging a selection across a mention opens nothing.
    if (event->button() == Qt::LeftButton &&
        charFormatAt(event->pos()).objectType() == TxAtSomeBodyObjectType)
        m_pressPoint = event->pos();
    QTextBrowser::mousePressEvent(event);
}

void BaseChatBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    const QTextCharFormat format = charFormatAt(event->pos());
    if (event->button() == Qt::LeftButton && format.objectType() == TxAtSomeBodyObjectType) {
        if (auto* mention = qvariant_cast<TxAtSomeBodyData*>(format.property(TxAtSomeBodyProperty))) {
            // The mention is tested at a document height: a release at y 40 with the view scrolled
            // by 300 becomes 340.
            const int y = event->pos().y() + verticalScrollBar()->value();
            if (mention->hitTest(event->pos().x(), y) && event->pos() == m_pressPoint)
                openPersonalCard(mention->uid, 0, 0);
            m_pressPoint = QPoint();
        }
    }
    // A release also returns the insertion cursor to the end, so later writes there append.
    moveInsertCursorToEnd();
    QTextBrowser::mouseReleaseEvent(event);
}

void BaseChatBrowser::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tracker saw the double click first: its cursor is at the point.
    const QTextCharFormat format = charFormatAt(event->pos());
    if (!format.isImageFormat())
        return;
    auto* data = static_cast<TxBlockData*>(m_tracker->cursor().block().userData());
    if (!data || !data->rect.contains(event->pos()))
        return;
    const QString name = format.toImageFormat().name();
    // Names starting with ':' are Qt resources built into the program, so no viewer is asked for.
    if (!name.startsWith(':'))
        emit viewImage(name);
}

void BaseChatBrowser::wheelEvent(QWheelEvent* event)
{
    // Scrolling comes first, so receivers of the signal find the new position; a purely horizontal
    // turn emits nothing.
    QTextEdit::wheelEvent(event);
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0)
        emit viewportScrolled(delta.y());
}

void BaseChatBrowser::keyPressEvent(QKeyEvent* event)
{
    // When copySelection finds neither a text message nor a picture, the key falls through to the
    // base class's own copy.
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier) && copySelection())
        return;
    QTextBrowser::keyPressEvent(event);
}

bool BaseChatBrowser::copySelection()
{
    const QTextCursor cursor = textCursor();
    // The paragraph at the cursor's position decides, even when the selection began in another
    // one.
    auto* data = static_cast<TxBlockData*>(cursor.block().userData());
    if (cursor.hasSelection() && data && data->kind == TxTextBlock) {
        copyFragment(cursor.selection());
        return true;
    }
    const QTextCharFormat format = cursor.charFormat();
    if (!format.isImageFormat())
        return false;
    QApplication::clipboard()->setImage(
        readPictureFile(format.toImageFormat().name(), QSize(), kPicturePixelCap));
    return true;
}
