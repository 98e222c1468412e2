/*
 * Puts plain text into a QTextEdit that has a UrlSyntaxHighlighter attached and reads back which
 * parts of the document became anchors. The highlighter is attached before the text is set, and in
 * the link cases nothing else is called, so the links must follow from the text change itself.
 * linksOf collects them from the stored character formats, where a view also finds the link under
 * a position.
 */
#include "client/framework/UrlSyntaxHighlighter.h"
#include "client/framework/SrchSytxHlighter.h"
#include "testing/gui/Screenshots.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace url_syntax_highlighter_test {

namespace {

struct Link {
    QString text;
    QTextCharFormat format;
};

// The runs of the document that are anchors, in order.
std::vector<Link> linksOf(const QTextDocument* document)
{
    // A fragment is a run of characters with one format. A link whose format changed midway would
    // come back as two entries and fail the count.
    std::vector<Link> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                links.push_back({fragment.text(), fragment.charFormat()});
        }
    }
    return links;
}

struct LinkCase {
    const char* name;
    const char* text;
    std::vector<const char*> links;
};

class UrlSyntaxHighlighterTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(UrlSyntaxHighlighterTest, linksEachAddressEndingInALetterDigitOrPathSign)
{
    QTextEdit edit;
    new UrlSyntaxHighlighter(&edit);
    edit.setPlainText(QString::fromUtf8(GetParam().text));
    const std::vector<Link> links = linksOf(edit.document());
    // Fatal on purpose, because the loop below indexes both lists with the same i.
    ASSERT_EQ(GetParam().links.size(), links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const QString expected = QString::fromUtf8(GetParam().links[i]);
        EXPECT_EQ(expected, links[i].text);
        EXPECT_EQ(expected, links[i].format.anchorHref());
        EXPECT_TRUE(links[i].format.fontUnderline());
        EXPECT_EQ(QColor(0, 0x72, 0xC1), links[i].format.foreground().color());
        EXPECT_EQ(Qt::SolidPattern, links[i].format.foreground().style());
    }
}

INSTANTIATE_TEST_SUITE_P(
    UrlSyntaxHighlighterTest, UrlSyntaxHighlighterTest,
    ::testing::Values(
        LinkCase{"fullStopStaysOutside", "see http://example.com/x. ok", {"http://example.com/x"}},
        LinkCase{"protocolsAnyCase",
                 "HTTPS://a.cn/b?c=1&d=2#e and ftp://files.example.org/pub/",
                 {"HTTPS://a.cn/b?c=1&d=2#e", "ftp://files.example.org/pub/"}},
        LinkCase{"wwwPrefix", "去 www.example.com 看看", {"www.example.com"}},
        LinkCase{"sharedFolder", "在 \\\\server\\share 里", {"\\\\server\\share"}},
        LinkCase{"noPrefixNoLink", "example.com/x and mailto:a@b.c", {}},
        LinkCase{"twoLines", "http://a.b\nhttp://c.d", {"http://a.b", "http://c.d"}},
        LinkCase{"emptyText", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlSyntaxHighlighterBrowserTest, theLinkIsAnAnchorTheViewFindsAtItsPosition)
{
    QTextEdit edit;
    new UrlSyntaxHighlighter(&edit);
    edit.setPlainText("see http://example.com/x. ok");
    QTextCursor cursor(edit.document());
    // A cursor reports the format of the character before it. The link covers characters 4 to 23,
    // so position 10 is inside it, while position 26 reads the space after the full stop.
    cursor.setPosition(10);
    EXPECT_EQ(QStringLiteral("http://example.com/x"), cursor.charFormat().anchorHref());
    cursor.setPosition(26);
    EXPECT_FALSE(cursor.charFormat().isAnchor());
    // The view's own cursor did not move.
    EXPECT_EQ(0, edit.textCursor().position());
}

// A history page with links and a search mark, for review.
TEST(UrlSyntaxHighlighterBrowserTest, linksAndMarksForReview)
{
    QTextEdit edit;
    edit.resize(360, 96);
    new UrlSyntaxHighlighter(&edit);
    // Both highlighters work on the same document, so this checks that search marks and links can
    // stand together.
    auto* search = new SrchSytxHlighter(&edit);
    search->setSearchText("会议 纪要");
    edit.setPlainText("张伟: 会议纪要见 http://wiki.example.com/notes/42.\n"
                      "李娜: 会议 纪要已放在 \\\\fileserver\\share 里，另见 www.example.cn/plan");
    search->rehighlight();
    edit.show();
    EXPECT_FALSE(ovtest::saveScreenshot(edit.grab().toImage(), "highlighters").isEmpty());
    // One link on the first line and two on the second. The search marks neither add anchors nor
    // split a link into several runs.
    EXPECT_EQ(3u, linksOf(edit.document()).size());
}

} // namespace

} // namespace url_syntax_highlighter_test
