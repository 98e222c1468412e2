/*
 * Runs CMSStructGroupChanged::Parse over one usable notice and several that must be refused: a
 * nonzero result code, a missing or textual number, a rawdata that is absent or no object, a null
 * pointer, and text that is not JSON.
 */
#include "core/cms/CMSStructGroupChanged.h"
#include "core/cms/tests/CMSTestUtil.h"

namespace cms_struct_group_changed_test {
namespace {

struct NoticeCase {
    const char* name;
    const char* text;
    bool usable;
};

class CMSStructGroupChangedTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(CMSStructGroupChangedTest, parsesNotice)
{
    CMSStructGroupChanged notice;
    EXPECT_EQ(notice.type, 15000);
    EXPECT_EQ(notice.subtype, 104);
    // Type and subtype are set before anything is parsed, and the notice has no outgoing text.
    EXPECT_EQ(notice.ToJson(), "");
    EXPECT_EQ(notice.Parse(GetParam().text), GetParam().usable);
    // For a refused notice only the return value is checked; the fields are left open.
    if (GetParam().usable) {
        EXPECT_EQ(notice.orgid, 2u);
        EXPECT_EQ(notice.grpid, 5u);
        // This version does not fit in 32 bits, so a narrower field would fail here.
        EXPECT_EQ(notice.version, 7000000000ULL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Notices, CMSStructGroupChangedTest,
    ::testing::Values(
        NoticeCase{"complete",
                   R"({"type":15000,"subtype":104,"rawdata":{"orgid":2,"grpid":5,"version":7000000000}})",
                   true},
        NoticeCase{"refusedCode",
                   R"({"rawdata":{"result":{"code":1},"orgid":2,"grpid":5,"version":7000000000}})", false},
        NoticeCase{"noVersion", R"({"rawdata":{"orgid":2,"grpid":5}})", false},
        NoticeCase{"grpidText", R"({"rawdata":{"orgid":2,"grpid":"5","version":1}})", false},
        NoticeCase{"noRawdata", R"({"orgid":2,"grpid":5,"version":1})", false},
        NoticeCase{"rawdataNotObject", R"({"rawdata":[1]})", false}, NoticeCase{"null", nullptr, false},
        NoticeCase{"notJson", "<x/>", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cms_struct_group_changed_test
