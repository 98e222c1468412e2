/*
 * Checks how messages are stored, paged, counted, recalled and deleted, together with the picture
 * files, cards and file records they refer to. Tests write through db and then read back either
 * through db or with plain SQL on a second connection, which shows what really reached the file.
 * Sender 0 stands for this account and other numbers for peers, and this decides what counts as
 * unread. Several tests start from the same filled room, whose times 10 to 50 make page edges and
 * shifts easy to work out by hand.
 */
#include "MsgDBFixture.h"

#include "common/util/OHelperFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace msg_db_messages_test {

namespace {

// Comparing id lists checks order as well as content, and a failed comparison prints readable ids.
std::vector<std::string> ids(const std::vector<Orvan::RoomMsg>& msgs)
{
    std::vector<std::string> out;
    for (const Orvan::RoomMsg& msg : msgs)
        out.push_back(msg.id);
    return out;
}

class MsgDBMessagesTest : public MsgDBFixture {
protected:
    // Five messages m1..m5 at 10..50 in room r, one in room s at 30.
    void fillRoom()
    {
        saveRoom("r@im", 1);
        // Odd messages come from peer 7 and even ones from this account, so m1, m3 and m5 are
        // received while m2 and m4 are own.
        for (int i = 1; i <= 5; ++i)
            addMsg("m" + std::to_string(i), "r@im", i * 10, i % 2 ? 7 : 0);
        addMsg("s1", "s@im", 30, 8);
    }
    // Makes a real file below the test folder and returns its full path, which the tests use as a
    // message's text. The folder may exist already; create_directories accepts that.
    std::string media(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(dir.file(folder));
        const std::string file = dir.file(folder + "/" + name);
        ovtest::writeFile(file, "bytes");
        return file;
    }
};

// Pages keep their statements prepared between calls, but no page keeps the
// file: another connection writes right after one and the next page sees it;
// a store opened again on another file pages through that file.
TEST_F(MsgDBMessagesTest, keptPageStatementsLeaveTheFileFreeAndFollowAReopen)
{
    fillRoom();
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("r@im", 2, 0, page);
    ASSERT_EQ(ids(page), (std::vector<std::string>{"m5", "m4"}));
    sqlExec("insert into msg(id,time,room_id,from_uid) values('m6',60,'r@im',7);");
    // Emptied before each call, so the comparison holds whether the call appends to the vector or
    // replaces it.
    page.clear();
    db.GetMsgsOlderThanTime("r@im", 2, 0, page);
    EXPECT_EQ(ids(page), (std::vector<std::string>{"m6", "m5"}));

    const std::string other = dir.file("other.db3");
    // Only the tables of the copy matter: its messages are deleted at once and o1 is put in their
    // place.
    std::filesystem::copy_file(path, other);
    sqlExecOn(other, "delete from msg; insert into msg(id,time,room_id,from_uid) values('o1',5,'r@im',7);");
    db.CloseDB();
    // An SQLite statement belongs to the connection it was prepared on, so the pages must be
    // prepared anew here. Getting o1 proves that the new file is read.
    ASSERT_TRUE(db.Open(other));
    page.clear();
    db.GetMsgsOlderThanTime("r@im", 2, 0, page);
    EXPECT_EQ(ids(page), std::vector<std::string>{"o1"});
}

// One page request: older picks the method, n is the page size, and time is the edge to page from,
// where 0 means no edge.
struct PageCase {
    const char* name;
    bool older;
    int n;
    int64_t time;
    std::vector<std::string> ids;
};

class MsgDBPageTest : public MsgDBMessagesTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MsgDBPageTest, pagesAreNewestFirst)
{
    fillRoom();
    const PageCase& c = GetParam();
    std::vector<Orvan::RoomMsg> page;
    if (c.older)
        db.GetMsgsOlderThanTime("r@im", c.n, c.time, page);
    else
        page = db.GetMsgsNewerThanTime("r@im", c.n, c.time);
    EXPECT_EQ(ids(page), c.ids);
}

// The edge itself is left out: older than 40 starts at m3. Newer pages take the messages nearest
// the edge but still list the newest first, so two newer than 20 are m3 and m4, returned as m4,
// m3. A page may be short, as with nine asked for below 25, and a size of 0 or -1 gives none.
INSTANTIATE_TEST_SUITE_P(Pages, MsgDBPageTest,
                         ::testing::Values(PageCase{"newestPage", true, 2, 0, {"m5", "m4"}},
                                           PageCase{"olderThanTime", true, 2, 40, {"m3", "m2"}},
                                           PageCase{"olderPastTheStart", true, 9, 25, {"m2", "m1"}},
                                           PageCase{"olderNothingAskedFor", true, 0, 0, {}},
                                           PageCase{"oldestPage", false, 2, 0, {"m2", "m1"}},
                                           PageCase{"newerThanTime", false, 2, 20, {"m4", "m3"}},
                                           PageCase{"newerNothingAskedFor", false, -1, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBMessagesTest, emptyRoomHasNoPages)
{
    fillRoom();
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("empty@im", 5, 0, page);
    EXPECT_TRUE(page.empty());
    EXPECT_TRUE(db.GetMsgsNewerThanTime("empty@im", 5, 0).empty());
}

TEST_F(MsgDBMessagesTest, storedRowRoundTripsWithVersion250AndItsOwnMentions)
{
    Orvan::RoomMsg a = makeMsg("a", "g@conf", 10, 3);
    a.at_uids = {5, 6};
    a.at_names = {"Ann", "Ben"};
    a.url = "http://u";
    a.to_uid = 9;
    db.AddMsg(a);
    // Stored right after a message with mentions, so b shows that no mentions are carried over
    // from one stored message to the next.
    addMsg("b", "g@conf", 20, 3);
    EXPECT_EQ(sqlInt("select version from msg where id='a'"), 250);
    EXPECT_EQ(sqlText("select at_list from msg where id='b'"), "null\n");
    // This row names neither a version nor mentions. It must still load, with no names and with
    // show_grp_read false, unlike the row stored with version 250. Its time of 5 puts it last on
    // the page.
    sqlExec("insert into msg(id,time,room_id,from_uid) values('c',5,'g@conf',4);");
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("g@conf", 10, 0, page);
    ASSERT_EQ(ids(page), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(page[0].at_uids.empty());
    EXPECT_EQ(page[1].at_uids, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(page[1].at_names, (std::vector<std::string>{"Ann", "Ben"}));
    EXPECT_EQ(page[1].url, "http://u");
    EXPECT_EQ(page[1].to_uid, 9u);
    EXPECT_TRUE(page[1].show_grp_read);
    EXPECT_FALSE(page[2].show_grp_read);
    EXPECT_TRUE(page[2].at_names.empty());
}

TEST_F(MsgDBMessagesTest, receivedMessageOlderThanTheReadMarkIsStoredRead)
{
    fillRoom();
    // Reading up to m5 puts the room's read mark at 50, so a message of 45 that arrives afterwards
    // lies below it.
    db.SetRoomRecvedRead("r@im", "m5");
    Orvan::RoomMsg late = makeMsg("late", "r@im", 45, 7);
    db.AddMsg(late);
    // AddMsg also changes the caller's object, so the sender of the call sees the same read state
    // as the database.
    EXPECT_EQ(late.read, 1);
    EXPECT_EQ(sqlInt("select read from msg where id='late'"), 1);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 0);
}

struct ShiftCase {
    const char* name;
    int64_t time;
    int n;
    bool forward;
    int64_t expected;
};

class MsgDBShiftTest : public MsgDBMessagesTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(MsgDBShiftTest, timeOfTheNthMessageFromAPosition)
{
    fillRoom();
    const ShiftCase& c = GetParam();
    EXPECT_EQ(db.GetMsgShiftTime("r@im", c.time, c.n, c.forward), c.expected);
}

// The message at the start, or the first one beyond it in the given direction, is step zero. From
// 20 one step forward is 30; from 25 step zero is m3 at 30, so two steps reach 50, not 40. A count
// of 0 gives 0, and so does running out: from 40 two steps would need a message after m5.
INSTANTIATE_TEST_SUITE_P(Shifts, MsgDBShiftTest,
                         ::testing::Values(ShiftCase{"zeroCount", 20, 0, true, 0},
                                           ShiftCase{"oneForward", 20, 1, true, 30},
                                           ShiftCase{"oneBackward", 20, 1, false, 10},
                                           ShiftCase{"twoForwardBetween", 25, 2, true, 50},
                                           ShiftCase{"tooFew", 40, 2, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBMessagesTest, countsAndTimeWindow)
{
    fillRoom();
    db.SetRoomOfflineInfo("r@im", 1, 4, 0);
    // Five stored messages plus the four offline ones just set.
    EXPECT_EQ(db.GetCountOfRoomMsgs("r@im"), 9);
    EXPECT_EQ(db.GetCountOfRoomMsgs("s@im"), 1);
    int64_t oldest = -1;
    int64_t newest = -1;
    db.GetRoomMsgNewestOldestTime("r@im", oldest, newest);
    EXPECT_EQ(oldest, 10);
    EXPECT_EQ(newest, 50);
    // The variables still hold 10 and 50 here, so the zeros show that an unknown room overwrites
    // them.
    db.GetRoomMsgNewestOldestTime("none@im", oldest, newest);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, 0);
    EXPECT_EQ(db.GetRoomMsgPeriodCount("r@im", 20, 40), 3);
    // Both ends belong to the window, and the result runs oldest first, the reverse of the pages.
    EXPECT_EQ(ids(db.GetMsgsTimePeriod("r@im", 20, 40)), (std::vector<std::string>{"m2", "m3", "m4"}));
    EXPECT_EQ(db.GetRoomLastMsgTime("r@im"), 50);
}

TEST_F(MsgDBMessagesTest, latestMessageIsLookedUpWithinTheRoom)
{
    saveRoom("a@im", 1);
    // Shares the time 100 with a1 but lies in another room, and a0 is stored last although it is
    // older. Neither time alone nor storing order would find the right message.
    addMsg("b1", "b@im", 100, 3);
    addMsg("a1", "a@im", 100, 2);
    addMsg("a0", "a@im", 50, 2);
    Orvan::RoomMsg latest;
    ASSERT_TRUE(db.GetLatestMsg("a@im", latest));
    EXPECT_EQ(latest.id, "a1");
    Orvan::RoomMsg uncached;
    // These rows bypass AddMsg, so the answer has to come from the table.
    sqlExec("insert into msg(id,time,room_id) values('x1',7,'x@im'),('x2',9,'x@im');");
    ASSERT_TRUE(db.GetLatestMsg("x@im", uncached));
    EXPECT_EQ(uncached.id, "x2");
    EXPECT_FALSE(db.GetLatestMsg("none@im", uncached));
}

TEST_F(MsgDBMessagesTest, singleMessageQueries)
{
    fillRoom();
    Orvan::RoomMsg msg;
    ASSERT_TRUE(db.GetMsg("m3", msg));
    EXPECT_EQ(msg.time, 30);
    EXPECT_EQ(msg.from_uid, 7u);
    std::string room;
    ASSERT_TRUE(db.GetRoomIdByMsgId("s1", room));
    EXPECT_EQ(room, "s@im");
    // The result is the number of rows changed, hence 0 for an unknown id.
    EXPECT_EQ(db.SetMsgUrl("m3", "http://x"), 1);
    EXPECT_EQ(db.SetMsgUrl("none", "http://x"), 0);
    EXPECT_FALSE(db.GetMsg("none", msg));
    EXPECT_TRUE(db.IsMsgExist("m1"));
    EXPECT_FALSE(db.IsMsgRecalled("m1"));
}

TEST_F(MsgDBMessagesTest, recallBlanksTheMessageAndLowersUnreadOnce)
{
    saveRoom("r@im", 1);
    addMsg("u1", "r@im", 10, 7);
    addMsg("u2", "r@im", 20, 7);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 2);
    EXPECT_EQ(db.RecallMsg("u1"), 1);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 1);
    EXPECT_EQ(sqlInt("select unread_count from roomstat where id='r@im'"), 1);
    // A repeated recall still reports its row, but the unread count must not drop a second time.
    EXPECT_EQ(db.RecallMsg("u1"), 1);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 1);
    // Type becomes -1, text and url become empty, read becomes 2, and the time stays so the
    // message keeps its place. In SQL a null part would make the whole joined text null, so text
    // and url must be empty strings.
    EXPECT_EQ(sqlText("select type||'|'||text||'|'||url||'|'||read||'|'||time from msg where id='u1'"),
              "-1|||2|10");
    EXPECT_TRUE(db.IsMsgRecalled("u1"));
    EXPECT_EQ(db.RecallMsg("none"), 0);
    EXPECT_EQ(db.SetMsgRead("u1", 1), 0);
}

TEST_F(MsgDBMessagesTest, recallOfAnOwnSentMessageKeepsTheUnreadCount)
{
    saveRoom("r@im", 1);
    addMsg("in", "r@im", 10, 7);
    // Has read 0 just like an unread received message; only its sender 0 shows that recalling it
    // must leave the count alone.
    addMsg("own", "r@im", 20, 0, 1, "", 0);
    EXPECT_EQ(db.RecallMsg("own"), 1);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("r@im"), 1);
    EXPECT_EQ(sqlInt("select unread_count from roomstat where id='r@im'"), 1);
}

TEST_F(MsgDBMessagesTest, sharedImageStaysUntilTheLastMessageGoes)
{
    const std::string image = media("Image", "pic.png");
    // For pictures, type 6, and sound, type 7, the text is the path of the file. Two messages
    // share this one, so the file may go only with the second.
    addMsg("i1", "r@im", 10, 7, 6, image);
    addMsg("i2", "r@im", 20, 7, 6, image);
    EXPECT_EQ(db.DeleteMsg("i1"), 1);
    EXPECT_TRUE(OHelper::IsFileExist(image));
    EXPECT_EQ(db.DeleteMsg("i2"), 1);
    EXPECT_FALSE(OHelper::IsFileExist(image));
    const std::string audio = media("Audio", "a.amr");
    addMsg("v1", "r@im", 30, 7, 7, audio);
    EXPECT_EQ(db.RecallMsg("v1"), 1);
    EXPECT_FALSE(OHelper::IsFileExist(audio));
}

// A folder outside the media folders, and whether the message spells the path by way of Image.
struct OutsideCase {
    const char* name;
    const char* folder;
    bool relative;
};

class MsgDBOutsideTest : public MsgDBMessagesTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(MsgDBOutsideTest, filesOutsideTheAccountsMediaFoldersAreNeverDeleted)
{
    const std::string file = media(GetParam().folder, "keep.png");
    std::string text = file;
    if (GetParam().relative)
        text = dir.file("Image/../" + std::string(GetParam().folder) + "/keep.png");
    // The relative spelling begins with the Image folder yet leads to Other, so comparing the
    // beginning of the path would not be enough. The message itself is still deleted; only the
    // file stays.
    addMsg("i", "r@im", 10, 7, 6, text);
    EXPECT_EQ(db.DeleteMsg("i"), 1);
    EXPECT_TRUE(OHelper::IsFileExist(file));
}

INSTANTIATE_TEST_SUITE_P(Outside, MsgDBOutsideTest,
                         ::testing::Values(OutsideCase{"accountFolder", ".", false},
                                           OutsideCase{"otherFolder", "Documents", false},
                                           OutsideCase{"dotDotOutOfImage", "Other", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBMessagesTest, sharedCardRowStaysUntilTheLastMessageGoes)
{
    Orvan::UserCard card;
    card.name = "Ann";
    const int id = db.AddUserCard(card);
    // Cards, type 3, and files, type 5, are kept in rows of their own, and the message's text is
    // the row's number.
    addMsg("c1", "r@im", 10, 7, 3, std::to_string(id));
    addMsg("c2", "r@im", 20, 7, 3, std::to_string(id));
    db.DeleteMsg("c1");
    EXPECT_TRUE(db.GetUserCard(id, card));
    db.DeleteMsg("c2");
    EXPECT_FALSE(db.GetUserCard(id, card));
    Orvan::FileInfo info;
    db.SaveFileInfo(info);
    addMsg("f1", "r@im", 30, 7, 5, std::to_string(info.id));
    db.RecallMsg("f1");
    EXPECT_FALSE(db.GetFileInfo(info.id, info));
}

TEST_F(MsgDBMessagesTest, deletingWithoutIdChangesNothing)
{
    fillRoom();
    EXPECT_EQ(db.DeleteMsg(""), 0);
    EXPECT_EQ(sqlInt("select count(*) from msg"), 6);
}

TEST_F(MsgDBMessagesTest, imageBrowsingMovesTheWindow)
{
    for (int i = 1; i <= 4; ++i)
        addMsg("p" + std::to_string(i), "r@im", i * 10, 7, 6, "/p" + std::to_string(i));
    // An ordinary message between two pictures, which browsing must skip.
    addMsg("t", "r@im", 25, 7);
    // The window's ends stand for the whole millisecond of 20.
    Orvan::MsgPlace lower{20, std::numeric_limits<int64_t>::min()};
    // Places order by time and then by row. With the largest row number the upper end lies after
    // p2, so the next picture is p3; with the smallest, p2 itself would come again.
    Orvan::MsgPlace upper{20, std::numeric_limits<int64_t>::max()};
    // Next goes on from the upper end, oldest first, and the window then spans just the pictures
    // returned.
    EXPECT_EQ(db.GetNextImages("r@im", lower, upper, 5), (std::vector<std::string>{"/p3", "/p4"}));
    EXPECT_EQ(lower.time, 30);
    EXPECT_EQ(upper.time, 40);
    // Nothing lies beyond 40, and an empty result must leave the window where it was, or the step
    // back below would start from the wrong place.
    EXPECT_TRUE(db.GetNextImages("r@im", lower, upper, 5).empty());
    EXPECT_EQ(lower.time, 30);
    EXPECT_EQ(upper.time, 40);
    // Going back starts at the lower end, now 30, and lists the nearest picture first.
    EXPECT_EQ(db.GetLastImages("r@im", lower, upper, 5), (std::vector<std::string>{"/p2", "/p1"}));
    EXPECT_EQ(lower.time, 10);
    EXPECT_EQ(upper.time, 20);
}

TEST_F(MsgDBMessagesTest, massMessageRoomsTogether)
{
    saveRoom("mass1", 5);
    saveRoom("mass2", 5);
    addMsg("a", "mass1", 10, 0);
    addMsg("b", "mass2", 20, 0, 6, "/img");
    // The newest message of all, but its room is not of type 5, so the results below must leave it
    // out.
    addMsg("c", "1@im", 30, 0);
    EXPECT_EQ(db.GetCountOfMultiSendMsgs(), 2);
    Orvan::RoomMsg last;
    ASSERT_TRUE(db.GetLastMultiSendMsg(last));
    EXPECT_EQ(last.id, "b");
    EXPECT_EQ(ids(db.GetMultiSendMsgsOlderThanTime(100, 5)), (std::vector<std::string>{"b", "a"}));
    Orvan::MsgPlace lower{0, 0};
    Orvan::MsgPlace upper{0, 0};
    EXPECT_EQ(db.GetNextImagesByRoomType(lower, upper, 3), (std::vector<std::string>{"/img"}));
    // Going back looks only below the lower end, so it is moved past both mass messages first.
    lower = {100, 0};
    EXPECT_EQ(db.GetLastImagesByRoomType(lower, upper, 3), (std::vector<std::string>{"/img"}));
}

} // namespace

} // namespace msg_db_messages_test
