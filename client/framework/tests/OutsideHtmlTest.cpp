/*
 * Checks that withPictureCap keeps the first img tags up to a cap and cuts out the later ones,
 * leaving the rest of the HTML as it was, both on short bodies and on ten thousand tags.
 */
#include "client/framework/OutsideHtml.h"

#include <QString>

#include <gtest/gtest.h>

namespace outside_html_test {

namespace {

struct CapCase {
    const char* name;
    QString html;
    int cap;
    QString kept;
};

class OutsideHtmlTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(OutsideHtmlTest, picturesAfterTheCapAreLeftOut)
{
    EXPECT_EQ(GetParam().kept, withPictureCap(GetParam().html, GetParam().cap));
}

// A ">" inside quotes does not end a tag, so alt="a>b" goes as a whole. Tag names match in either
// case but only in full: IMG counts, imgx does not.
INSTANTIATE_TEST_SUITE_P(
    Bodies, OutsideHtmlTest,
    ::testing::Values(
        CapCase{"underTheCapUnchanged", "<p>a<img src=x>b</p>", 1, "<p>a<img src=x>b</p>"},
        CapCase{"laterPicturesGo", "<img src=1>a<img src=2>b<IMG src=3/>c", 1, "<img src=1>abc"},
        CapCase{"closingInsideQuotesSkipped", "<img src=1><img alt=\"a>b\" src='c>d'>e", 1, "<img src=1>e"},
        CapCase{"unterminatedTagToTheEnd", "x<img id=1><img id=2 src=", 1, "x<img id=1>"},
        CapCase{"otherTagsStay", "<imgx><image><img>", 0, "<imgx><image>"},
        CapCase{"tagAtTheVeryEnd", "a<img", 0, "a"},
        CapCase{"noTags", "plain & simple", 0, "plain & simple"}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST(OutsideHtmlCapTest, tenThousandTagsKeepTheDefaultCap)
{
    QString html = QStringLiteral("<p>");
    for (int i = 0; i < 10000; ++i)
        html += QStringLiteral("<img id=%1>").arg(i % 100);
    const QString kept = withPictureCap(html + QStringLiteral("</p>"));
    EXPECT_EQ(kOutsidePictureCap, kept.count(QStringLiteral("<img")));
    // The last kept tag has id (cap - 1) % 100, so this ending holds only while the default cap is
    // a multiple of 100.
    EXPECT_TRUE(kept.endsWith(QStringLiteral("<img id=99></p>")));
}

} // namespace

} // namespace outside_html_test
