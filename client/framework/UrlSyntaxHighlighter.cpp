/*
 * Finds addresses in each block with a fixed regular expression and gives mergeMatchFormats a link
 * format for the matches.
 */
#include "client/framework/UrlSyntaxHighlighter.h"

#include "client/framework/MatchFormats_p.h"

#include <QBrush>
#include <QColor>
#include <QRegExp>
#include <QTextBlock>

namespace {

// The last character is a letter, a digit or one of / \ : ? % & _ + #, so a
// full stop after an address stays outside.
const char kLinkPattern[] = R"re(((http|https|ftp)://|(www)\.|\\{2})(\w+)(\.?[!-~]*)([a-z0-9/\\:?%&_+#]))re";

// Has no alpha byte; QColor built from a QRgb ignores alpha, so the colour is opaque.
const QRgb kLinkColour = 0x0072C1;

} // namespace

UrlSyntaxHighlighter::UrlSyntaxHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {}

void UrlSyntaxHighlighter::highlightBlock(const QString& text)
{
    // The pattern ends in a lower-case letter class, so capitals at the end of an address match
    // only through the case-insensitive option.
    QRegExp expression(QString::fromLatin1(kLinkPattern), Qt::CaseInsensitive, QRegExp::RegExp);
    mergeMatchFormats(document(), currentBlock().position(), text, expression,
                      [this](int at, const QString& match) {
                          QTextCharFormat link = format(at);
                          link.setFontUnderline(true);
                          link.setForeground(QBrush(QColor(kLinkColour), Qt::SolidPattern));
                          link.setAnchor(true);
                          link.setAnchorHref(match);
                          return link;
                      });
}
