/*
 * Sets up the message input and handles its keys, double clicks, context menu and drags. The
 * constructor installs the document's picture loader, builds the menu and registers the painters
 * of mention and reply objects. Afterwards the event handlers either act themselves, by emitting
 * signals for the host, or pass the event on to the base editor. Public switches such as
 * handleSendKeys, dragEnabled and scaleImages are read at each event, so they can be changed at
 * any time.
 */
#include "client/chat/ChatTextEdit.h"

#include "client/app/User.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/Menu.h"
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/PictureFile.h"
#include "client/framework/UserFolders.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperId.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace {

const QSize kPictureBox(160, 160);

// True when Ctrl+Enter sends (the user's setting; on without a session).
bool sendsOnCtrlKey()
{
    const User* user = User::instance(false);
    return user ? user->config.sendMsgOnCtrlKey : UserConfig().sendMsgOnCtrlKey;
}

} // namespace

ChatTextEdit::ChatTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("editInput"));
    // Pasted HTML names pictures: only our own loader.
    OutsideTextDocument::install(this);
    resetInput();
    const QFont inputFont = makeFont(font().family(), 10);
    setFont(inputFont);

    contextMenu = new Menu(this);
    const auto addAction = [this](const char* text, void (ChatTextEdit::*slot)()) {
        QAction* action = contextMenu->addAction(QObject::tr(text));
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, slot);
    };
    // contextMenuEvent finds these actions by position: 0 cut, 1 copy, 2 paste, 3 select all. A
    // new entry in between must be matched there.
    addAction("剪切", &ChatTextEdit::cut);
    addAction("复制", &ChatTextEdit::copy);
    addAction("粘贴", &ChatTextEdit::paste);
    addAction("全部选择", &ChatTextEdit::selectAll);

    m_mentions = new TxAtSomeBodyObject(this);
    m_mentions->setFont(inputFont);
    // Handlers belong to the layout of the current document, so they must be registered again if
    // the editor is ever given another document.
    document()->documentLayout()->registerHandler(TxAtSomeBodyObjectType, m_mentions);
    m_replies = new TxReplyReplyObject(this);
    m_replies->setFont(inputFont);
    document()->documentLayout()->registerHandler(TxReplyReplyObjectType, m_replies);
}

ChatTextEdit::~ChatTextEdit() = default;

void ChatTextEdit::resetInput()
{
    clear();
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void ChatTextEdit::insertImage(const QString& path)
{
    insertImageFitting(path, kPictureBox);
}

void ChatTextEdit::insertImageFitting(const QString& path, const QSize& box)
{
    const QImage image = readPictureFile(path, scaleImages ? box : QSize(), kPicturePixelCap);
    if (image.isNull())
        return;
    // The path becomes the image's name, which mouseDoubleClickEvent later reads back and hands
    // out through viewImage.
    textCursor().insertImage(image, path);
}

void ChatTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!handleSendKeys)
        return QTextEdit::keyPressEvent(event);
    const int key = event->key();
    if (key == Qt::Key_At) {
        // The "@" is typed first, so that slots of inputAtChat already find it in the text.
        QTextEdit::keyPressEvent(event);
        emit inputAtChat();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QTextEdit::keyPressEvent(event);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // With the setting on, Ctrl+Enter sends and Enter starts a new paragraph; with it off, the two
    // change places. Only Ctrl is looked at, so Shift+Enter sends too when the setting is off.
    if (ctrl == sendsOnCtrlKey()) {
        emit sendMessage();
        return;
    }
    if (!ctrl)
        return QTextEdit::keyPressEvent(event);
    // Here Ctrl+Enter means a new paragraph, so the base editor is given a Return without the
    // modifier.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QTextEdit::keyPressEvent(&plain);
}

void ChatTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextCursor cursor = cursorForPosition(event->pos());
    // charFormat describes the character before the cursor, while cursorForPosition gives the
    // nearest gap between characters. For a picture from x 10 to 50, a click at 20 lands on the
    // gap at 10 and must step right; a click at 40 lands on the gap at 50 and stays.
    if (cursorRect(cursor).left() < event->pos().x())
        cursor.movePosition(QTextCursor::Right);
    const QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat())
        emit viewImage(format.toImageFormat().name());
}

bool ChatTextEdit::onObjectAt(const QPoint& pos) const
{
    QTextCursor cursor = cursorForPosition(pos);
    if (cursorRect(cursor).left() < pos.x())
        cursor.movePosition(QTextCursor::Right);
    const QTextCharFormat format = cursor.charFormat();
    return format.isImageFormat() || format.objectType() == TxAtSomeBodyObjectType;
}

void ChatTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const QList<QAction*> actions = contextMenu->actions();
    // A picture or mention under the pointer enables cut and copy even without a selection.
    const bool canCopy = textCursor().hasSelection() || onObjectAt(event->pos());
    actions.at(0)->setEnabled(canCopy);
    actions.at(1)->setEnabled(canCopy);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    actions.at(2)->setEnabled(clip &&
                              (clip->hasImage() || clip->hasHtml() || clip->hasText() || clip->hasUrls()));
    actions.at(3)->setEnabled(!document()->isEmpty());
    contextMenu->exec(event->globalPos());
}

void ChatTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // With dragEnabled off the base editor never sees the drag, here and in the move and leave
    // handlers.
    if (dragEnabled)
        QTextEdit::dragEnterEvent(event);
}

void ChatTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (dragEnabled)
        QTextEdit::dragMoveEvent(event);
}

void ChatTextEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (dragEnabled)
        QTextEdit::dragLeaveEvent(event);
}

QString ChatTextEdit::newPngPath(bool cutPictures)
{
    OHelper::fs::path path = cutPictures ? cutPictDir() : imageDir();
    path /= OHelper::NewGuidString() + ".png";
    return QString::fromStdString(path.string());
}
