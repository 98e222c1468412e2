#include "core/messaging/tests/MsgMngrFixture.h"
#include "core/messaging/tests/OfflineStanzas.h"

#include "core/im/IMClient.h"
#include "core/im/IMOfflineRecords.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"

#include <algorithm>

namespace msgtest {
namespace im_business_mngr_offline_test {
namespace {

class IMBusinessMngrOfflineTest : public MsgMngrFixture {
protected:
    void SetUp() override
    {
        MsgMngrFixture::SetUp();
        stanzas = std::make_unique<OfflineStanzas>(UidToJid(kMe));
        model->SetLoginState(3);
        ASSERT_TRUE(model->SaveAccountLogin(1000000));
    }
    void TearDown() override
    {
        MsgMngrFixture::TearDown();
        stanzas.reset();
    }
    IMData::offline_t summary(const std::string& type, const std::string& conversation, int count, int unread)
    {
        IMData::offline_t out;
        out.type = type;
        out.conversation = conversation;
        out.count = count;
        out.unread = unread;
        return out;
    }
    std::vector<IMOfflineConfirmData*> confirms()
    {
        std::vector<IMOfflineConfirmData*> out;
        for (size_t i = 0; i < sentCount(); ++i)
            if (auto* confirm = sentAt<IMOfflineConfirmData>(i))
                out.push_back(confirm);
        return out;
    }
    std::unique_ptr<OfflineStanzas> stanzas;
};

TEST_F(IMBusinessMngrOfflineTest, listStoresBatchesOldestFirstAndConfirmsEachConversation)
{
    const std::string a = UidToJid(5);
    const std::string b = UidToJid(6);
    IMOfflineListData list;
    list.conversations.push_back(summary("chat", a, 10, 4));
    list.conversations[0].messages = {stanzas->text("A3", 5, 3000), stanzas->text("A2", 5, 2000),
                                      stanzas->text("A1", 5, 1000)};
    list.conversations.push_back(summary("chat", b, 1, 1));
    list.conversations[1].messages = {stanzas->text("B1", 6, 1500, true)};
    list.conversations.push_back(summary("others", "", 1, 0));
    list.conversations[2].messages = {stanzas->text("X1", 7, 500)};
    EXPECT_TRUE(mngr->HandleIMData(&list));

    // Each conversation's count is announced before its batch, at the batch's
    // first message of another user (not at the own one from another device)
    // and once more after the batch when more followed.
    EXPECT_EQ(2u + 2u + 1u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());
    // Stored messages and those still waiting on the server.
    EXPECT_EQ(3 + 7, db().GetCountOfRoomMsgs(a));
    EXPECT_EQ(7, mngr->GetCountOfRoomOfflineMsgs(a));
    std::vector<Orvan::RoomMsg> msgs;
    mngr->GetMsgsOlderThanTime(a, 10, 0, msgs);
    ASSERT_EQ(3u, msgs.size());
    auto counts = mngr->eventsOf<MsgOfflineCountEvent>(OrvanEvent::MSG_OFFLINE_COUNT);
    ASSERT_EQ(5u, counts.size());
    EXPECT_EQ(9, counts[0]->count);
    EXPECT_EQ(7, counts[2]->count);
    EXPECT_EQ(1000, stored("A1").time);
    auto sent = confirms();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(a, sent[0]->conversation);
    EXPECT_EQ(1000u, sent[0]->startTime);
    EXPECT_EQ(3000u, sent[0]->endTime);
    EXPECT_EQ(0, sent[0]->echoCount);
    EXPECT_EQ(1, sent[1]->echoCount);
    EXPECT_EQ("others", sent[2]->conversationType);
    EXPECT_EQ("", sent[2]->conversation);
}

// The oldest message of the batch is an own one from another device: a session
// list makes the room's row from it without a count, so the peer's message must
// announce the count before its own event, which hands the row to the reminder.
TEST_F(IMBusinessMngrOfflineTest, peerMessageAnnouncesTheCountBeforeItsOwnEvent)
{
    const std::string a = UidToJid(5);
    IMOfflineListData list;
    list.conversations.push_back(summary("chat", a, 2, 1));
    list.conversations[0].messages = {stanzas->text("P2", 5, 2000), stanzas->text("E1", 5, 1000, true)};
    EXPECT_TRUE(mngr->HandleIMData(&list));

    EXPECT_EQ(1, mngr->GetCountOfUnreadMsgs(a));
    const std::vector<int> types = mngr->eventTypes();
    const auto own = std::find(types.begin(), types.end(), OrvanEvent::MSG_RECVED_LATEST);
    ASSERT_NE(own, types.end());
    const auto peer = std::find(own + 1, types.end(), OrvanEvent::MSG_RECVED_LATEST);
    ASSERT_NE(peer, types.end());
    EXPECT_EQ(std::find(own, types.end(), OrvanEvent::MSG_UNREAD_COUNT) - types.begin(),
              peer - types.begin() - 1);
    EXPECT_EQ(std::find(peer, types.end(), OrvanEvent::MSG_UNREAD_COUNT), types.end());
}

// A long batch does not announce its room's count with every message stored:
// each announcement has the listeners read the count from the store. It is
// announced at the batch's first message and once more after its last, so the
// listeners end with the count of the whole batch.
TEST_F(IMBusinessMngrOfflineTest, aBatchAnnouncesItsRoomsCountAtItsFirstMessageAndAfterItsLast)
{
    struct Row {
        uint32_t from;
        int messages;
        size_t announced; // the summary's, then those of the batch
    };
    const std::vector<Row> rows{{5, 1, 1 + 1}, {6, 2, 1 + 2}, {7, 300, 1 + 2}};
    IMOfflineListData list;
    for (const Row& row : rows) {
        list.conversations.push_back(summary("chat", UidToJid(row.from), row.messages, row.messages));
        // Newest first, as the server sends them.
        for (int i = row.messages - 1; i >= 0; --i)
            list.conversations.back().messages.push_back(stanzas->text(
                "M" + std::to_string(row.from) + "-" + std::to_string(i), row.from, 1000 + 10 * i));
    }
    EXPECT_TRUE(mngr->HandleIMData(&list));

    const std::vector<OrvanEvent*> events = mngr->events();
    for (const Row& row : rows) {
        const std::string room = UidToJid(row.from);
        std::vector<size_t> announced;
        // Each stored message tells the room's offline count at once.
        size_t lastStored = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (auto* count = dynamic_cast<MsgUnreadCountEvent*>(events[i]); count && count->room_id == room)
                announced.push_back(i);
            if (auto* stored = dynamic_cast<MsgOfflineCountEvent*>(events[i]);
                stored && stored->room_id == room)
                lastStored = i;
        }
        EXPECT_EQ(row.announced, announced.size()) << row.messages << " messages";
        ASSERT_FALSE(announced.empty());
        EXPECT_GT(announced.back(), lastStored) << row.messages << " messages";
        EXPECT_EQ(row.messages, mngr->GetCountOfUnreadMsgs(room));
        EXPECT_EQ(row.messages, db().GetCountOfRoomMsgs(room));
    }
}

TEST_F(IMBusinessMngrOfflineTest, summaryWithoutMessagesIsNotConfirmed)
{
    IMOfflineListData list;
    list.conversations.push_back(summary("chat", UidToJid(5), 2, 2));
    mngr->HandleIMData(&list);
    EXPECT_TRUE(confirms().empty());
    EXPECT_EQ(2, mngr->GetCountOfRoomOfflineMsgs(UidToJid(5)));
}

// A batch whose messages the store could not keep (the disk is full) is not
// confirmed: the server keeps it and offers it again at a later sign-in.
TEST_F(IMBusinessMngrOfflineTest, batchTheStoreCouldNotKeepIsNotConfirmed)
{
    db().CloseDBLocked();
    IMOfflineListData list;
    list.conversations.push_back(summary("chat", UidToJid(5), 2, 2));
    list.conversations[0].messages = {stanzas->text("N2", 5, 2000), stanzas->text("N1", 5, 1000)};
    mngr->HandleIMData(&list);
    EXPECT_TRUE(confirms().empty());
    const auto shown = mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST);
    ASSERT_EQ(2u, shown.size());
    for (MsgRecvedLatestEvent* event : shown)
        EXPECT_EQ(Orvan::WRITE_DB_FAILED, event->ErrorCode());
}

TEST_F(IMBusinessMngrOfflineTest, ackOfDetailBatchAsksForTheNextPageWhilePending)
{
    const std::string a = UidToJid(5);
    IMOfflineListData list;
    list.conversations.push_back(summary("chat", a, 5, 5));
    list.conversations[0].messages = {stanzas->text("P2", 5, 2000), stanzas->text("P1", 5, 1000)};
    mngr->HandleIMData(&list);
    mngr->RequestOfflineMsgs(a);
    auto* detail = lastSent<IMOfflineDetailData>();
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ("chat", detail->requestType);
    detail->answer = summary("chat", a, 3, 3);
    detail->answer.messages = {stanzas->text("P4", 5, 4000), stanzas->text("P3", 5, 3000)};
    mngr->HandleIMData(detail);
    auto* confirm = lastSent<IMOfflineConfirmData>();
    ASSERT_NE(nullptr, confirm);
    EXPECT_TRUE(confirm->fromDetail);
    const size_t before = sentCount();
    confirm->type = "ack";
    mngr->HandleIMData(confirm);
    EXPECT_EQ(before + 1, sentCount());
    EXPECT_NE(nullptr, lastSent<IMOfflineDetailData>());
}

TEST_F(IMBusinessMngrOfflineTest, repeatedDetailBatchIsNotConfirmedTwice)
{
    const std::string a = UidToJid(5);
    db().SetRoomOfflineInfo(a, 1, 4, 4);
    db().SetRoomOfflineMark(a, 1000);
    IMOfflineDetailData detail;
    detail.requestConversation = a;
    detail.answer = summary("chat", a, 4, 4);
    detail.answer.messages = {stanzas->text("R1", 5, 1000)};
    mngr->HandleIMData(&detail);
    EXPECT_TRUE(confirms().empty());
}

TEST_F(IMBusinessMngrOfflineTest, emptyDetailClearsTheLocalCountAndStopsPaging)
{
    const std::string a = UidToJid(5);
    db().SetRoomOfflineInfo(a, 1, 5, 5);
    IMOfflineDetailData detail;
    detail.requestConversation = a;
    detail.answer = summary("chat", a, 0, 0);
    mngr->HandleIMData(&detail);
    EXPECT_EQ(0, mngr->GetCountOfRoomOfflineMsgs(a));
    mngr->RequestOfflineMsgs(a);
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrOfflineTest, timedOutConfirmationIsSentAgain)
{
    IMOfflineConfirmData confirm;
    confirm.conversationType = "chat";
    confirm.conversation = UidToJid(5);
    confirm.startTime = 10;
    confirm.endTime = 20;
    confirm.echoCount = 2;
    confirm.errorCode = 408;
    mngr->HandleIMData(&confirm);
    auto* again = lastSent<IMOfflineConfirmData>();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(confirm.conversation, again->conversation);
    EXPECT_EQ(10u, again->startTime);
    EXPECT_EQ(20u, again->endTime);
    EXPECT_EQ(2, again->echoCount);
}

TEST_F(IMBusinessMngrOfflineTest, updateForUnknownRoomCreatesItAndMarksRead)
{
    const std::string room = UidToJid(8);
    IMOfflineUpdateData update;
    update.conversationType = "chat";
    update.conversation = room;
    update.messageId = "none";
    update.timestamp = 5;
    EXPECT_TRUE(mngr->HandleIMData(&update));
    EXPECT_TRUE(db().IsRoomExist(room));
    EXPECT_EQ(Orvan::ROOM_TYPE_CHAT, db().GetRoomType(room));
    auto events = mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(room, events[0]->room_id);
}

} // namespace
} // namespace im_business_mngr_offline_test
} // namespace msgtest
