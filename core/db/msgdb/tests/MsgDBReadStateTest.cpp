/*
 * Checks read states and the figures derived from them: unread counts, last-message statistics,
 * read marks synced from other devices, and receipts of peers and group members. The read column
 * holds 0 for unread or sent, 1 for read, 2 for recalled, -1 for failed and -2 for still sending.
 * Tests compare the answers of db with the room, roomstat and room_user rows read by SQL, since
 * both must agree. Two tests let another writer in while read states are being stored, one from a
 * second thread and one from inside the call itself.
 */
#include "MsgDBFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace msg_db_read_state_test {

namespace {

class MsgDBReadStateTest : public MsgDBFixture {};

TEST_F(MsgDBReadStateTest, storingRaisesStatisticsOfReceivedUnreadMessagesOnly)
{
    saveRoom("r@im", 1);
    addMsg("own", "r@im", 10, 0);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 0);
    addMsg("in", "r@im", 20, 7);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 1);
    // Both the last time and the received marks follow the message from 7, while the own message
    // at 10 adds nothing to the unread count.
    EXPECT_EQ(
        sqlText("select last_time||'|'||recv_last_time||'|'||recv_last_id||'|'||unread_count from roomstat "
                "where id='r@im'"),
        "20|20|in|1");
    // Older than what is stored and already read, so the last-message marks must stay on the
    // message at 20.
    addMsg("early", "r@im", 5, 7, 1, "", 1);
    EXPECT_EQ(db.GetRoomLastMsgTime("r@im"), 20);
    EXPECT_EQ(db.GetRoomRecvLastMsg("r@im").first, "in");
}

TEST_F(MsgDBReadStateTest, aRunStoredAtOnceLeavesEveryRoomAsStoringOneByOne)
{
    struct Row {
        const char* id;
        const char* room;
        int64_t time;
        uint32_t from;
    };
    // Out of time order on purpose: in room 1, d arrives after the newer c, and in room 2 the
    // received e is older than the own b. Taking the last message of the run as the newest would
    // give wrong statistics.
    const std::vector<Row> rows = {
        {"a", "1", 10, 7}, {"b", "2", 20, 0}, {"c", "1", 30, 7}, {"d", "1", 25, 7}, {"e", "2", 15, 8}};
    for (const char* way : {"one", "run"})
        for (const char* room : {"1", "2"})
            saveRoom(std::string(way) + room + "@im", 1);
    std::vector<Orvan::RoomMsg> run;
    for (const Row& row : rows) {
        addMsg(std::string("one-") + row.id, std::string("one") + row.room + "@im", row.time, row.from, 1, "",
               0);
        run.push_back(makeMsg(std::string("run-") + row.id, std::string("run") + row.room + "@im", row.time,
                              row.from, 1, "", 0));
    }
    // One result for each message of the run, in a vector of the same length.
    EXPECT_EQ(db.AddMsgs(run), std::vector<bool>(rows.size(), true));
    const auto stat = [&](const std::string& room) {
        // Both prefixes, one- and run-, are four characters long, so cutting from the fifth leaves
        // the bare letter and makes the two ways comparable.
        return sqlText(
            "select last_time||'|'||recv_last_time||'|'||substr(recv_last_id,5)||'|'||unread_count "
            "from roomstat where id='" +
            room + "'");
    };
    // A fixed expectation beside the comparison, which would also pass if both ways were wrong
    // alike. Room 1 receives a, c and d, so three are unread and c at 30 is the newest.
    EXPECT_EQ(stat("run1@im"), "30|30|c|3");
    for (const char* room : {"1", "2"})
        EXPECT_EQ(stat(std::string("run") + room + "@im"), stat(std::string("one") + room + "@im")) << room;
    EXPECT_EQ(sqlInt("select count(*) from msg where id like 'run-%'"), 5);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("run2@im"), db.GetCountOfUnreadMsgs("one2@im"));
    db.CloseDB();
    // On a closed store the vector keeps its length, with false for each message.
    EXPECT_EQ(db.AddMsgs(run), std::vector<bool>(rows.size(), false));
}

TEST_F(MsgDBReadStateTest, readingOnThisDeviceCountsOfflineUnreadsToo)
{
    saveRoom("r@im", 1);
    for (int i = 1; i <= 3; ++i)
        addMsg("u" + std::to_string(i), "r@im", i * 10, 7);
    db.SetRoomOfflineInfo("r@im", 1, 2, 2);
    // The result is three stored messages plus two offline unreads, 5.
    EXPECT_EQ(db.SetRoomRecvedRead("r@im", db.GetRoomRecvLastMsg("r@im").first), 5);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 0);
    EXPECT_EQ(sqlInt("select count(*) from msg where read=0"), 0);
    EXPECT_EQ(sqlText("select last_recved_read||'|'||unread_count from roomstat where id='r@im'"), "30|0");
    EXPECT_EQ(db.SetRoomRecvedRead("r@im", "none"), 0);
    // The message exists, but this room was never saved, so nothing is marked.
    EXPECT_EQ(db.SetRoomRecvedRead("uncached@im", "u1"), 0);
}

// A read mark from another device: the message it names, the time sent along with it, and whether
// offline unreads stay. expected is the number reported as read, syncStored the mark that must be
// kept.
struct SyncCase {
    const char* name;
    const char* msgId;
    int64_t syncTime;
    bool keepOffline;
    int expected;
    int64_t syncStored;
};

class MsgDBSyncTest : public MsgDBReadStateTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(MsgDBSyncTest, readingOnAnotherDevice)
{
    const SyncCase& c = GetParam();
    saveRoom("r@im", 1);
    for (int i = 1; i <= 3; ++i)
        addMsg("u" + std::to_string(i), "r@im", i * 10, 7);
    db.SetRoomOfflineInfo("r@im", 1, 0, 4);
    EXPECT_EQ(db.SetRoomReadBySync("r@im", c.msgId, c.syncTime, c.keepOffline), c.expected);
    EXPECT_EQ(sqlInt("select sync_time from room where id='r@im'"), c.syncStored);
    EXPECT_EQ(sqlInt("select last_recved_read from roomstat where id='r@im'"), c.syncStored);
    // The stored count covers stored messages only; the four offline unreads are not part of it.
    EXPECT_EQ(sqlInt("select unread_count from roomstat where id='r@im'"),
              3 - sqlInt("select count(*) from msg where read=1"));
}

// A known message decides by its own time: u2 gives the mark 20 and the 99 is ignored. That reads
// u1 and u2, which with the four offline unreads makes 6, or 2 when those are kept. For the
// unknown zz the time 15 is used, which covers u1 alone.
INSTANTIATE_TEST_SUITE_P(Sync, MsgDBSyncTest,
                         ::testing::Values(SyncCase{"storedMessage", "u2", 99, false, 6, 20},
                                           SyncCase{"keepOffline", "u2", 99, true, 2, 20},
                                           SyncCase{"unknownMessageUsesSyncTime", "zz", 15, true, 1, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBReadStateTest, peerReadMarksOnlySentOwnMessagesUpToItsTime)
{
    saveRoom("r@im", 1);
    addMsg("s0", "r@im", 5, 0, 1, "", 0);
    addMsg("s1", "r@im", 10, 0, 1, "", -2);
    addMsg("s2", "r@im", 20, 0, 1, "", -1);
    addMsg("s3", "r@im", 30, 0, 1, "", 0);
    addMsg("in", "r@im", 25, 7);
    // Only s0 changes: s1 and s2 never went out, s3 lies after the mark at 20, and the message
    // from 7 is not an own one.
    EXPECT_EQ(db.SetMyMsgsReadByPeer("r@im", "s2"), 1);
    // Still sending and failed stay so: the peer cannot have read them.
    EXPECT_EQ(sqlText("select group_concat(read) from (select read from msg order by time)"), "1,-2,-1,0,0");
    EXPECT_EQ(db.SetMyMsgsReadByPeer("r@im", "none"), 0);
}

TEST_F(MsgDBReadStateTest, setMsgReadNeverUndoesARecall)
{
    addMsg("a", "r@im", 10, 7);
    EXPECT_EQ(db.SetMsgRead("a", 1), 1);
    // The state a recall leaves behind, set directly.
    sqlExec("update msg set read=2 where id='a';");
    EXPECT_EQ(db.SetMsgRead("a", 0), 0);
    EXPECT_EQ(sqlInt("select read from msg where id='a'"), 2);
}

TEST_F(MsgDBReadStateTest, readStatesOfSeveralMessagesAreStoredAtOnceWithTheirVersions)
{
    // "a" twice: every row of an id changes.
    for (const char* id : {"a", "old", "gone", "a"})
        addMsg(id, "r@im", 10, 0, 1, "x", -2);
    sqlExec("update msg set version=249 where id='old';");
    sqlExec("update msg set read=2 where id='gone';");
    // The result is not simply whether a row changed: old is set to 0 like a, yet gives false
    // because of its version 249, while gone gives true although its recall stays at 2. An unknown
    // id gives false.
    EXPECT_EQ(db.SetMsgsRead({"a", "old", "gone", "absent"}, 0),
              (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(sqlText("select group_concat(read) from (select read from msg order by rowid)"), "0,0,2,0");
    EXPECT_TRUE(db.SetMsgsRead({}, 0).empty());
    // A closed store keeps nothing for later: the next open finds the message left sending.
    addMsg("late", "r@im", 20, 0, 1, "x", -2);
    db.CloseDB();
    EXPECT_EQ(db.SetMsgsRead({"late"}, 0), std::vector<bool>{false});
    ASSERT_TRUE(db.Open(path));
    // Opening turns a message left at -2 into -1. A read state held over from the closed store
    // would show as 0 instead.
    EXPECT_EQ(sqlInt("select read from msg where id='late'"), -1);
}

// An acknowledged message is changed where it is, whatever took its place in
// the file since it was stored: here another program deleted it, and the next
// message stored got its row number.
TEST_F(MsgDBReadStateTest, anAcknowledgementChangesOnlyItsOwnMessageWhereverTheRowsAre)
{
    addMsg("first", "r@im", 10, 0, 1, "x", -2);
    addMsg("gone", "r@im", 20, 0, 1, "x", -2);
    const int64_t row = sqlInt("select rowid from msg where id='gone'");
    sqlExec("delete from msg where id='gone';");
    addMsg("next", "r@im", 30, 0, 1, "x", -2);
    // SQLite may hand out the highest row number again once its row is deleted. The test means
    // nothing unless that happened, so it is asserted first.
    ASSERT_EQ(sqlInt("select rowid from msg where id='next'"), row);
    // An update by remembered row number would hit next here; matching by id finds nothing.
    EXPECT_EQ(db.SetMsgsRead({"gone"}, 0), std::vector<bool>{false});
    EXPECT_EQ(sqlText("select group_concat(id||':'||read) from (select id, read from msg order by rowid)"),
              "first:-2,next:-2");
}

// Acknowledgements arrive on one thread while messages are stored on another:
// whichever call stores a read state, it is there when its call returns.
TEST_F(MsgDBReadStateTest, readStatesAskedForWhileMessagesAreStoredAreThereOnReturn)
{
    constexpr int kMessages = 300;
    std::mutex mutex;
    std::condition_variable added;
    int count = 0;
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) {
            addMsg("m" + std::to_string(i), "r@im", 100 + i, 0, 1, "x", -2);
            // Counted only after addMsg has returned, so the other thread asks for messages that
            // are already stored.
            const std::lock_guard<std::mutex> guard(mutex);
            ++count;
            added.notify_all();
        }
    });
    // Failures are counted instead of asserted, because leaving the test before join would destroy
    // a running thread object and end the program.
    int wrong = 0;
    for (int i = 0; i < kMessages; ++i) {
        {
            std::unique_lock<std::mutex> guard(mutex);
            // The condition is checked under the lock, so a wakeup without cause, or a message
            // added before the wait began, does no harm.
            added.wait(guard, [&] { return count > i; });
        }
        const std::string id = "m" + std::to_string(i);
        wrong += db.SetMsgsRead({id}, 0) == std::vector<bool>{true} ? 0 : 1;
        Orvan::RoomMsg msg;
        // Read back at once after the call, while the sender may still be storing later messages.
        wrong += db.GetMsg(id, msg) && msg.read == 0 ? 0 : 1;
    }
    sender.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sqlInt("select count(*) from msg where read=0"), kMessages);
}

// While a writer is announced, read states wait for it and go into its
// transaction; one announced that never comes does not keep them from the store.
TEST_F(MsgDBReadStateTest, readStatesWaitForAnAnnouncedWriterAndAreStoredWithoutIt)
{
    // The writer stores the very message whose read state waits: the state
    // can only be found on it from within that writer's transaction.
    bool written = false;
    // Asked by SetMsgsRead whether a writer is still coming. The first call acts as that writer,
    // and the answer is then false. written is set before addMsg so that a nested or repeated call
    // cannot store the message twice.
    const auto writerComing = [&] {
        if (!written) {
            written = true;
            addMsg("next", "r@im", 10, 0, 1, "x", -2);
        }
        return !written;
    };
    // The message does not exist when the call begins, so true is possible only if the writer ran
    // before the state was given up.
    EXPECT_EQ(db.SetMsgsRead({"next"}, 0, writerComing), std::vector<bool>{true});
    EXPECT_EQ(sqlInt("select read from msg where id='next'"), 0);

    addMsg("alone", "r@im", 20, 0, 1, "x", -2);
    // This answer never changes, so the call has to stop waiting by itself.
    EXPECT_EQ(db.SetMsgsRead({"alone"}, 0, [] { return true; }), std::vector<bool>{true});
    EXPECT_EQ(sqlInt("select read from msg where id='alone'"), 0);
}

TEST_F(MsgDBReadStateTest, groupReceiptsOnlyRaiseMemberMarks)
{
    saveRoom("g@conf", 2);
    // 100 is this account's own number and is missing from the read states expected below.
    db.SetRoomMembers("g@conf", {{100, 0}, {7, 0}, {8, 0}});
    addMsg("o1", "g@conf", 10, 0);
    addMsg("o2", "g@conf", 20, 0);
    EXPECT_TRUE(db.SetRoomUserLatestRead("g@conf", {{"7@im.test", "o2"}, {"8@im.test", "o1"}}));
    // Neither entry may change anything: o1 would lower the mark of 7 from 20 to 10, and the other
    // message is unknown.
    EXPECT_FALSE(db.SetRoomUserLatestRead("g@conf", {{"7@im.test", "o1"}, {"8@im.test", "none"}}));
    EXPECT_EQ(sqlInt("select latest_read from room_user where uid=7"), 20);
    EXPECT_EQ(sqlInt("select latest_read from room_user where uid=8"), 10);

    Orvan::MsgReadStateMap states;
    // Lies below both marks but is stored without a version, so it is listed with no member
    // states.
    sqlExec("insert into msg(id,time,room_id,from_uid) values('o0',5,'g@conf',0);");
    db.GetMyMsgsReadState("g@conf", states);
    // Checked before the lookups, because operator[] on a map adds a missing key and would hide an
    // absent message.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_TRUE(states["o0"].empty());
    // A mark equal to the message's time counts as read: 8 stands at 10, which covers o1 but not
    // o2 at 20.
    EXPECT_EQ(states["o1"], (std::map<uint32_t, bool>{{7, true}, {8, true}}));
    EXPECT_EQ(states["o2"], (std::map<uint32_t, bool>{{7, true}, {8, false}}));

    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("g@conf", 1, 0, page);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].member_read, (std::map<uint32_t, bool>{{7, true}, {8, false}}));
}

TEST_F(MsgDBReadStateTest, groupReadStateLeavesOutOwnMessagesThatNeverWentOut)
{
    saveRoom("g@conf", 2);
    db.SetRoomMembers("g@conf", {{100, 0}, {7, 0}});
    addMsg("failed", "g@conf", 10, 0, 1, "", -1);
    addMsg("sending", "g@conf", 20, 0, 1, "", -2);
    addMsg("sent", "g@conf", 30, 0, 1, "", 0);
    // This puts the mark of 7 at 30, past all three messages, so time alone would show the failed
    // and sending ones as read.
    EXPECT_TRUE(db.SetRoomUserLatestRead("g@conf", {{"7@im.test", "sent"}}));
    Orvan::MsgReadStateMap states;
    db.GetMyMsgsReadState("g@conf", states);
    EXPECT_TRUE(states["failed"].empty());
    EXPECT_TRUE(states["sending"].empty());
    EXPECT_EQ(states["sent"], (std::map<uint32_t, bool>{{7, true}}));
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("g@conf", 3, 0, page);
    ASSERT_EQ(page.size(), 3u);
    // Newest first: sent, then sending, then failed.
    EXPECT_EQ(page[0].member_read, (std::map<uint32_t, bool>{{7, true}}));
    EXPECT_TRUE(page[1].member_read.empty());
    EXPECT_TRUE(page[2].member_read.empty());
}

TEST_F(MsgDBReadStateTest, ownLatestReadFollowsTheNewestOwnMessage)
{
    saveRoom("g@conf", 2);
    db.AddRoomUser("g@conf", 100);
    addMsg("o1", "g@conf", 40, 0);
    EXPECT_EQ(db.SetMyLatestRead("g@conf", 100), 1);
    EXPECT_EQ(sqlInt("select latest_read from room_user where uid=100"), 40);
    // The mark already stands at 40, so the second call changes no row.
    EXPECT_EQ(db.SetMyLatestRead("g@conf", 100), 0);
}

TEST_F(MsgDBReadStateTest, readReportsAreChosenOncePerNewMessage)
{
    saveRoom("g@conf", 2);
    db.SetRoomMembers("g@conf", {{7, 0}, {8, 0}});
    addMsg("a", "g@conf", 10, 7);
    addMsg("b", "g@conf", 20, 7);
    addMsg("c", "g@conf", 15, 8);
    // Sender 9 is not a member of the room, so this message brings no report although it is the
    // newest.
    addMsg("d", "g@conf", 30, 9);
    MsgDB::IdMap reports;
    db.UpdateLatestReadOthers("g@conf", reports);
    // One report for each member, naming that sender's newest message: b at 20 replaces a at 10.
    EXPECT_EQ(reports, (MsgDB::IdMap{{"7@im.test", "b"}, {"8@im.test", "c"}}));
    reports.clear();
    // The first call has raised the marks, so without new messages nothing is left to report.
    db.UpdateLatestReadOthers("g@conf", reports);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MsgDBReadStateTest, removingTheOnlyMessageKeepsLastTimeAndClearsReceivedMarks)
{
    saveRoom("r@im", 1);
    const Orvan::RoomMsg msg = addMsg("a", "r@im", 10, 7, 1, "", 1);
    db.SetRoomRecvedRead("r@im", "a");
    ASSERT_EQ(db.DeleteMsg("a"), 1);
    // The row is gone by now, so the statistics are updated from the copy kept when it was added.
    db.UpdateRoomStat(msg, true);
    EXPECT_EQ(
        sqlText(
            "select last_time||'|'||recv_last_time||'|'||recv_last_id||'|'||last_recved_read from roomstat "
            "where id='r@im'"),
        "10|0||0");
    EXPECT_EQ(db.GetRoomMsgLoadLimit("r@im"), 0);
}

TEST_F(MsgDBReadStateTest, removingTheNewestMessageFallsBackWithinTheRoom)
{
    saveRoom("r@im", 1);
    // Has the same time as a but lies in another room, so a search by time alone could fall back
    // to the wrong message.
    addMsg("other", "s@im", 10, 9);
    addMsg("a", "r@im", 10, 7);
    const Orvan::RoomMsg newest = addMsg("b", "r@im", 20, 7);
    db.DeleteMsg("b");
    db.UpdateRoomStat(newest, false);
    // With b gone, a at 10 becomes the last received message, both in the answer of db and in the
    // stored row.
    EXPECT_EQ(db.GetRoomRecvLastMsg("r@im"), std::make_pair(std::string("a"), int64_t(10)));
    EXPECT_EQ(sqlText("select last_time||'|'||recv_last_id from roomstat where id='r@im'"), "10|a");
}

} // namespace

} // namespace msg_db_read_state_test
