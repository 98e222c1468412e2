/*
 * Checks that MaskCmsText removes passports, tokens, passwords and validation codes from CMS
 * messages while leaving other content readable, both for valid JSON and for text that does not
 * parse.
 */
#include "core/cms/CMSLogMask_p.h"

#include <gtest/gtest.h>

namespace cms_log_mask_test {
namespace {

TEST(CMSLogMaskTest, masksPassportsAndSecretKeysOfRequests)
{
    const std::string text = MaskCmsText(R"({"pv":"1.0.0","rawdata":{"passport":{"uid":7,"token":"TOKEN123",
        "expires":1},"passwd":"DIGEST456","validcode":"654321","mobile":"13800000000"}})");
    EXPECT_EQ(text.find("TOKEN123"), std::string::npos);
    EXPECT_EQ(text.find("DIGEST456"), std::string::npos);
    EXPECT_EQ(text.find("654321"), std::string::npos);
    // The passport object is replaced as a whole, so its uid and expires go along with the token.
    EXPECT_NE(text.find("\"passport\" : \"***\""), std::string::npos) << text;
    EXPECT_NE(text.find("13800000000"), std::string::npos);
}

TEST(CMSLogMaskTest, masksNestedPassportsInArraysAndTokensOutsideThem)
{
    const std::string text =
        MaskCmsText(R"({"rawdata":{"list":[{"passport":{"uid":1}}],"token":"T0K","result":{"code":0}}})");
    EXPECT_EQ(text.find("\"uid\""), std::string::npos);
    EXPECT_EQ(text.find("T0K"), std::string::npos);
    EXPECT_NE(text.find("\"code\""), std::string::npos);
}

TEST(CMSLogMaskTest, textThatIsNotJsonStillHasSecretsMasked)
{
    const std::string html = "<html><body>Bad Gateway</body></html>";
    EXPECT_EQ(MaskCmsText(html), html);
    // The text cannot be parsed, so the value has to be found by its quoted key alone.
    const std::string broken = MaskCmsText(R"(garbage "passwd":"SECRET9" more)");
    EXPECT_EQ(broken.find("SECRET9"), std::string::npos);
    EXPECT_EQ(MaskCmsText(""), "");
}

} // namespace
} // namespace cms_log_mask_test
