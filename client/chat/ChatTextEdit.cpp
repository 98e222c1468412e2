#include "client/chat/ChatTextEdit.h"

#include "client/app/User.h"
#include "client/chat/ChatImage.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/Menu.h"
#include "client/framework/UserFolders.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperId.h"
#include "richcore/rich/RichCore.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QImageReader>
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

// Rich text from a word processor: pasted as plain text.
bool isWordProcessorText(const QMimeData* source)
{
    const QStringList formats = source->formats();
    const QString names = formats.join(QLatin1Char(' '));
    return names.contains(QLatin1String("Kingsoft WPS")) ||
           names.contains(QLatin1String("Rich Text Format")) || formats.contains(QLatin1String("text/rtf")) ||
           formats.contains(QLatin1String("text/richtext"));
}

} // namespace

ChatTextEdit::ChatTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("editInput"));
    resetInput();
    const QFont inputFont = makeFont(font().family(), 10);
    setFont(inputFont);

    contextMenu = new Menu(this);
    const auto addAction = [this](const char* text, void (ChatTextEdit::*slot)()) {
        QAction* action = contextMenu->addAction(QObject::tr(text));
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, slot);
    };
    addAction("剪切", &ChatTextEdit::cut);
    addAction("复制", &ChatTextEdit::copy);
    addAction("粘贴", &ChatTextEdit::paste);
    addAction("全部选择", &ChatTextEdit::selectAll);

    m_mentions = new TxAtSomeBodyObject(this);
    m_mentions->setFont(inputFont);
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
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (scaleImages && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull())
        return;
    textCursor().insertImage(image, path);
}

void ChatTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!handleSendKeys)
        return QTextEdit::keyPressEvent(event);
    const int key = event->key();
    if (key == Qt::Key_At) {
        QTextEdit::keyPressEvent(event);
        emit inputAtChat();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QTextEdit::keyPressEvent(event);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl == sendsOnCtrlKey()) {
        emit sendMessage();
        return;
    }
    if (!ctrl)
        return QTextEdit::keyPressEvent(event);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QTextEdit::keyPressEvent(&plain);
}

void ChatTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextCursor cursor = cursorForPosition(event->pos());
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

void ChatTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source->hasImage())
        return pasteImage(source);
    if (source->hasUrls()) {
        const QList<QUrl> urls = source->urls();
        if (!urls.isEmpty() && urls.front().toString().startsWith(QLatin1String("file:///")))
            emit pasteFiles(urls);
        else
            textCursor().insertText(source->text());
        return;
    }
    if (source->hasHtml())
        return pasteHtml(source);
    if (source->hasText())
        textCursor().insertText(source->text());
}

// The picture of the data itself, kept as PNG in the cut-pictures folder.
void ChatTextEdit::pasteImage(const QMimeData* source)
{
    const QImage image = qvariant_cast<QImage>(source->imageData());
    if (image.isNull())
        return;
    const QString path = newPngPath(true);
    if (image.save(path, "PNG"))
        insertImage(path);
}

void ChatTextEdit::pasteHtml(const QMimeData* source)
{
    const std::string html = source->html().toStdString();
    const int64_t context = reinterpret_cast<intptr_t>(this);
    // HTML too long for RichCore keeps only its text.
    if (rebuildPastedHtml) {
        std::string body;
        if (RichCore::ParseHtml2(body, html, &ChatTextEdit::onHtmlParsed, context))
            textCursor().insertHtml(QString::fromStdString(body));
        else if (html.size() > RichCore::kMaxPastedHtml)
            textCursor().insertText(source->text());
        return;
    }
    if (source->hasText() && isWordProcessorText(source)) {
        textCursor().insertText(source->text());
        return;
    }
    if (html.size() > RichCore::kMaxPastedHtml)
        textCursor().insertText(source->text());
    else
        RichCore::ParseHtml(html, &ChatTextEdit::onHtmlParsed, context, skipResourceImages);
}

QString ChatTextEdit::newPngPath(bool cutPictures)
{
    OHelper::fs::path path = cutPictures ? cutPictDir() : imageDir();
    path /= OHelper::NewGuidString() + ".png";
    return QString::fromStdString(path.string());
}

void ChatTextEdit::onHtmlParsed(int kind, const char* text, int length, int64_t context)
{
    auto* input = reinterpret_cast<ChatTextEdit*>(static_cast<intptr_t>(context));
    if (!input)
        return;
    const QString value = QString::fromUtf8(text, length);
    if (kind == RichCore::kRebuiltHtml) {
        input->textCursor().insertHtml(value);
    } else if (kind == RichCore::kImagePath) {
        QImage image;
        if (loadChatImage(image, value))
            input->document()->addResource(QTextDocument::ImageResource, QUrl(value), image);
    }
}
