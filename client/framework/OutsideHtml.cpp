/*
 * Scans the text for '<' and counts picture tags; those within the cap stay, and later ones are
 * cut by copying only the stretches between them. Text with nothing to cut is returned as it came.
 */
#include "client/framework/OutsideHtml.h"

#include <QString>

namespace {

// A picture tag begins here: "<img" followed by a blank, '/', '>' or the end.
bool pictureTagAt(const QString& html, int at)
{
    if (html.midRef(at, 4).compare(QLatin1String("<img"), Qt::CaseInsensitive) != 0)
        return false;
    if (at + 4 == html.size())
        return true;
    const QChar next = html.at(at + 4);
    return next.isSpace() || next == QLatin1Char('/') || next == QLatin1Char('>');
}

// Just past the tag's closing '>', skipping quoted values; the end when none.
int pastTag(const QString& html, int at)
{
    // Null means outside quotes; inside, only the same quote character ends the value, so a '>'
    // there does not close the tag.
    QChar quote;
    for (int i = at; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return html.size();
}

} // namespace

QString withPictureCap(const QString& html, int cap)
{
    int kept = 0;
    QString out;
    int copied = 0;
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (!pictureTagAt(html, at))
            continue;
        if (kept < cap) {
            ++kept;
            continue;
        }
        // After reserve() out is no longer null, even when the text begins with a cut tag; the end
        // relies on this.
        if (out.isNull())
            out.reserve(html.size());
        out.append(html.midRef(copied, at - copied));
        copied = pastTag(html, at);
        // The loop goes on from at + 1: with '>' at 13, copied is 14 and the next search starts at
        // 14.
        at = copied - 1;
    }
    if (out.isNull())
        return html;
    out.append(html.midRef(copied));
    return out;
}
