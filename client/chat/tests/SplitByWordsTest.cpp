/*
 * Checks the cutting of a message text into segments, where kind 1 is one of the given words and
 * kind 0 is the text between them. Table cases compare the kinds and texts in order and join the
 * segments again to see that no character is lost. A further test copies and assigns the segment
 * objects, which must carry over kind and text but not the parent.
 */
#include "client/chat/SplitByWords.h"

#include "client/chat/OrvanMsgBlock.h"

#include <gtest/gtest.h>

namespace split_by_words_test {

namespace {

using Segments = std::vector<std::pair<int, std::string>>;

// The expected segments are pairs of kind and text. An empty text still gives one empty segment of
// kind 0, yet neighbouring words have no empty segment between them, and none follows a word at
// the end.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> words;
    Segments segments;
};

class SplitByWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitByWordsTest, cutsAtEveryWordAndTheSegmentsGiveTheWholeText)
{
    std::vector<OrvanMsgBlock> out;
    splitTextByWords(GetParam().text, GetParam().words, &out);
    Segments got;
    std::string joined;
    // The concatenation is compared with the input as well, so blanks around a word have to end up
    // in exactly one segment.
    for (const OrvanMsgBlock& segment : out) {
        got.emplace_back(segment.kind(), segment.text());
        joined += segment.text();
    }
    EXPECT_EQ(GetParam().segments, got);
    EXPECT_EQ(GetParam().text, joined);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitByWordsTest,
    ::testing::Values(
        SplitCase{"twoMentions",
                  "@李娜  你好 @王磊 ",
                  {"@李娜 ", "@王磊 "},
                  {{1, "@李娜 "}, {0, " 你好 "}, {1, "@王磊 "}}},
        SplitCase{
            "sameWordTwiceInARow", "@李娜 @李娜 好", {"@李娜 "}, {{1, "@李娜 "}, {1, "@李娜 "}, {0, "好"}}},
        SplitCase{"noWordInside", "大家好", {"@李娜 "}, {{0, "大家好"}}},
        SplitCase{"emptyText", "", {"@李娜 "}, {{0, ""}}},
        SplitCase{"caseSensitive", "@Anna hi", {"@anna "}, {{0, "@Anna hi"}}},
        // Mended: at one start the longer word wins, and an occurrence that
        // starts inside the word before is skipped.
        SplitCase{
            "longerWordAtTheSameStart", "@李娜娜 好", {"@李娜", "@李娜娜 "}, {{1, "@李娜娜 "}, {0, "好"}}},
        SplitCase{"overlappingWords", "abc", {"ab", "bc"}, {{1, "ab"}, {0, "c"}}},
        SplitCase{"searchGoesOnAfterTheWord", "aaa", {"aa"}, {{1, "aa"}, {0, "a"}}},
        SplitCase{"emptyWordIsIgnored", "ab", {"", "b"}, {{0, "a"}, {1, "b"}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(OrvanMsgBlockTest, copiesOfASegmentVectorKeepKindAndTextAndHaveNoParent)
{
    QObject owner;
    OrvanMsgBlock mention(1);
    mention.setText("@李娜 ");
    mention.setParent(&owner);
    // The initializer list already copies mention, so the parent has to be dropped here as well as
    // when the whole vector is copied below.
    std::vector<OrvanMsgBlock> parts{mention, OrvanMsgBlock(QStringLiteral("你好"))};
    const std::vector<OrvanMsgBlock> copies = parts;
    ASSERT_EQ(2u, copies.size());
    EXPECT_EQ(1, copies[0].kind());
    EXPECT_EQ("@李娜 ", copies[0].text());
    EXPECT_EQ(0, copies[1].kind());
    EXPECT_EQ("你好", copies[1].text());
    EXPECT_EQ(nullptr, copies[0].parent());
    OrvanMsgBlock assigned(0);
    // Assignment is a path of its own, besides the copy constructor: the target has no parent and
    // must not take over that of mention.
    assigned = mention;
    EXPECT_EQ(nullptr, assigned.parent());
    EXPECT_EQ(1, assigned.kind());
    assigned.appendText("好");
    EXPECT_EQ("@李娜 好", assigned.text());
    assigned.clearText();
    EXPECT_TRUE(assigned.text().empty());
    mention.setParent(nullptr);
}

} // namespace

} // namespace split_by_words_test
