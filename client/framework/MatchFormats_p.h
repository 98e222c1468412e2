#pragma once

#include <functional>

class QRegExp;
class QString;
class QTextCharFormat;
class QTextDocument;

// For each match of the expression in the text of the block at
// blockPosition, searched from the start and each time after the previous
// match, merges the format that formatOf gives (position in the block,
// matched text) into the document itself. A match of the empty text ends
// the pass: nothing more is marked.
void mergeMatchFormats(QTextDocument* document, int blockPosition, const QString& text, QRegExp& expression,
                       const std::function<QTextCharFormat(int, const QString&)>& formatOf);
