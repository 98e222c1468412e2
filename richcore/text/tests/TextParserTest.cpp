/*
 * Runs TextParser over a table of inputs and compares the text it gives with the expected one. The
 * parameterised test takes one TextCase at a time and parses its input twice with the same parser.
 * The table covers character references, dropped tags, scripts and comments, input that breaks
 * off, and text that must not turn into a tag. It ends with inputs of about 9 to 12 million bytes.
 */
#include "richcore/text/TextParser.h"

#include <gtest/gtest.h>

#include <string>

namespace text_parser_test {

namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

class TextParserTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextParserTest, keepsTheTextOfItsInput)
{
    const TextCase& c = GetParam();
    TextParser parser;
    parser.parse(c.input.data(), c.input.size());
    EXPECT_EQ(parser.text(), c.expected);
    // A second parse starts afresh.
    parser.parse(c.input.data(), c.input.size());
    EXPECT_EQ(parser.text(), c.expected);
}

// Forty letters make an unusually long tag name; the cases expect such a tag to vanish like a
// short one, also as a closing tag of 41 letters.
const std::string kLongName(40, 'q');

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// As many references or comments as a received stanza can hold: read in one pass.
const size_t kManyReferences = (10u << 20) / 5;
// 10485760 / 8 gives 1310720 pieces. None of them holds a "-->", so a parser that searched the
// rest of the input for one at each piece would need quadratic time.
const size_t kManyComments = (10u << 20) / 8;

// References are decoded once, but a decoded "<" or ">" comes out as "&lt;" or "&gt;": "&#60;img
// src=x&#x3E;" gives "&lt;img src=x&gt;". A number without a UTF-8 form, such as 0xD800, is
// removed, while "&#0;" stays as written. The first field becomes part of the test name, so it
// must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TextParserTest,
    ::testing::Values(
        TextCase{"plainReferences", "a &amp; b &#20320; &#x4F60; &nbsp;x", "a & b 你 你 \xC2\xA0x"},
        TextCase{"unknownNameStays", "&unknown; &#0; &#x; & &", "&unknown; &#0; &#x; & &"},
        TextCase{"withoutSemicolon", "&amp&lt;&AElig", "&&lt;\xC3\x86"},
        TextCase{"aposAndFourBytes", "&apos;&#128512;&diams;", "'\xF0\x9F\x98\x80\xE2\x99\xA6"},
        TextCase{"noUtf8FormRemoved", "a&#9999999;b&#xD800;c&#x110000;d", "abcd"},
        TextCase{"overflowingDigitsRemoved", "a&#99999999999999999999;b&#xFFFFFFFFFFFF;c", "abc"},
        TextCase{"removalKeepsTheNextReference", "&#9999999;&amp;", "&"},
        TextCase{"noDoubleDecoding", "&amp;lt;", "&lt;"}, TextCase{"plainLeftTrimmed", " \t\r\nx y", "x y"},
        TextCase{"tagsDropped", "<b>x</b> y", "xy"},
        TextCase{"whiteSegmentVanishes", "<p>a</p>  \n <p>b</p>", "ab"},
        TextCase{"firstBracketClosing", "a > b <b>c</b>", "b c"},
        TextCase{"script", "<script>if (a<b) x</script>t", "t"},
        TextCase{"scriptTagInScript", "<script>a</b><i>b</script>t", "t"},
        TextCase{"style", "<style>p{}</style>t", "t"}, TextCase{"upperScript", "<SCRIPT>x</Script>t", "t"},
        TextCase{"comment", "<!--c-->t", "t"}, TextCase{"commentWithGt", "<!-- a > b -->t", "t"},
        TextCase{"commentNeverClosed", "<!-- never closed", ""},
        TextCase{"commentWithoutDashEnd", "<!-- a > b", "b"}, TextCase{"doctype", "<!DOCTYPE html>t", "t"},
        TextCase{"declarationCut", "x<!D", "x"}, TextCase{"lessThanSpace", "< b", "&lt; b"},
        TextCase{"processing", "<?xml x?>", "&lt;?xml x?&gt;"},
        TextCase{"referencesStayInHtml", "<b>&lt;</b>", "&lt;"},
        TextCase{"longTagName", "<" + kLongName + ">t", "t"},
        TextCase{"longClosingName", "a</" + kLongName + "p>b", "ab"},
        TextCase{"closingWithoutGt", "a</b", "a"}, TextCase{"openingWithoutGt", "a<b x='1'", "a"},
        TextCase{"quotedGt", "<a title='x>y'>t</a>", "t"}, TextCase{"trailingLess", "a<", "a&lt;"},
        // Text never becomes a tag: neither references nor pieces around tags join into one.
        TextCase{"referencedTagStaysText", "&lt;img src=/dev/zero&gt;", "&lt;img src=/dev/zero&gt;"},
        TextCase{"numericReferencedTag", "&#60;img src=x&#x3E;", "&lt;img src=x&gt;"},
        TextCase{"strayLessJoinsNoTag", "<<b>img src=/dev/zero>", "&lt;img src=/dev/zero&gt;"},
        TextCase{"strayLessBeforeClosing", "a<</b>img src=x>", "a&lt;img src=x&gt;"},
        TextCase{"manyReferences", repeated("&amp;", kManyReferences), std::string(kManyReferences, '&')},
        TextCase{"manyRemovedReferences", repeated("&#xD800;x", kManyReferences / 2),
                 std::string(kManyReferences / 2, 'x')},
        TextCase{"manyCommentsWithoutDashEnd", repeated("<!-- a >b", kManyComments),
                 std::string(kManyComments, 'b')}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace text_parser_test
