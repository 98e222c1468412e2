/*
 * Covers taking messages back and marking them read. Recalls and receipts enter through
 * HandleIMData, and the tests check the stored row, the local image file and the events. A recall
 * is applied only when its origin fits the stored message, and the user's own recall waits for the
 * server's acknowledgement. The parameterized suites share one set of stored images and differ in
 * where the recall comes from, while the read tests first have the server acknowledge the message
 * they sent.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "common/util/OHelperFile.h"
#include "core/im/IMDomain.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"

namespace msgtest {
namespace im_business_mngr_recall_test {
namespace {

class IMBusinessMngrRecallTest : public MsgMngrFixture {
protected:
    void receiveText(const std::string& id, uint32_t from)
    {
        std::unique_ptr<IMTextMsgData> msg(IncomingText(id, "chat", UidToJid(from), "text"));
        mngr->HandleIMData(msg.get());
    }
    IMPeerCallbackData recallFrom(uint32_t sender, const std::string& id)
    {
        IMPeerCallbackData recall;
        recall.name = "message";
        recall.type = "require";
        recall.roomKind = "chat";
        // The origin has a terminal suffix while the sender is the bare address, so the manager
        // must reduce the first to the room address before it can match the stored message.
        recall.from = UidToJid(sender) + "/pc_1";
        recall.sender = UidToJid(sender);
        recall.senderName = "Peer";
        recall.messageId = id;
        recall.timestamp = 1234;
        return recall;
    }
};

TEST_F(IMBusinessMngrRecallTest, ownRecallChangesNothingUntilTheServerAcknowledges)
{
    const auto sent = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "oops", {});
    mngr->CallbackMessage(sent.first);
    auto* recall = lastSent<IMPeerCallbackData>();
    ASSERT_NE(nullptr, recall);
    EXPECT_EQ("chat", recall->roomKind);
    EXPECT_EQ(UidToJid(5), recall->to);
    EXPECT_EQ(sent.first, recall->messageId);
    EXPECT_EQ(UidToJid(kMe), recall->sender);
    EXPECT_EQ(1, stored(sent.first).type);

    // The request that was sent is turned into its own reply. An error must leave the message as
    // it was; the code is then reset and the type set to "ack", and only that blanks the text and
    // sets type -1 and read 2.
    recall->errorCode = -1;
    mngr->HandleIMData(recall);
    EXPECT_EQ(1, stored(sent.first).type);
    recall->errorCode = 0;
    recall->type = "ack";
    mngr->HandleIMData(recall);
    const Orvan::RoomMsg msg = stored(sent.first);
    EXPECT_EQ(-1, msg.type);
    EXPECT_EQ("", msg.text);
    EXPECT_EQ(2, msg.read);
    auto events = mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK);
    ASSERT_EQ(1u, events.size());
    // The event names the own account by its real uid, even though the store keeps own messages
    // with from_uid 0.
    EXPECT_EQ(kMe, events[0]->sender_uid);
}

TEST_F(IMBusinessMngrRecallTest, recallOfUnknownOrEmptyIdSendsNothing)
{
    // An empty id and an id that is not in the store both end before anything is sent.
    mngr->CallbackMessage("");
    mngr->CallbackMessage("NOT-STORED");
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrRecallTest, peerRecallOfItsStoredMessageIsApplied)
{
    receiveText("P1", 5);
    // Receiving the message raised events too. They are dropped here so that the counts below
    // belong to the recall alone.
    mngr->clear();
    IMPeerCallbackData recall = recallFrom(5, "P1");
    mngr->HandleIMData(&recall);
    EXPECT_EQ(-1, stored("P1").type);
    auto events = mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(UidToJid(5), events[0]->room_id);
    EXPECT_EQ(5u, events[0]->sender_uid);
    EXPECT_EQ(1u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());
    // The name carried by an accepted recall is recorded for its sender.
    EXPECT_EQ("Peer", peers.recorded[5]);
}

// A recall as it arrives: the origin is the stanza's "from"; the sender it names
// and the room kind are its own claims.
struct RecallCase {
    const char* label;
    std::string from;
    std::string to;
    std::string sender;
    std::string kind;
    std::string id;
};

// The group addresses use the client's own conference domain, so a case can keep the node "g1" and
// change only the domain to show that the whole address counts.
const std::string kGroup1 = "g1@" + IMDomain::Conference();
const std::string kGroup2 = "g2@" + IMDomain::Conference();

// Stored images with their local files: one received from user 5, one of the
// own account in the chat with user 6, one from user 5 in group room 1.
class RecallAuthorityTest : public IMBusinessMngrRecallTest,
                            public ::testing::WithParamInterface<RecallCase> {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, because store() needs the model and the open
        // database. Events are cleared last, so a test sees only what its recall causes.
        IMBusinessMngrRecallTest::SetUp();
        store("FROM5", UidToJid(5), 5);
        store("MINE6", UidToJid(6), 0);
        store("GRP1", kGroup1, 5);
        mngr->clear();
    }
    void store(const std::string& id, const std::string& room, uint32_t from)
    {
        Orvan::RoomMsg msg;
        msg.id = id;
        msg.time = 1000;
        msg.room_id = room;
        // Zero stands for the own account, as in MINE6; any other value is the uid of the peer who
        // sent the message.
        msg.from_uid = from;
        msg.type = 6;
        msg.text = model->GetImageFilePath(id, ".png");
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the message that points to them is added.
        std::ofstream(msg.text, std::ios::binary) << "image bytes";
        db().AddMsg(msg);
    }
    void recall()
    {
        const RecallCase& c = GetParam();
        IMPeerCallbackData data;
        data.name = "message";
        data.type = "require";
        data.from = c.from;
        data.to = c.to;
        data.sender = c.sender;
        data.senderName = "Name";
        data.roomKind = c.kind;
        data.messageId = c.id;
        data.timestamp = 1000;
        mngr->HandleIMData(&data);
    }
    // The path is rebuilt from the id and not read from the message, because an applied recall
    // blanks the text that held it.
    bool fileKept(const std::string& id) { return OHelper::IsFileExist(model->GetImageFilePath(id, ".png")); }
};

// A suite of its own, because the cases are bound to a suite by name: with one shared suite, the
// refused and the accepted origins would run through both tests.
class ForgedRecallTest : public RecallAuthorityTest {};

TEST_P(ForgedRecallTest, leavesTheMessageAndItsFile)
{
    recall();
    const Orvan::RoomMsg msg = stored(GetParam().id);
    EXPECT_EQ(6, msg.type);
    EXPECT_EQ(0, msg.read);
    EXPECT_TRUE(fileKept(GetParam().id));
    EXPECT_TRUE(mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK).empty());
    // A refused recall must not leave its claimed sender name behind either.
    EXPECT_TRUE(peers.recorded.empty());
}

const std::string kMeFull = UidToJid(kMe) + "/pc_2";

// The cases vary origin, chat and claimed sender. User 6 naming the real sender of FROM5 fails
// because the message lies in the chat with user 5. User 5 did send GRP1, but a group recall has
// to come from the room address and not from a user. The own terminal fails on MINE6 when "to"
// names user 5, since the message is in the chat with user 6, and it fails on FROM5 because that
// message is not its own.
INSTANTIATE_TEST_SUITE_P(
    Forgeries, ForgedRecallTest,
    ::testing::Values(
        RecallCase{"userNamesTheRealSender", UidToJid(6) + "/pc_1", UidToJid(kMe), UidToJid(5), "chat",
                   "FROM5"},
        RecallCase{"userNamesTheOwnAccount", UidToJid(6) + "/pc_1", UidToJid(kMe), UidToJid(kMe), "chat",
                   "MINE6"},
        RecallCase{"userRecallsInAnotherChat", UidToJid(5) + "/pc_1", UidToJid(kMe), UidToJid(kMe), "chat",
                   "MINE6"},
        RecallCase{"userClaimsARoom", UidToJid(5) + "/pc_1", kGroup1, UidToJid(5), "groupchat", "GRP1"},
        RecallCase{"anotherRoom", kGroup2, UidToJid(kMe), UidToJid(5), "groupchat", "GRP1"},
        RecallCase{"roomOfAnotherDomain", "g1@conference.evil.example", UidToJid(kMe), UidToJid(5),
                   "groupchat", "GRP1"},
        RecallCase{"ownNumberOfAnotherDomain", "100@evil.example/pc_2", UidToJid(6), UidToJid(kMe), "chat",
                   "MINE6"},
        RecallCase{"ownTerminalInAnotherRoom", kMeFull, UidToJid(5), UidToJid(kMe), "chat", "MINE6"},
        RecallCase{"ownTerminalOnAReceivedMessage", kMeFull, UidToJid(5), UidToJid(kMe), "chat", "FROM5"}),
    [](const auto& info) { return std::string(info.param.label); });

class AllowedRecallTest : public RecallAuthorityTest {};

TEST_P(AllowedRecallTest, blanksTheMessageAndReleasesItsFile)
{
    recall();
    const Orvan::RoomMsg msg = stored(GetParam().id);
    EXPECT_EQ(-1, msg.type);
    EXPECT_EQ(2, msg.read);
    EXPECT_FALSE(fileKept(GetParam().id));
    auto events = mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(msg.room_id, events[0]->room_id);
    // The stored 0 is translated to the own uid before comparing: MINE6 expects kMe, while FROM5
    // and GRP1 expect 5.
    EXPECT_EQ(msg.from_uid == 0 ? kMe : msg.from_uid, events[0]->sender_uid);
}

// The own account may recall from another terminal or from its bare address. The bare case leaves
// "to" empty and still succeeds, so a missing recipient alone does not refuse a recall.
INSTANTIATE_TEST_SUITE_P(
    Origins, AllowedRecallTest,
    ::testing::Values(RecallCase{"itsSender", UidToJid(5) + "/pc_1", UidToJid(kMe), UidToJid(5), "chat",
                                 "FROM5"},
                      RecallCase{"itsRoom", kGroup1, UidToJid(kMe), UidToJid(5), "groupchat", "GRP1"},
                      RecallCase{"ownTerminal", kMeFull, UidToJid(6), UidToJid(kMe), "chat", "MINE6"},
                      RecallCase{"ownBareAddress", UidToJid(kMe), "", UidToJid(kMe), "chat", "MINE6"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(IMBusinessMngrRecallTest, recallBeforeTheMessageLeavesAPlaceholder)
{
    IMPeerCallbackData recall = recallFrom(5, "EARLY");
    mngr->HandleIMData(&recall);
    // With no message to blank, the recall writes a row under its id with the recall's own time.
    // That row later makes the real message count as already present, so HandleIMData returns
    // false and the text never appears. Without it a late delivery would show what the peer took
    // back.
    const Orvan::RoomMsg placeholder = stored("EARLY");
    EXPECT_EQ(-1, placeholder.type);
    EXPECT_EQ(2, placeholder.read);
    EXPECT_EQ(UidToJid(5), placeholder.room_id);
    EXPECT_EQ(1234, placeholder.time);
    EXPECT_TRUE(mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK).empty());
    EXPECT_EQ(1u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());
    std::unique_ptr<IMTextMsgData> late(IncomingText("EARLY", "chat", UidToJid(5), "text"));
    EXPECT_FALSE(mngr->HandleIMData(late.get()));
    EXPECT_EQ(-1, stored("EARLY").type);
}

TEST_F(IMBusinessMngrRecallTest, peerReceiptMarksOwnMessagesReadOnce)
{
    const std::string room = UidToJid(5);
    const auto first = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "a", {});
    auto* ack = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, ack);
    // The acknowledgement comes before the receipt, and the check below makes sure that it does
    // not itself mark the message read; the later 1 can then come only from the receipt.
    ack->type = "ack";
    mngr->HandleIMData(ack);
    ASSERT_EQ(0, stored(first.first).read);
    IMPeerReadData receipt;
    receipt.from = room + "/pc_2";
    receipt.messageId = first.first;
    mngr->HandleIMData(&receipt);
    EXPECT_EQ(1, stored(first.first).read);
    auto events = mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(room, events[0]->room_id);
    EXPECT_EQ(first.first, events[0]->msg_id);
    EXPECT_EQ(1, events[0]->room_type);
    EXPECT_TRUE(events[0]->read_state.empty());
    // The mark is already set, so the same receipt must change nothing and raise no second event.
    mngr->HandleIMData(&receipt);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
}

TEST_F(IMBusinessMngrRecallTest, groupReadListOnlyForGroupRooms)
{
    const std::string group = "g@" + IMDomain::Conference();
    Orvan::RoomInfo info;
    info.id = group;
    info.type = 2;
    info.active = 1;
    db().SaveRoom(info);
    // The chat room's request is dropped and nothing is sent; the request for the stored group
    // room goes out with its address.
    mngr->RequestGrpReadStateList(UidToJid(5));
    EXPECT_EQ(0u, sentCount());
    mngr->RequestGrpReadStateList(group);
    auto* list = lastSent<IMGrpReadList>();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(group, list->room);
}

TEST_F(IMBusinessMngrRecallTest, groupReportRaisingAMarkCarriesTheReadState)
{
    const std::string group = "g2@" + IMDomain::Conference();
    Orvan::RoomInfo info;
    info.id = group;
    info.type = 2;
    info.active = 1;
    db().SaveRoom(info);
    // The member list is set before sending, so that user 7 is a known member when the report
    // names it as a reader.
    db().ResetRoomUsers(group, {kMe, 7});
    const auto own = mngr->SendTextMsg(group, Orvan::ROOM_TYPE_GROUPCHAT, "hi", {});
    // The server takes it: only a sent message can be read.
    auto* ack = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, ack);
    ack->type = "ack";
    mngr->HandleIMData(ack);
    mngr->clear();
    IMRoomReadGrpMsgData report;
    report.from = group;
    // The report maps a reader's address to a message id. The event turns this round, from message
    // id to uid and flag, and leaves msg_id empty because a report may concern several messages.
    report.readMap[UidToJid(7)] = own.first;
    mngr->HandleIMData(&report);
    auto events = mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("", events[0]->msg_id);
    EXPECT_EQ(2, events[0]->room_type);
    ASSERT_EQ(1u, events[0]->read_state.count(own.first));
    EXPECT_TRUE(events[0]->read_state[own.first][7]);
    // The own account is no reader of its own message.
    EXPECT_EQ(0u, events[0]->read_state[own.first].count(kMe));
    // User 7's mark is already there, so a repeated report raises nothing, and neither does the
    // same content arriving as an "ack".
    mngr->HandleIMData(&report);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
    report.type = "ack";
    mngr->HandleIMData(&report);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
}

} // namespace
} // namespace im_business_mngr_recall_test
} // namespace msgtest
