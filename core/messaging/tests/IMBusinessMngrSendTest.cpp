#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"

namespace msgtest {
namespace {

class IMBusinessMngrSendTest : public MsgMngrFixture {};

TEST_F(IMBusinessMngrSendTest, sentTextIsStoredSendingThenSentOnAck)
{
    const std::string room = UidToJid(5);
    const auto result = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "hello", {7});
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(-2, msg.read);
    EXPECT_EQ("hello", msg.text);
    EXPECT_EQ(static_cast<int64_t>(result.second), msg.time);
    EXPECT_TRUE(msg.at_uids.empty());
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(result.first, data->id);
    EXPECT_EQ(room, data->to);
    EXPECT_EQ("chat", data->type);
    EXPECT_EQ("hello", data->body);
    EXPECT_TRUE(data->atUids.empty());
    EXPECT_EQ(1, db().IsRoomActive(room));

    data->type = "ack";
    EXPECT_TRUE(mngr->HandleIMData(data));
    EXPECT_EQ(0, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0]->IsOK());
    EXPECT_EQ(room, results[0]->room_id);
    EXPECT_TRUE(results[0]->show_grp_read);
}

struct FailCase {
    const char* name;
    int im_code;
    Orvan::ERROR_CODE error;
};

class IMBusinessMngrSendFailTest : public MsgMngrFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(IMBusinessMngrSendFailTest, unansweredOrRefusedMessageEndsFailed)
{
    const auto result = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    data->errorCode = GetParam().im_code;
    EXPECT_TRUE(mngr->HandleIMData(data));
    EXPECT_EQ(-1, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(GetParam().error, results[0]->ErrorCode());
    EXPECT_FALSE(results[0]->show_grp_read);
}

INSTANTIATE_TEST_SUITE_P(Codes, IMBusinessMngrSendFailTest,
                         ::testing::Values(FailCase{"timeout", -1, Orvan::IM_SERVER_TIMEOUT},
                                           FailCase{"storeTimeout", 408, Orvan::IM_SERVER_TIMEOUT},
                                           FailCase{"forbidden", 403, Orvan::IM_FORBIDDEN},
                                           FailCase{"serverError", 500, Orvan::IM_SERVER_ERROR}),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(IMBusinessMngrSendTest, sendWhileSessionDownEndsFailedNotSending)
{
    connected = false;
    const auto result = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    EXPECT_FALSE(result.first.empty());
    EXPECT_EQ(-1, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_FALSE(results[0]->IsOK());
}

TEST_F(IMBusinessMngrSendTest, groupMentionsCarryNamesAndUnknownUsersKeepEmptyNames)
{
    const std::string room = "r1@" + IMDomain::Conference();
    const auto result = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_GROUPCHAT, "hi", {7, 8});
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("groupchat", data->type);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), data->atUids);
    EXPECT_EQ((std::vector<std::string>{"", ""}), data->atNames);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), stored(result.first).at_uids);
}

} // namespace
} // namespace msgtest
