/*
 * Runs short HTML inputs through the scanner and compares the image hook calls or the text output.
 * Most tests use HookRecorder, which derives from TextParser and so starts each run with an empty
 * output. The last test uses the base class directly to show that it appends instead. The
 * parameterized suites take their test names from the first field of each case.
 */
#include "richcore/text/TextParser.h"

#include "richcore/text/RichTags.h"
#include "testing/HostileInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace html_parser_test {

namespace {

// Records the hooks: "src=value@offset" and "id=value@offset".
class HookRecorder : public TextParser {
public:
    explicit HookRecorder(bool paragraphs = false) : m_paragraphs(paragraphs) {}

    void run(const std::string& input)
    {
        // Set before parsing, because the hooks subtract it from the tag pointer while the scan is
        // running.
        m_input = input.data();
        parse(input.data(), input.size());
    }
    void onImgSrc(const char* tagStart, const std::string& value) override { record("src", tagStart, value); }
    void onImgId(const char* tagStart, const std::string& value) override { record("id", tagStart, value); }
    bool paragraphMode() const override { return m_paragraphs; }

    std::vector<std::string> calls;

private:
    void record(const char* kind, const char* tagStart, const std::string& value)
    {
        calls.push_back(std::string(kind) + "=" + value + "@" + std::to_string(tagStart - m_input));
    }

    bool m_paragraphs;
    const char* m_input = nullptr;
};

// The expected calls are listed in the order of the attributes in the input, since the hooks fire
// as each value is read.
struct HookCase {
    const char* name;
    std::string input;
    std::vector<std::string> calls;
};

class HtmlParserHookTest : public ::testing::TestWithParam<HookCase> {};

TEST_P(HtmlParserHookTest, callsTheImageHooks)
{
    HookRecorder parser;
    parser.run(GetParam().input);
    EXPECT_EQ(parser.calls, GetParam().calls);
}

using Calls = std::vector<std::string>;

// The number after "@" is the byte offset of the tag's "<". In "secondTag" the first image follows
// the three bytes of "<p>", and its own eleven bytes put the second at 14. In "unterminatedQuote"
// the lone quote is skipped, so the value ends at the space and the id is still found.
INSTANTIATE_TEST_SUITE_P(
    Tags, HtmlParserHookTest,
    ::testing::Values(HookCase{"srcAndIdInOrder", "x<img id=\"b\" src='a.png'/>",
                               Calls{"id=b@1", "src=a.png@1"}},
                      HookCase{"upperCaseAttributeIgnored", "<img SRC=\"a.png\" ID=x>", Calls{}},
                      HookCase{"upperCaseTag", "<IMG src=a.png>", Calls{"src=a.png@0"}},
                      HookCase{"unquotedKeepsSlash", "<img src=a.png/>", Calls{"src=a.png/@0"}},
                      HookCase{"spacesAroundEquals", "<img src = \"a b.png\" >", Calls{"src=a b.png@0"}},
                      HookCase{"unterminatedQuote", "<img src=\"a.png id=x>", Calls{"src=a.png@0", "id=x@0"}},
                      HookCase{"notOnOtherTags", "<a src=x id=y>t</a>", Calls{}},
                      HookCase{"withoutValue", "<img src id>", Calls{}},
                      HookCase{"secondTag", "<p><img src=1><img id=2></p>", Calls{"src=1@3", "id=2@14"}},
                      HookCase{"cutAtEnd", "<img src=\"a.png\"", Calls{"src=a.png@0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlParserTest, paragraphModeWrapsBlocks)
{
    const std::string p = RichTags::kParagraph;
    // The comparisons below are built from the same constant and would follow a changed template
    // unnoticed; this length check would not.
    ASSERT_EQ(p.size(), 117u);
    HookRecorder parser(true);
    // The text "a" has filled the first paragraph, so the br opens a second template without
    // closing the first, and only one "</p>" is written.
    parser.run("<p>a<br>b</p>");
    EXPECT_EQ(parser.text(), p + "a" + p + "b</p>");
    // The same parser runs again: the output holds nothing of the first input. The div is never
    // closed, so no "</p>" follows "d".
    parser.run("<P>a</P><H1>b</h1><span>c</span><div>d");
    EXPECT_EQ(parser.text(), p + "a</p>" + p + "b</p>c" + p + "d");

    HookRecorder plain;
    plain.run("<p>a<br>b</p>");
    EXPECT_EQ(plain.text(), "ab");
}

struct ParagraphCase {
    const char* name;
    std::string input;
    std::string expected; // "P" stands for the paragraph template
};

class HtmlParserParagraphTest : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(HtmlParserParagraphTest, nestedBlocksShareOneParagraph)
{
    std::string expected;
    // Each capital P becomes the whole template, so the expected text of a case cannot contain
    // that letter itself.
    for (char c : GetParam().expected)
        expected += c == 'P' ? std::string(RichTags::kParagraph) : std::string(1, c);
    HookRecorder parser(true);
    parser.run(GetParam().input);
    EXPECT_EQ(parser.text(), expected);
}

// In "textBetweenOpensAnother" the "a" makes the output longer than at the last template, so the
// inner div writes a new one. In "emptyLineKeepsItsParagraph" nothing was written in between, and
// the br shares the paragraph of the p.
INSTANTIATE_TEST_SUITE_P(
    Blocks, HtmlParserParagraphTest,
    ::testing::Values(ParagraphCase{"nestedWithNothingBetween", "<div><div><p>a</p></div></div>", "Pa</p>"},
                      ParagraphCase{"textBetweenOpensAnother", "<div>a<div>b</div></div>", "PaPb</p>"},
                      ParagraphCase{"emptyLineKeepsItsParagraph", "<p><br></p>x", "P</p>x"},
                      ParagraphCase{"deepNestingStaysOneParagraph",
                                    ovtest::nested("<div>", "</div>", 100000, "a"), "Pa</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlParserTest, baseParseAppends)
{
    // A plain HtmlParser, not the recorder: TextParser clears the output on each call, which would
    // leave a single "a".
    HtmlParser parser;
    const std::string a = "<b>a</b>";
    parser.parse(a.data(), a.size());
    parser.parse(a.data(), a.size());
    EXPECT_EQ(parser.text(), "aa");
}

} // namespace

} // namespace html_parser_test
