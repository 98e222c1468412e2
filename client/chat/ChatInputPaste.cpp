// ChatTextEdit: what the clipboard or a drop brings into the input. Pasted
// HTML is another program's: the pictures it names count only when they are
// the input's own (the clipboard's picture, RichCore's downloads, the account's
// picture folders), and its remote pictures download off the GUI thread.
#include "client/chat/ChatTextEdit.h"

#include "client/chat/ChatImage.h"
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/PoolWork.h"
#include "richcore/rich/RichCore.h"

#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QRunnable>
#include <QTextBlock>
#include <QThreadPool>

#include <string>
#include <utility>
#include <vector>

// What RichCore makes of pasted HTML, collected on the parsing thread.
struct ChatTextEdit::PastedHtml {
    std::string html;
    std::vector<std::string> pictures;
};

namespace {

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
    if (!rebuildPastedHtml && source->hasText() && isWordProcessorText(source)) {
        textCursor().insertText(source->text());
        return;
    }
    const std::string html = source->html().toStdString();
    // HTML too long for RichCore keeps only its text.
    if (html.size() > RichCore::kMaxPastedHtml) {
        textCursor().insertText(source->text());
        return;
    }
    const bool body = rebuildPastedHtml;
    const bool emoticonsOnly = skipResourceImages;
    // Only remote pictures take time (they download while RichCore parses).
    if (html.find("http://") == std::string::npos)
        return insertPasted(parsePasted(html, body, emoticonsOnly));
    QPointer<QObject> guard(this);
    QThreadPool::globalInstance()->start(QRunnable::create([this, guard, html, body, emoticonsOnly] {
        PastedHtml pasted = parsePasted(html, body, emoticonsOnly);
        answerOnGuiThread(guard, [this, pasted = std::move(pasted)] { insertPasted(pasted); });
    }));
}

ChatTextEdit::PastedHtml ChatTextEdit::parsePasted(const std::string& html, bool body, bool emoticonsOnly)
{
    PastedHtml pasted;
    const int64_t context = reinterpret_cast<intptr_t>(&pasted);
    if (!body) {
        RichCore::ParseHtml(html, &ChatTextEdit::onHtmlParsed, context, emoticonsOnly);
        return pasted;
    }
    std::string rewritten;
    if (RichCore::ParseHtml2(rewritten, html, &ChatTextEdit::onHtmlParsed, context))
        pasted.html = std::move(rewritten);
    return pasted;
}

void ChatTextEdit::onHtmlParsed(int kind, const char* text, int length, int64_t context)
{
    auto* pasted = reinterpret_cast<PastedHtml*>(static_cast<intptr_t>(context));
    if (!pasted)
        return;
    if (kind == RichCore::kRebuiltHtml)
        pasted->html.assign(text, static_cast<size_t>(length));
    else if (kind == RichCore::kImagePath)
        pasted->pictures.emplace_back(text, static_cast<size_t>(length));
}

void ChatTextEdit::insertPasted(const PastedHtml& pasted)
{
    // A local file the HTML names is no picture of the input's own.
    const QStringList folders = OutsideTextDocument::pictureFolders();
    for (const std::string& picture : pasted.pictures) {
        const QString path = QString::fromStdString(picture);
        QImage image;
        if (!OutsideTextDocument::servedPath(QUrl(path), folders).isEmpty() && loadChatImage(image, path))
            document()->addResource(QTextDocument::ImageResource, QUrl(path), image);
    }
    if (!pasted.html.empty())
        insertPastedHtml(QString::fromStdString(pasted.html));
}

void ChatTextEdit::insertPastedHtml(const QString& html)
{
    QTextCursor cursor = textCursor();
    const int from = cursor.position();
    cursor.insertHtml(html);
    std::vector<std::pair<int, int>> foreign;
    for (QTextBlock block = document()->findBlock(from);
         block.isValid() && block.position() < cursor.position(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const QTextCharFormat format = piece.charFormat();
            if (piece.position() >= from && format.isImageFormat() &&
                !holdsPicture(format.toImageFormat().name()))
                foreign.emplace_back(piece.position(), piece.length());
        }
    }
    for (auto it = foreign.rbegin(); it != foreign.rend(); ++it) {
        QTextCursor cut(document());
        cut.setPosition(it->first);
        cut.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
}

bool ChatTextEdit::holdsPicture(const QString& name) const
{
    return static_cast<OutsideTextDocument*>(document())->holdsPicture(QUrl(name));
}
