/*
 * Checks the manager's read side and its small local edits against messages placed in the store or
 * sent through the manager itself: pages of latest and older messages, image browsing across mass
 * rooms, removal, and event lines. The queries take counts and places that the caller supplies,
 * and some must also ask the server when offline messages are still pending there. Tests therefore
 * look at the returned rows, the requests sent and the events raised.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMOfflineRecords.h"

namespace msgtest {
namespace im_business_mngr_queries_test {
namespace {

class IMBusinessMngrQueriesTest : public MsgMngrFixture {
protected:
    void storeReceived(const std::string& room, int n)
    {
        // Ids run from room-0 upwards and times from 1000, one apart, so no two messages share an
        // id or a time and their order is unambiguous.
        for (int i = 0; i < n; ++i) {
            Orvan::RoomMsg msg;
            msg.id = room + "-" + std::to_string(i);
            msg.room_id = room;
            msg.from_uid = 5;
            msg.time = 1000 + i;
            db().AddMsg(msg);
        }
    }
};

struct LimitCase {
    const char* name;
    int limit;
    int expected;
};

class IMBusinessMngrLatestTest : public IMBusinessMngrQueriesTest,
                                 public ::testing::WithParamInterface<LimitCase> {};

TEST_P(IMBusinessMngrLatestTest, loadLimitCapsTheFirstPage)
{
    const std::string room = UidToJid(5);
    db().SetRoomOfflineInfo(room, 1, 0, 0);
    // The case's limit only decides how many messages are stored; the request below asks for 20 in
    // both cases. With 5 stored, count drops to 5. With 30 stored, it stays at 20.
    storeReceived(room, GetParam().limit > 0 ? GetParam().limit : 25);
    int count = 20;
    std::vector<Orvan::RoomMsg> msgs;
    mngr->GetLatestMsgs_Light(room, count, msgs);
    EXPECT_EQ(GetParam().expected, count);
    EXPECT_EQ(static_cast<size_t>(GetParam().expected), msgs.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, IMBusinessMngrLatestTest,
                         ::testing::Values(LimitCase{"five", 5, 5}, LimitCase{"thirty", 30, 20}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(IMBusinessMngrQueriesTest, latestMessagesAskForPendingOfflineMessagesFirst)
{
    const std::string room = UidToJid(5);
    // The room has no local messages but has offline ones recorded, so the query must send a
    // request for the room's offline detail.
    db().SetRoomOfflineInfo(room, 1, 3, 3);
    int count = 20;
    std::vector<Orvan::RoomMsg> msgs;
    mngr->GetLatestMsgs(room, count, msgs);
    auto* detail = lastSent<IMOfflineDetailData>();
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ(room, detail->requestConversation);
    EXPECT_EQ("chat", detail->requestType);
}

TEST_F(IMBusinessMngrQueriesTest, olderMessagesStillWaitingOnTheServer)
{
    const std::string room = UidToJid(5);
    // With 10 messages asked for, a room without offline information yields 0 and sends nothing.
    // With 4 recorded the answer is still 0, not a negative number, and with 15 it is 15 - 10 = 5.
    EXPECT_EQ(0, mngr->TryMsgsOlderThanTime(room, 10, 0));
    EXPECT_EQ(0u, sentCount());
    db().SetRoomOfflineInfo(room, 1, 4, 0);
    EXPECT_EQ(0, mngr->TryMsgsOlderThanTime(room, 10, 0));
    db().SetRoomOfflineInfo(room, 1, 15, 0);
    EXPECT_EQ(5, mngr->TryMsgsOlderThanTime(room, 10, 0));
}

TEST_F(IMBusinessMngrQueriesTest, imagesOfAllMassRoomsThroughTheMassDomain)
{
    const auto first = mngr->MultiSendImageMsg({3, 4}, "/pics/a.png");
    mngr->MultiSendImageMsg({5}, "/pics/b.png");
    Orvan::MsgPlace lower{0, 0};
    Orvan::MsgPlace upper{0, 0};
    const auto all = mngr->GetNextImages(IMBusinessMngr::GetMassChatJid(), lower, upper, 10);
    EXPECT_EQ(2u, all.size());
    std::vector<uint32_t> one = {5};
    // Both bounds go back to zero so that the query for one room starts afresh and owes nothing to
    // the previous one.
    lower = upper = {0, 0};
    const auto single = mngr->GetNextImages(IMBusinessMngr::GetRoomIdOfMassUids(one), lower, upper, 10);
    ASSERT_EQ(1u, single.size());
    EXPECT_EQ("/pics/b.png", single[0]);
    // By place: a mass message's place is found among every mass room's,
    // and the steps from it go across the rooms.
    Orvan::MsgPlace low = mngr->GetMsgPlace(IMBusinessMngr::GetMassChatJid(), first.first);
    ASSERT_NE(0, low.time);
    // Both bounds start at the place of the a.png message. The step forward gives b.png from the
    // other mass room, and the step back, made with the same two variables and no reset, gives
    // a.png.
    Orvan::MsgPlace high = low;
    EXPECT_EQ(std::vector<std::string>{"/pics/b.png"},
              mngr->GetNextImages(IMBusinessMngr::GetMassChatJid(), low, high, 10));
    EXPECT_EQ(std::vector<std::string>{"/pics/a.png"},
              mngr->GetLastImages(IMBusinessMngr::GetMassChatJid(), low, high, 10));
}

TEST_F(IMBusinessMngrQueriesTest, versionOfUnknownMessageIsNotShown)
{
    EXPECT_FALSE(mngr->GetMsgIsVerToShowGrpRd("UNKNOWN"));
    const auto own = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    EXPECT_TRUE(mngr->GetMsgIsVerToShowGrpRd(own.first));
}

TEST_F(IMBusinessMngrQueriesTest, removingAMessageReportsItOnce)
{
    const auto own = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    Orvan::RoomMsg msg = stored(own.first);
    EXPECT_EQ(1, mngr->RemoveRoomMsg(msg));
    EXPECT_EQ(1u, mngr->eventsOf<OrvanEvent>(OrvanEvent::MSG_REMOVED).size());
    // The same record is passed again after its row is gone. The result 0 and the unchanged event
    // count show that a repeated removal is silent.
    EXPECT_EQ(0, mngr->RemoveRoomMsg(msg));
    EXPECT_EQ(1u, mngr->eventsOf<OrvanEvent>(OrvanEvent::MSG_REMOVED).size());
}

TEST_F(IMBusinessMngrQueriesTest, eventLineIsStoredReadAndAnnouncedWithoutTouchingGroupRooms)
{
    const std::string group = "ev@conference.x";
    const std::string id = mngr->WriteEvent(group, Orvan::ROOM_TYPE_GROUPCHAT, "joined");
    // The line is stored as already read, so it cannot count as unread. It is announced like a new
    // message, yet it creates no room row and sends nothing to the server.
    EXPECT_EQ(1, stored(id).read);
    EXPECT_EQ(0, stored(id).type);
    EXPECT_FALSE(db().IsRoomExist(group));
    EXPECT_EQ(1u, mngr->eventsOf<OrvanEvent>(OrvanEvent::MSG_RECVED_LATEST).size());
    EXPECT_EQ(0u, sentCount());
}

} // namespace
} // namespace im_business_mngr_queries_test
} // namespace msgtest
