#include "client/chat/TextBrowser.h"

#include "client/framework/OutsideTextDocument.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/UrlSyntaxHighlighter.h"

#include <QMouseEvent>
#include <QTextCursor>
#include <QUrl>

TextBrowser::TextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("textBrowser"));
    // Messages, bulletins and works from others: only our own loader.
    OutsideTextDocument::install(this);
    setOpenLinks(false);
    viewport()->installEventFilter(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new UrlSyntaxHighlighter(this);
    connect(this, &QTextBrowser::anchorClicked, this, &TextBrowser::slotAnchorClicked);
}

TextBrowser::~TextBrowser() = default;

QString TextBrowser::webLinkOf(const QUrl& link)
{
    QString text = link.toString();
    // A network path arrives with its backslashes percent-encoded.
    if (QUrl::fromPercentEncoding(text.toUtf8()).startsWith(QStringLiteral("\\\\")))
        return QString();
    const QUrl parsed(text, QUrl::TolerantMode);
    if (parsed.scheme().isEmpty())
        text.prepend(QStringLiteral("http://"));
    const QString scheme = QUrl(text, QUrl::TolerantMode).scheme().toLower();
    const bool web =
        scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
    return web ? text : QString();
}

void TextBrowser::slotAnchorClicked(const QUrl& link)
{
    // Named anchors ("verify") belong to the window that listens too.
    if (!textCursor().charFormat().anchorNames().isEmpty())
        return;
    const QString web = webLinkOf(link);
    if (!web.isEmpty())
        openLink(web);
}

QTextCharFormat TextBrowser::charFormatAt(const QPoint& pos) const
{
    // The nearest cursor position lies left or right of the character under
    // the point; its format is the one before the position.
    QTextCursor cursor = cursorForPosition(pos);
    const QRect at = cursorRect(cursor);
    if (pos.y() < at.top())
        cursor.movePosition(QTextCursor::PreviousCharacter);
    else if (at.left() < pos.x())
        cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat();
}

void TextBrowser::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QTextCharFormat format = charFormatAt(event->pos());
    if (format.isImageFormat())
        emit viewImage(format.toImageFormat().name());
}
