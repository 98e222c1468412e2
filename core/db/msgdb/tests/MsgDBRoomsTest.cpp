#include "MsgDBFixture.h"

#include "testing/LogReader.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>

namespace msg_db_rooms_test {

namespace {

class MsgDBRoomsTest : public MsgDBFixture {
protected:
    std::vector<std::string> listIds(const std::vector<Orvan::RoomInfo>& rooms)
    {
        std::vector<std::string> ids;
        for (const Orvan::RoomInfo& room : rooms)
            ids.push_back(room.id);
        return ids;
    }
};

TEST_F(MsgDBRoomsTest, newRoomStoresAlertOneAndNoPinWhateverTheRecordSays)
{
    Orvan::RoomInfo info;
    info.id = "g1@conf";
    info.type = 2;
    info.name = "Team";
    info.alert = 0;
    info.topmost = 7;
    info.create_time = 1234;
    db.SaveRoom(info);
    Orvan::RoomInfo stored;
    ASSERT_TRUE(db.GetRoomInfo("g1@conf", stored));
    EXPECT_EQ(stored.name, "Team");
    EXPECT_EQ(stored.type, 2);
    EXPECT_EQ(stored.alert, 1);
    EXPECT_EQ(stored.topmost, 0);
    EXPECT_EQ(stored.create_time, 1234);
    EXPECT_EQ(sqlInt("select sync_time from room where id='g1@conf'"), 0);
    EXPECT_EQ(sqlInt("select count(*) from roomstat where id='g1@conf'"), 1);
    EXPECT_EQ(db.IsRoomActive("g1@conf"), 0);
}

TEST_F(MsgDBRoomsTest, pendingAlertIsTakenOverOnceByTheNewRow)
{
    db.SetRoomAlert("5@im", 0);
    saveRoom("5@im", 1);
    EXPECT_EQ(db.GetRoomAlert("5@im"), 0);
    db.SetRoomAlert("5@im", 1);
    saveRoom("5@im", 1);
    EXPECT_EQ(db.GetRoomAlert("5@im"), 1);
    saveRoom("6@im", 1);
    EXPECT_EQ(db.GetRoomAlert("6@im"), 1);
}

TEST_F(MsgDBRoomsTest, savingStoredRoomUpdatesFieldsButKeepsTypeAndPin)
{
    saveRoom("g@conf", 2, "old");
    db.SetRoomTopmost("g@conf", true);
    Orvan::RoomInfo info;
    info.id = "g@conf";
    info.type = 1;
    info.name = "new";
    info.active = 0;
    info.subject = "s";
    db.SaveRoom(info);
    Orvan::RoomInfo stored;
    ASSERT_TRUE(db.GetRoomInfo("g@conf", stored));
    EXPECT_EQ(stored.type, 2);
    EXPECT_EQ(stored.name, "new");
    EXPECT_EQ(stored.subject, "s");
    EXPECT_EQ(stored.topmost, 1);
    EXPECT_EQ(db.IsRoomActive("g@conf"), 0);
    EXPECT_EQ(db.GetRoomType("g@conf"), 2);
}

TEST_F(MsgDBRoomsTest, pinningMovesAboveEveryOtherPinAndUnpinningClears)
{
    for (const char* id : {"a@im", "b@im", "c@im"}) {
        saveRoom(id, 1);
        db.SetRoomTopmost(id, true);
    }
    EXPECT_EQ(sqlInt("select topmost from room where id='a@im'"), 1);
    EXPECT_EQ(sqlInt("select topmost from room where id='c@im'"), 3);
    db.SetRoomTopmost("a@im", true);
    EXPECT_EQ(sqlInt("select topmost from room where id='a@im'"), 4);
    EXPECT_EQ(listIds(db.GetRoomList()), (std::vector<std::string>{"a@im", "c@im", "b@im"}));
    db.SetRoomTopmost("a@im", false);
    EXPECT_EQ(sqlInt("select topmost from room where id='a@im'"), 0);
    db.SetRoomTopmost("unknown@im", true);
    EXPECT_EQ(sqlInt("select count(*) from room where id='unknown@im'"), 0);
}

TEST_F(MsgDBRoomsTest, roomListOrdersByPinThenNewestAndSkipsMassAndStatlessRooms)
{
    saveRoom("old@im", 1);
    saveRoom("new@im", 1);
    saveRoom("mass", 5);
    addMsg("m1", "old@im", 100, 2);
    addMsg("m2", "new@im", 200, 3);
    sqlExec("insert into room(id,type) values('nostat@im',1);");
    EXPECT_EQ(listIds(db.GetRoomList()), (std::vector<std::string>{"new@im", "old@im"}));
    EXPECT_EQ(db.GetLatestContacts(), (std::vector<uint32_t>{0, 0}));
}

TEST_F(MsgDBRoomsTest, latestContactsAreSingleChatPeersNewestFirst)
{
    saveRoom("11@im", 1);
    saveRoom("12@im", 1);
    saveRoom("g@conf", 2);
    addMsg("a", "11@im", 300, 11);
    addMsg("b", "12@im", 100, 12);
    addMsg("c", "g@conf", 500, 12);
    EXPECT_EQ(db.GetLatestContacts(), (std::vector<uint32_t>{11, 12}));
}

struct NameKeyCase {
    const char* name;
    const char* key;
    std::vector<std::string> ids;
};

class MsgDBRoomsNameKeyTest : public MsgDBRoomsTest, public ::testing::WithParamInterface<NameKeyCase> {};

TEST_P(MsgDBRoomsNameKeyTest, groupRoomsByNameKey)
{
    saveRoom("g1@conf", 2, "Sales Team");
    saveRoom("g2@conf", 2, "Dev");
    saveRoom("1@im", 1, "Sales");
    addMsg("a", "g1@conf", 200, 3);
    addMsg("b", "g2@conf", 100, 3);
    EXPECT_EQ(listIds(db.GetGroupChatsByNameKey(GetParam().key)), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Keys, MsgDBRoomsNameKeyTest,
                         ::testing::Values(NameKeyCase{"empty", "", {"g1@conf", "g2@conf"}},
                                           NameKeyCase{"percent", "%", {"g1@conf", "g2@conf"}},
                                           NameKeyCase{"upperCase", "SALES", {"g1@conf"}},
                                           NameKeyCase{"none", "xyz", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBRoomsTest, groupRoomsOfAUser)
{
    saveRoom("g1@conf", 2);
    saveRoom("g2@conf", 2);
    saveRoom("7@im", 1);
    db.AddRoomUser("g1@conf", 7);
    db.AddRoomUser("g2@conf", 8);
    db.AddRoomUser("7@im", 7);
    EXPECT_EQ(listIds(db.GetUserInGrpRooms(7)), (std::vector<std::string>{"g1@conf"}));
}

TEST_F(MsgDBRoomsTest, membersAddRemoveAdmin)
{
    db.AddRoomUser("g@conf", 1);
    db.AddRoomUser("g@conf", 2);
    EXPECT_TRUE(db.IsUserInRoom("g@conf", 2));
    db.SetRoomUserAdmin("g@conf", 2, 1);
    EXPECT_EQ(sqlInt("select is_admin from room_user where room_id='g@conf' and uid=2"), 1);
    db.RemoveRoomUser("g@conf", 2);
    EXPECT_FALSE(db.IsUserInRoom("g@conf", 2));
    EXPECT_EQ(db.GetRoomUsers("g@conf"), (std::vector<uint32_t>{1}));
}

TEST_F(MsgDBRoomsTest, resettingMembersKeepsReadMarksAndDropsOmittedMembers)
{
    db.AddRoomUser("g@conf", 1);
    db.AddRoomUser("g@conf", 2);
    sqlExec("update room_user set latest_read=50, latest_read_others=40, is_admin=1 where uid=1;");
    db.ResetRoomUsers("g@conf", {1, 3});
    EXPECT_EQ(sqlInt("select count(*) from room_user where room_id='g@conf'"), 2);
    EXPECT_EQ(sqlInt("select latest_read from room_user where uid=1"), 50);
    EXPECT_EQ(sqlInt("select latest_read_others from room_user where uid=1"), 40);
    EXPECT_EQ(sqlInt("select is_admin from room_user where uid=1"), 0);
    EXPECT_FALSE(db.IsUserInRoom("g@conf", 2));
    db.SetRoomMembers("g@conf", {{1, 0}, {3, 1}});
    EXPECT_EQ(sqlInt("select latest_read from room_user where uid=1"), 50);
    EXPECT_EQ(sqlInt("select is_admin from room_user where uid=3"), 1);
}

TEST_F(MsgDBRoomsTest, activeAndNameChangeOnlyCachedRooms)
{
    saveRoom("1@im", 1);
    db.SetRoomActive("1@im", 0);
    EXPECT_EQ(db.IsRoomActive("1@im"), 0);
    EXPECT_EQ(sqlInt("select active from room where id='1@im'"), 0);
    EXPECT_TRUE(db.SetRoomName("1@im", "Bob"));
    sqlExec("insert into room(id,type,active) values('raw@im',1,1);");
    db.SetRoomActive("raw@im", 0);
    EXPECT_FALSE(db.SetRoomName("raw@im", "x"));
    EXPECT_EQ(sqlInt("select active from room where id='raw@im'"), 1);
    EXPECT_TRUE(db.IsRoomExist("raw@im"));
    EXPECT_FALSE(db.IsRoomExist("none@im"));
}

// Whether a room is stored and active, as a send asks before storing its message.
TEST_F(MsgDBRoomsTest, storedRoomActiveTellsStoredRoomsFromRoomsOnlyCounted)
{
    EXPECT_EQ(db.StoredRoomActive("none@im"), -1);
    db.SetRoomOfflineInfo("counted@im", 1, 3, 1);
    EXPECT_EQ(db.StoredRoomActive("counted@im"), -1);
    saveRoom("1@im", 1);
    EXPECT_EQ(db.StoredRoomActive("1@im"), 1);
    db.SetRoomActive("1@im", 0);
    EXPECT_EQ(db.StoredRoomActive("1@im"), 0);
    // Rows written by another hand are found too; a mass room is never cached.
    sqlExec("insert into room(id,type,active) values('counted@im',1,1),('m@im',5,1);");
    EXPECT_EQ(db.StoredRoomActive("counted@im"), 0);
    EXPECT_EQ(db.StoredRoomActive("m@im"), 0);
    // Known active, then changed: asked again each time.
    db.SetRoomActive("1@im", 1);
    EXPECT_EQ(db.StoredRoomActive("1@im"), 1);
    Orvan::RoomInfo inactive;
    inactive.id = "1@im";
    inactive.type = 1;
    inactive.active = 0;
    db.SaveRoom(inactive);
    EXPECT_EQ(db.StoredRoomActive("1@im"), 0);
    db.SetRoomActive("1@im", 1);
    EXPECT_EQ(db.StoredRoomActive("1@im"), 1);
    // A reopened file is asked again: here it lost a room stored before.
    db.CloseDB();
    sqlExec("delete from room where id='1@im';");
    ASSERT_TRUE(db.OpenDB());
    EXPECT_EQ(db.StoredRoomActive("1@im"), -1);
    db.CloseDB();
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(db.StoredRoomActive("counted@im"), 1);
    EXPECT_EQ(db.StoredRoomActive("1@im"), -1);
}

// A store whose lock the test sees taken, and whose writes wait long for the
// file's write lock.
class LockWatchedDB : public MsgDB {
public:
    void waitLongForWrites() { connection.busy_timeout(ovtest::scaled(20000)); }
    bool lockTaken()
    {
        if (!lock.try_lock_shared())
            return true;
        lock.unlock_shared();
        return false;
    }
};

// A send asks for its room before it queues its message: a room known stored
// and active is told while a write holds the store's lock, not after it.
TEST_F(MsgDBRoomsTest, storedActiveRoomIsToldWhileAWriteHoldsTheLock)
{
    db.CloseDB();
    LockWatchedDB store;
    store.SetTemplateDir(templateDir());
    store.SetOwnJid("100@im.test");
    ASSERT_TRUE(store.Open(path));
    store.waitLongForWrites();
    Orvan::RoomInfo info;
    info.id = "1@im";
    info.type = 1;
    info.active = 1;
    store.SaveRoom(info);
    ASSERT_EQ(store.StoredRoomActive("1@im"), 1);
    // Another connection holds the file's write lock: the next message waits
    // for it inside the store's lock.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    auto added = std::async(std::launch::async, [&] {
        Orvan::RoomMsg msg = makeMsg("own", "1@im", 10, 0, 1, "", -2);
        return store.AddMsg(msg);
    });
    ASSERT_TRUE(ovtest::eventually([&] { return store.lockTaken(); }));
    EXPECT_EQ(store.StoredRoomActive("1@im"), 1);
    // Told while the message still waits.
    EXPECT_EQ(added.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_TRUE(added.get());
    EXPECT_EQ(store.GetCountOfRoomMsgs("1@im"), 1);
}

TEST_F(MsgDBRoomsTest, offlineUnreadsCountDownAndWarnWhenExhausted)
{
    saveRoom("1@im", 1);
    db.SetRoomOfflineInfo("1@im", 1, 1, 2);
    EXPECT_EQ(db.GetRoomOfflineMsgCount("1@im"), 1);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), 2);
    db.DecreaseOfflineUnreads("1@im", false);
    EXPECT_EQ(db.GetRoomOfflineMsgCount("1@im"), 0);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), 1);
    db.DecreaseOfflineUnreads("1@im", false);
    EXPECT_EQ(db.GetRoomOfflineMsgCount("1@im"), 0);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), 0);
    EXPECT_TRUE(ovtest::logHasLine(logLines("OrvanCore"),
                                   {"room: 1@im, more than expected offline msgs. recved offline msgs: 2"}));
}

TEST_F(MsgDBRoomsTest, decreasingAnUncachedRoomAddsAnEntry)
{
    db.DecreaseOfflineUnreads("new@im", true);
    db.SetRoomOfflineMark("new@im", 77);
    EXPECT_EQ(db.GetRoomOfflineMark("new@im"), 77);
    db.SetRoomOfflineMark("other@im", 5);
    EXPECT_EQ(db.GetRoomOfflineMark("other@im"), 0);
}

TEST_F(MsgDBRoomsTest, unreadCountOfUncachedRoomIsZero)
{
    sqlExec("insert into msg(id,time,room_id,from_uid,read) values('x',1,'raw@im',5,0);");
    EXPECT_EQ(db.GetCountOfUnreadMsgs("raw@im"), 0);
}

TEST_F(MsgDBRoomsTest, loadLimitCountsStoredMessagesSinceOfflineInfo)
{
    saveRoom("1@im", 1);
    addMsg("a", "1@im", 10, 0);
    db.SetRoomOfflineInfo("1@im", 1, 0, 0);
    addMsg("b", "1@im", 20, 0);
    addMsg("c", "1@im", 30, 0);
    EXPECT_EQ(db.GetRoomMsgLoadLimit("1@im"), 2);
    db.ResetRoomDetailTries("1@im");
    EXPECT_EQ(db.GetRoomDetailTries("1@im"), 0);
}

TEST_F(MsgDBRoomsTest, msgVersionTellsStoredFromCarriedOverRows)
{
    addMsg("new", "1@im", 10, 0);
    sqlExec("insert into msg(id,time,room_id) values('old',5,'1@im');");
    EXPECT_TRUE(db.GetMsgVersion("new"));
    EXPECT_FALSE(db.GetMsgVersion("old"));
    EXPECT_FALSE(db.GetMsgVersion("none"));
}

TEST_F(MsgDBRoomsTest, openBuildsMissingStatisticsFromTheRoomsOwnMessages)
{
    // Another room's message of the same time comes first in the table.
    sqlExec("insert into room(id,type,sync_time) values('r@im',1,15);"
            "insert into msg(id,time,room_id,from_uid,read) values('other',20,'s@im',9,0),"
            "('r1',10,'r@im',4,1),('r2',20,'r@im',4,0),('r3',30,'r@im',0,0);");
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(sqlInt("select last_time from roomstat where id='r@im'"), 30);
    EXPECT_EQ(sqlInt("select recv_last_time from roomstat where id='r@im'"), 20);
    EXPECT_EQ(sqlText("select recv_last_id from roomstat where id='r@im'"), "r2");
    EXPECT_EQ(sqlInt("select last_recved_read from roomstat where id='r@im'"), 15);
    EXPECT_EQ(sqlInt("select unread_count from roomstat where id='r@im'"), 1);
    EXPECT_EQ(db.GetRoomRecvLastMsg("r@im"), std::make_pair(std::string("r2"), int64_t(20)));
    sqlExec("update roomstat set unread_count=9 where id='r@im';");
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 9);
}

TEST_F(MsgDBRoomsTest, openLeavesMassRoomsOutOfTheCache)
{
    sqlExec("insert into room(id,type) values('m1',5),('m2',5);");
    ASSERT_TRUE(db.Open(path));
    db.SetRoomActive("m1", 1);
    EXPECT_EQ(db.IsRoomActive("m1"), 0);
    EXPECT_EQ(sqlInt("select count(*) from roomstat"), 0);
}

} // namespace

} // namespace msg_db_rooms_test
