/*
 * Runs the read-state task on rooms seeded straight into a real message store, then checks which
 * records reach the recording sender and whether the unread count drops to zero. Reading the
 * recorded sends first flushes the manager, so those checks need no wait of their own. The last
 * test enters through the manager instead of running the task itself and has to wait for the
 * record to arrive.
 */
#include "core/messaging/MsgReadStateTask.h"

#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMDomain.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMStateRecords.h"

namespace msgtest {
namespace msg_read_state_task_test {
namespace {

class MsgReadStateTaskTest : public MsgMngrFixture {
protected:
    // Writes the message directly to the store. The room is saved only when it does not exist yet,
    // so the type given in a later call for the same room has no effect.
    void receive(const std::string& room, int type, const std::string& id, uint32_t from, int64_t time)
    {
        if (!db().IsRoomExist(room)) {
            Orvan::RoomInfo info;
            info.id = room;
            info.type = type;
            info.active = 1;
            db().SaveRoom(info);
        }
        Orvan::RoomMsg msg;
        msg.id = id;
        msg.room_id = room;
        msg.from_uid = from;
        msg.time = time;
        msg.text = "t";
        db().AddMsg(msg);
    }
};

TEST_F(MsgReadStateTaskTest, singleChatWithReportSendsSyncThenReceiptThenMarksRead)
{
    const std::string room = UidToJid(5);
    receive(room, 1, "A", 5, 1000);
    receive(room, 1, "B", 5, 2000);
    ASSERT_EQ(2, db().GetCountOfUnreadMsgs(room));
    MsgReadStateTask task(mngr.get(), room, Orvan::ROOM_TYPE_CHAT, true);
    EXPECT_TRUE(task.Run());
    ASSERT_EQ(2u, sentCount());
    auto* sync = sentAt<IMOfflineUpdateData>(0);
    ASSERT_NE(nullptr, sync);
    EXPECT_EQ("chat", sync->conversationType);
    EXPECT_EQ(room, sync->conversation);
    // Only the newest message is named: of A at 1000 and B at 2000, B is reported, yet the unread
    // count falls from 2 to 0.
    EXPECT_EQ("B", sync->messageId);
    EXPECT_EQ(2000u, sync->timestamp);
    auto* receipt = sentAt<IMPeerReadData>(1);
    ASSERT_NE(nullptr, receipt);
    EXPECT_EQ(room, receipt->to);
    EXPECT_EQ("B", receipt->messageId);
    EXPECT_EQ(0, db().GetCountOfUnreadMsgs(room));
}

TEST_F(MsgReadStateTaskTest, roomWithoutReceivedMessagesReportsNothing)
{
    const std::string room = UidToJid(6);
    MsgReadStateTask task(mngr.get(), room, Orvan::ROOM_TYPE_CHAT, true);
    // The flag is true here, so the silence comes from the room having no messages, not from
    // reporting being switched off.
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(0u, sentCount());
}

TEST_F(MsgReadStateTaskTest, groupRoomReportsNewSendersOnceAndIsMarkedReadEvenWithoutReports)
{
    const std::string room = "g@" + IMDomain::Conference();
    receive(room, 2, "G1", 7, 1000);
    db().ResetRoomUsers(room, {kMe, 7});
    MsgReadStateTask first(mngr.get(), room, Orvan::ROOM_TYPE_GROUPCHAT, false);
    first.Run();
    ASSERT_EQ(1u, sentCount());
    auto* report = sentAt<IMRoomReadGrpMsgData>(0);
    ASSERT_NE(nullptr, report);
    EXPECT_EQ(room, report->room);
    // Keyed by the sender's JID, as the data model told the store the own account's.
    EXPECT_EQ((MsgDB::IdMap{{UidToJid(7), "G1"}}), report->readMap);
    EXPECT_EQ(0, db().GetCountOfUnreadMsgs(room));

    // A second task over unchanged messages must not report G1 again, so the total stays at 1.
    MsgReadStateTask again(mngr.get(), room, Orvan::ROOM_TYPE_GROUPCHAT, false);
    again.Run();
    EXPECT_EQ(1u, sentCount());
}

TEST_F(MsgReadStateTaskTest, otherRoomKindsSendOnlyTheSync)
{
    const std::string room = IMBusinessMngr::GetBulletinRoomId(9);
    receive(room, 3, "N1", 8, 1000);
    MsgReadStateTask task(mngr.get(), room, Orvan::ROOM_TYPE_BULLETIN, true);
    task.Run();
    ASSERT_EQ(1u, sentCount());
    EXPECT_EQ("bulletin", sentAt<IMOfflineUpdateData>(0)->conversationType);
}

TEST_F(MsgReadStateTaskTest, managerQueuesTheTask)
{
    const std::string room = UidToJid(5);
    receive(room, 1, "Q", 5, 1000);
    // With the flag false the receipt is the first record; with true, as in the first test, the
    // sync comes before it.
    mngr->SetRoomLastRecvedMsgRead(room, Orvan::ROOM_TYPE_CHAT, false);
    ASSERT_TRUE(waitForSent(1));
    EXPECT_NE(nullptr, sentAt<IMPeerReadData>(0));
}

} // namespace
} // namespace msg_read_state_task_test
} // namespace msgtest
