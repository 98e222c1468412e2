/*
 * Walks an expression over one block's text and merges a caller-chosen format onto each match, so
 * properties which that format leaves unset stay as they were.
 */
#include "client/framework/MatchFormats_p.h"

#include <QRegExp>
#include <QTextCursor>
#include <QTextDocument>

void mergeMatchFormats(QTextDocument* document, int blockPosition, const QString& text, QRegExp& expression,
                       const std::function<QTextCharFormat(int, const QString&)>& formatOf)
{
    QTextCursor cursor(document);
    for (int from = 0;;) {
        const int at = expression.indexIn(text, from);
        const int length = expression.matchedLength();
        if (at < 0 || length <= 0)
            return;
        const QString match = expression.cap(0);
        cursor.setPosition(blockPosition + at);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, length);
        cursor.mergeCharFormat(formatOf(at, match));
        // Continues past the match; the zero length refused above would search the same spot
        // forever.
        from = at + length;
    }
}
