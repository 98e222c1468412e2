/*
 * Chooses the clipboard format by searching the fragment's generated HTML for the emoticon
 * resource path.
 */
#include "client/chat/ChatClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocumentFragment>

void copyFragment(const QTextDocumentFragment& fragment)
{
    auto* mime = new QMimeData;
    const QString html = fragment.toHtml();
    if (html.contains(QLatin1String(":/Res/FaceMgr/em/")))
        mime->setHtml(html);
    else
        mime->setText(fragment.toPlainText());
    // The clipboard takes ownership of mime.
    QApplication::clipboard()->setMimeData(mime);
}
