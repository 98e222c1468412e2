/*
 * Checks how stored message text is turned into HTML: blanks and special characters are escaped,
 * line feeds become breaks, and known emoticon codes become image fragments. A table of cases runs
 * through plainTextToHtml, and separate tests cover emoticonCodesToHtml and the limit on pictures.
 * Expected strings hold placeholders that are filled in only while a test runs, because the
 * emoticon table has to be loaded first.
 */
#include "client/chat/MsgTextHtml.h"

#include "client/framework/OutsideHtml.h"
#include "richcore/rich/RichCore.h"
#include "testing/chat/EmoticonSubset.h"

#include <gtest/gtest.h>

namespace msg_text_html_test {

namespace {

// RichCore's image fragment of a known emoticon of the test table.
QString fragment(const char* name)
{
    return QString::fromStdString(RichCore::EChPathFromName(name));
}

// The expected HTML with "{name}" for the fragment of emoticon name (the
// table is loaded when the tests run, after the cases are made).
QString expanded(QString html)
{
    // Lists the names the cases use; a new case with another emoticon must add it here, or its
    // placeholder stays in the expected text.
    for (const char* name : {"微笑", "再见", "大笑", "地主妄想"})
        html.replace(QString("{%1}").arg(name), fragment(name));
    return html;
}

struct HtmlCase {
    const char* name;
    std::string text;
    QString html;
};

class MsgTextHtmlTest : public ::testing::TestWithParam<HtmlCase> {
protected:
    static void SetUpTestSuite() { ovtest::initEmoticonSubset(); }
};

TEST_P(MsgTextHtmlTest, storedTextBecomesHtml)
{
    // Without a loaded table the placeholders would be replaced by nothing, and a mismatch would
    // be hard to read.
    ASSERT_FALSE(fragment("微笑").isEmpty());
    EXPECT_EQ(expanded(GetParam().html), plainTextToHtml(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MsgTextHtmlTest,
    ::testing::Values(HtmlCase{"twoBlanks", "  ", "&nbsp;&nbsp;"},
                      HtmlCase{"unknownCodeStaysAsTyped", "[foo]", "[foo]"},
                      HtmlCase{"codeWithABlankStaysText", "[微 笑]", "[微&nbsp;笑]"},
                      HtmlCase{"escapesAndAnEmoticon", "a<b [微笑]", "a&lt;b&nbsp;{微笑}"},
                      HtmlCase{"lineFeedsAmpersandsAndQuotes", "x\ny & \"z\" >",
                               "x<br>y&nbsp;&amp;&nbsp;\"z\"&nbsp;&gt;"},
                      HtmlCase{"laterBracketMovesTheMark", "[[再见]]", "[{再见}]"},
                      HtmlCase{"chineseAroundCodes", "好[大笑]的[地主妄想]", "好{大笑}的{地主妄想}"},
                      HtmlCase{"closingBracketAlone", "a]b", "a]b"},
                      HtmlCase{"carriageReturnAndTabKept", "a\r\tb", "a\r\tb"}),
    [](const ::testing::TestParamInfo<HtmlCase>& info) { return info.param.name; });

// A plain TEST_F on a parameterized fixture has no parameter, so GetParam() must not be called
// here.
TEST_F(MsgTextHtmlTest, codesOnlyLeavesTheRestOfHtmlAsItIs)
{
    EXPECT_EQ("<p>a " + fragment("微笑") + " [foo] &amp;</p>",
              emoticonCodesToHtml("<p>a [微笑] [foo] &amp;</p>"));
}

TEST_F(MsgTextHtmlTest, codesAfterThePictureCapStayAsTyped)
{
    std::string text;
    // The <= writes one code more than the cap, so exactly one is left over as typed text at the
    // end.
    for (int i = 0; i <= kOutsidePictureCap; ++i)
        text += "[微笑]";
    const QString html = plainTextToHtml(text);
    EXPECT_EQ(kOutsidePictureCap, html.count(fragment("微笑")));
    EXPECT_TRUE(html.endsWith(fragment("微笑") + "[微笑]"));
}

} // namespace

} // namespace msg_text_html_test
