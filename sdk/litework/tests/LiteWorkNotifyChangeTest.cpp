/*
 * Feeds change notices to notify_change and checks which pull, if any, reaches the server and the
 * handler. Each case names the notice, the expected action and the exact rawdata sent.
 */
#include "sdk/litework/tests/LwPullFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace lite_work_notify_change_test {

namespace {

struct NoticeCase {
    const char* name;
    const char* notice; // may be null
    const char* action; // the pull sent, "" for none
    const char* rawdata;
};

class LiteWorkNotifyChangeTest : public lwtest::LwPullFixture,
                                 public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(LiteWorkNotifyChangeTest, changeNoticeStartsTheMatchingPull)
{
    // Both actions get a reply in every case, so a pull of the wrong kind is answered as well and
    // shows up in the checks below.
    server.setReply("work.pull", R"({"result":{"code":0},"rawdata":{}})");
    server.setReply("reply.pull", R"({"result":{"code":0},"rawdata":{}})");
    const NoticeCase& c = GetParam();

    module.notify_change(c.notice);
    module.wait_idle(); // the pull, if any, was counted before notify_change returned

    // An empty action means the notice must be ignored: no request and no delivery.
    if (!*c.action) {
        EXPECT_TRUE(server.requests().empty());
        EXPECT_TRUE(handler.all().empty());
        return;
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].action, c.action);
    EXPECT_EQ(lwtest::compactJson(sentRawdata(0)), c.rawdata);
    ASSERT_EQ(handler.all().size(), 1u);
    EXPECT_TRUE(handler.all()[0].request->is_action(c.action));
}

// The type of a work notice becomes the one entry of work_types, and a missing type becomes -1;
// its workid 3 is not sent on, while a reply notice does pass its workid. The cursors are 0
// because nothing has been stored yet. The last case holds a known action, but inside an array,
// and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Notices, LiteWorkNotifyChangeTest,
    ::testing::Values(
        NoticeCase{"replyChanged", R"({"action":"reply.changed","workid":7})", "reply.pull",
                   R"({"limit":10,"max_reply_time":0,"max_replyid":0,"min_replyid":0,"platform":"win",)"
                   R"("pull_type":0,"workid":7})"},
        NoticeCase{"workChanged", R"({"action":"work.changed","type":1,"workid":3})", "work.pull",
                   R"({"limit":10,"max_attr_time":0,"max_personal_attr_time":0,"max_workid":0,)"
                   R"("min_workid":0,"platform":"win","pull_type":0,"work_types":[1]})"},
        NoticeCase{"workChangedWithoutType", R"({"action":"work.changed"})", "work.pull",
                   R"({"limit":10,"max_attr_time":0,"max_personal_attr_time":0,"max_workid":0,)"
                   R"("min_workid":0,"platform":"win","pull_type":0,"work_types":[-1]})"},
        NoticeCase{"notJson", "reply.changed 7", "", ""}, NoticeCase{"empty", "", "", ""},
        NoticeCase{"null", nullptr, "", ""},
        NoticeCase{"unknownAction", R"({"action":"work.deleted","workid":7})", "", ""},
        NoticeCase{"noAction", R"({"workid":7})", "", ""},
        NoticeCase{"notAnObject", R"(["reply.changed"])", "", ""}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace lite_work_notify_change_test
