/*
 * Turns search texts into regular expressions and checks which parts of a document get marked for
 * them. Setting the search text only prepares the pattern; a pass over the document is started by
 * a change of its text or by rehighlight(). The tests therefore either set the search before
 * filling the editor or call rehighlight() afterwards, and then gather the marked runs with
 * marksOf().
 */
#include "client/framework/SrchSytxHlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace srch_sytx_hlighter_test {

namespace {

// Has to equal the background the highlighter sets, as marksOf() knows a mark by this colour.
const QColor kMark(255, 127, 39);

// The marked runs of the document, in order.
QStringList marksOf(const QTextDocument* document)
{
    QStringList marks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Reads the formats stored in the document itself; formats laid only over a block's layout
        // would not be seen. A fragment is a run of one format, so two matches side by side would
        // come out as one.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.background().style() == Qt::SolidPattern && format.background().color() == kMark)
                marks << it.fragment().text();
        }
    }
    return marks;
}

struct PatternCase {
    const char* name;
    const char* search;
    const char* pattern;
};

class SearchPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SearchPatternTest, escapesTheExpressionsSpecialCharactersAndBlanks)
{
    // No editor is needed, as the pattern is made from the search text alone.
    SrchSytxHlighter highlighter(nullptr);
    highlighter.setSearchText(QString::fromUtf8(GetParam().search));
    EXPECT_EQ(QString::fromUtf8(GetParam().pattern), highlighter.searchPattern());
}

// The literals double each backslash: in backslashOnce the search a\.b becomes a\\\.b, the
// backslash and the dot each escaped once. Escaping backslashes after the other characters would
// double those just added.
INSTANTIATE_TEST_SUITE_P(SrchSytxHlighterTest, SearchPatternTest,
                         ::testing::Values(PatternCase{"dotAndBlank", "a.b c", "a\\.b\\sc"},
                                           PatternCase{"everySpecial", "\\|.*+?^$()[]{}",
                                                       "\\\\\\|\\.\\*\\+\\?\\^\\$\\(\\)\\[\\]\\{\\}"},
                                           PatternCase{"backslashOnce", "a\\.b", "a\\\\\\.b"},
                                           PatternCase{"chinese", "项目 讨论", "项目\\s讨论"},
                                           PatternCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The marks are listed in document order and spelled as in the text, not as in the search.
struct MarkCase {
    const char* name;
    const char* search;
    const char* text;
    QStringList marks;
};

class SearchMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SearchMarkTest, marksEveryMatchWhateverItsCase)
{
    QTextEdit edit;
    auto* highlighter = new SrchSytxHlighter(&edit);
    // Set before the text, so that the pass started by setPlainText already has the pattern.
    highlighter->setSearchText(QString::fromUtf8(GetParam().search));
    edit.setPlainText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(GetParam().marks, marksOf(edit.document()));
}

// A blank in the search becomes \s and so finds a tab too, while the escaped dot keeps "a.b" from
// matching "axb".
INSTANTIATE_TEST_SUITE_P(
    SrchSytxHlighterTest, SearchMarkTest,
    ::testing::Values(MarkCase{"otherCase", "a.b c", "x A.B C y", {"A.B C"}},
                      MarkCase{"tabForBlank", "a.b c", "a.b\tc", {"a.b\tc"}},
                      MarkCase{"dotIsNoWildcard", "a.b", "axb", {}},
                      MarkCase{"severalOnALine", "会议", "会议纪要：下午会议", {"会议", "会议"}},
                      MarkCase{"specialsLiterally", "(1+1)", "算式 (1+1)=2", {"(1+1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SrchSytxHlighterTest, anEmptySearchEndsEachPassWithoutMarks)
{
    QTextEdit edit;
    auto* highlighter = new SrchSytxHlighter(&edit);
    QString text;
    for (int line = 0; line < 2000; ++line)
        text += QStringLiteral("第%1行 some words to search in\n").arg(line);
    edit.setPlainText(text);
    // An empty expression matches at any position with length zero; a pass that went on from the
    // end of such a match would never move forward.
    highlighter->setSearchText("");
    highlighter->rehighlight();
    EXPECT_TRUE(marksOf(edit.document()).isEmpty());
    highlighter->setSearchText("words");
    highlighter->rehighlight();
    // The word stands once in each of the 2000 lines, and the empty block after the last line
    // break adds none.
    EXPECT_EQ(2000, marksOf(edit.document()).size());
}

TEST(SrchSytxHlighterTest, settingTheSearchTextStartsNoPass)
{
    QTextEdit edit;
    auto* highlighter = new SrchSytxHlighter(&edit);
    edit.setPlainText("alpha beta");
    highlighter->setSearchText("beta");
    // The text was there before the search was set, so nothing is marked until rehighlight() is
    // called; a caller who changes the search has to do the same.
    EXPECT_TRUE(marksOf(edit.document()).isEmpty());
    highlighter->rehighlight();
    EXPECT_EQ(QStringList{"beta"}, marksOf(edit.document()));
}

} // namespace

} // namespace srch_sytx_hlighter_test
