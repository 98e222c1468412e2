/*
 * Checks how CMSAppVersionData reads an "upgrade" reply and what it prints on the way. Parse
 * writes the update URL to stdout, so a test that looks at the output starts its StdoutCapture
 * before calling Parse.
 */
#include "core/cms/CMSAppVersionData.h"
#include "core/cms/tests/CMSTestUtil.h"

#include "testing/StdoutCapture.h"

namespace cms_app_version_data_test {
namespace {

TEST(CMSAppVersionDataTest, readsUpgradeAndPrintsUrl)
{
    CMSAppVersionData data;
    ovtest::StdoutCapture out;
    ASSERT_TRUE(data.Parse(R"({"rawdata":{"upgrade":{"critical":1,"major":2,"minor":7,"patch":13,
        "update_url":"http://dl/x.exe","ov_new_feature":"faster"}}})"));
    EXPECT_EQ(out.take(), "update_url: http://dl/x.exe\n");
    EXPECT_EQ(data.critical, 1);
    EXPECT_EQ(data.GetVersionString(), "2.7.13");
    EXPECT_EQ(data.update_url, "http://dl/x.exe");
    EXPECT_EQ(data.new_feature, "faster");
}

TEST(CMSAppVersionDataTest, missingUrlIsAcceptedAndPrintsEmptyUrl)
{
    CMSAppVersionData data;
    ovtest::StdoutCapture out;
    // major is text here, so it is passed over and stays 0 while minor is read, which gives 0.1.0.
    ASSERT_TRUE(data.Parse(R"({"rawdata":{"upgrade":{"major":"2","minor":1}}})"));
    EXPECT_EQ(out.take(), "update_url: \n");
    EXPECT_EQ(data.update_url, "");
    EXPECT_EQ(data.GetVersionString(), "0.1.0");
}

TEST(CMSAppVersionDataTest, upgradeMustBeAnObject)
{
    CMSAppVersionData data;
    EXPECT_FALSE(data.Parse(R"({"rawdata":{}})"));
    EXPECT_FALSE(data.Parse(R"({"rawdata":{"upgrade":[1]}})"));
}

TEST(CMSAppVersionDataTest, urlOfAnotherKindThrows)
{
    CMSAppVersionData data;
    // A missing URL is accepted, but a number in its place throws instead of returning false.
    EXPECT_THROW(data.Parse(R"({"rawdata":{"upgrade":{"update_url":5}}})"), Json::Exception);
}

TEST(CMSAppVersionDataTest, refusalIsAcceptedWithoutUpgrade)
{
    CMSAppVersionData data;
    ovtest::StdoutCapture out;
    // A refusal counts as a usable reply: Parse returns true although no upgrade follows, and no
    // URL line is printed.
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"result":{"code":-1,"msg":"busy"}}})"));
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(data.result_code, -1);
}

} // namespace
} // namespace cms_app_version_data_test
