/*
 * Builds a case-insensitive regular expression from the user's search text and marks its matches
 * block by block. setSearchText only stores the escaped pattern; highlightBlock, which Qt calls
 * for each block it highlights, reads it and hands the formats to mergeMatchFormats.
 */
#include "client/framework/SrchSytxHlighter.h"

#include "client/framework/MatchFormats_p.h"

#include <QBrush>
#include <QColor>
#include <QRegExp>
#include <QTextBlock>

namespace {

const QColor kMarkColour(255, 127, 39);

} // namespace

SrchSytxHlighter::SrchSytxHlighter(QObject* parent) : QSyntaxHighlighter(parent) {}

void SrchSytxHlighter::setSearchText(const QString& text)
{
    static const QString specials = QStringLiteral("\\|.*+?^$()[]{}");
    QString pattern;
    pattern.reserve(text.size() * 2);
    // Escaping makes the text match literally: "a.b c" becomes "a\.b\sc". Each blank adds its own
    // "\s", so two blanks need two white-space characters.
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            pattern += QLatin1String("\\s");
            continue;
        }
        if (specials.contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    m_pattern = pattern;
}

void SrchSytxHlighter::highlightBlock(const QString& text)
{
    QRegExp expression(QStringLiteral("(%1)").arg(m_pattern), Qt::CaseInsensitive, QRegExp::RegExp);
    mergeMatchFormats(document(), currentBlock().position(), text, expression,
                      [this](int at, const QString&) {
                          // Starts from format(at) and changes the background alone, leaving its
                          // other properties as they are.
                          QTextCharFormat mark = format(at);
                          mark.setBackground(QBrush(kMarkColour, Qt::SolidPattern));
                          return mark;
                      });
}
