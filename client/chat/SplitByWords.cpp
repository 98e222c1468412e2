/*
 * Cuts a text at given words in two passes: the first collects the occurrences of all words and
 * sorts them by position, the second walks them once from left to right and writes the segments.
 * Positions count QString's UTF-16 units, not UTF-8 bytes, so the text is converted before the
 * search and each segment back after it.
 */
#include "client/chat/SplitByWords.h"

#include "client/chat/OrvanMsgBlock.h"

#include <QString>

#include <algorithm>

namespace {

struct Occurrence {
    int position;
    QString word;
};

std::vector<Occurrence> occurrencesOf(const QString& text, const std::vector<std::string>& words)
{
    std::vector<Occurrence> found;
    for (const std::string& utf8 : words) {
        const QString word = QString::fromStdString(utf8);
        // An empty word matches everywhere with a step of 0, and the search below would never end.
        if (word.isEmpty())
            continue;
        for (int at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size()))
            found.push_back({at, word});
    }
    // At one position the longer word first; equal lengths keep list order.
    std::stable_sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.position != b.position ? a.position < b.position : a.word.size() > b.word.size();
    });
    return found;
}

void appendSegment(std::vector<OrvanMsgBlock>* out, int kind, const QString& text)
{
    OrvanMsgBlock segment(kind);
    segment.setText(text.toStdString());
    out->push_back(segment);
}

} // namespace

void splitTextByWords(std::string utf8, std::vector<std::string> words, std::vector<OrvanMsgBlock>* out)
{
    const QString text = QString::fromStdString(utf8);
    int end = 0;
    bool anyWord = false;
    // With the words "@Al " and "@Al B ", the text "hi @Al B ok" has both at 3. The longer is kept
    // and end becomes 9, the shorter is skipped, and the segments are "hi ", "@Al B " and "ok".
    for (const Occurrence& occurrence : occurrencesOf(text, words)) {
        // One starting inside the word kept before would cut it twice.
        if (occurrence.position < end)
            continue;
        if (occurrence.position > end)
            appendSegment(out, 0, text.mid(end, occurrence.position - end));
        appendSegment(out, 1, occurrence.word);
        end = occurrence.position + occurrence.word.size();
        anyWord = true;
    }
    if (!anyWord)
        appendSegment(out, 0, text);
    else if (end < text.size())
        appendSegment(out, 0, text.mid(end));
}

std::vector<OrvanMsgBlock> splitAtMentions(const std::string& text, const std::vector<std::string>& names)
{
    std::vector<std::string> words;
    for (const std::string& name : names)
        words.push_back("@" + name + " ");
    std::vector<OrvanMsgBlock> segments;
    splitTextByWords(text, words, &segments);
    return segments;
}
