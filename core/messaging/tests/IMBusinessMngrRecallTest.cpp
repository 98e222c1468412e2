#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMDomain.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"

namespace msgtest {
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
    EXPECT_EQ(kMe, events[0]->sender_uid);
}

TEST_F(IMBusinessMngrRecallTest, recallOfUnknownOrEmptyIdSendsNothing)
{
    mngr->CallbackMessage("");
    mngr->CallbackMessage("NOT-STORED");
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrRecallTest, peerRecallOfItsStoredMessageIsApplied)
{
    receiveText("P1", 5);
    mngr->clear();
    IMPeerCallbackData recall = recallFrom(5, "P1");
    mngr->HandleIMData(&recall);
    EXPECT_EQ(-1, stored("P1").type);
    auto events = mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(UidToJid(5), events[0]->room_id);
    EXPECT_EQ(5u, events[0]->sender_uid);
    EXPECT_EQ(1u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());
    EXPECT_EQ("Peer", peers.recorded[5]);
}

TEST_F(IMBusinessMngrRecallTest, recallByAnotherUserIsIgnored)
{
    receiveText("P2", 5);
    const auto own = mngr->SendTextMsg(UidToJid(6), Orvan::ROOM_TYPE_CHAT, "mine", {});
    mngr->clear();
    IMPeerCallbackData forged = recallFrom(6, "P2");
    mngr->HandleIMData(&forged);
    IMPeerCallbackData forgedOwn = recallFrom(6, own.first);
    mngr->HandleIMData(&forgedOwn);
    EXPECT_EQ(1, stored("P2").type);
    EXPECT_EQ(1, stored(own.first).type);
    EXPECT_TRUE(mngr->eventsOf<MsgCallbackEvent>(OrvanEvent::MSG_CALLBACK).empty());
}

TEST_F(IMBusinessMngrRecallTest, ownRecallFromAnotherTerminalIsApplied)
{
    const auto own = mngr->SendTextMsg(UidToJid(6), Orvan::ROOM_TYPE_CHAT, "mine", {});
    IMPeerCallbackData recall = recallFrom(kMe, own.first);
    recall.from = UidToJid(6);
    mngr->HandleIMData(&recall);
    EXPECT_EQ(-1, stored(own.first).type);
}

TEST_F(IMBusinessMngrRecallTest, recallBeforeTheMessageLeavesAPlaceholder)
{
    IMPeerCallbackData recall = recallFrom(5, "EARLY");
    mngr->HandleIMData(&recall);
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
    db().SetMsgRead(first.first, 0);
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
    db().ResetRoomUsers(group, {kMe, 7});
    const auto own = mngr->SendTextMsg(group, Orvan::ROOM_TYPE_GROUPCHAT, "hi", {});
    IMRoomReadGrpMsgData report;
    report.from = group;
    report.readMap[UidToJid(7)] = own.first;
    mngr->HandleIMData(&report);
    auto events = mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("", events[0]->msg_id);
    EXPECT_EQ(2, events[0]->room_type);
    ASSERT_EQ(1u, events[0]->read_state.count(own.first));
    EXPECT_TRUE(events[0]->read_state[own.first][7]);
    mngr->HandleIMData(&report);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
    report.type = "ack";
    mngr->HandleIMData(&report);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
}

} // namespace
} // namespace msgtest
