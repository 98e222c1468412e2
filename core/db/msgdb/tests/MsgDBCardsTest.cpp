/*
 * Checks how the message database stores user cards, org cards and file records, and how a
 * message's text leads to a file record. The tests write through db and read back through db or
 * with raw SQL on the database file, which shows stored values apart from the reading code.
 * Records from fileInfo carry no id of their own; the tests change the fields they are about.
 */
#include "MsgDBFixture.h"

#include <gtest/gtest.h>

namespace msg_db_cards_test {

namespace {

class MsgDBCardsTest : public MsgDBFixture {
protected:
    // file_size and server_expires are above the 32-bit range, so a narrowed value would show on
    // reading. folder_path is filled to show that it does not come back, and error_type 3 is what
    // the reopening test expects on rows left alone.
    static Orvan::FileInfo fileInfo(const std::string& transId)
    {
        Orvan::FileInfo info;
        info.offline = 1;
        info.file_name = "a.txt";
        info.file_md5 = "ABC";
        info.trans_id = transId;
        info.server_expires = 1700000000000;
        info.url = "http://f";
        info.file_path = "/tmp/a.txt";
        info.folder_path = "not stored";
        info.file_size = 5000000000;
        info.finished = 1;
        info.error_type = 3;
        return info;
    }
};

// The next id is one above the highest left in the table: deleting 2 leaves 1, so the following
// card gets 2 again. An id can thus come to name a different card.
TEST_F(MsgDBCardsTest, userCardIdsCountUpAndReuseTheHighestAfterDeletion)
{
    Orvan::UserCard card;
    card.uid = 42;
    card.name = "Ann";
    card.mobile = "123";
    card.sex = 2;
    card.signature = "hi";
    card.photourl = "http://p";
    EXPECT_EQ(db.AddUserCard(card), 1);
    EXPECT_EQ(db.AddUserCard(card), 2);
    Orvan::UserCard read;
    ASSERT_TRUE(db.GetUserCard(2, read));
    EXPECT_EQ(read.uid, 42u);
    EXPECT_EQ(read.name, "Ann");
    EXPECT_EQ(read.mobile, "123");
    EXPECT_EQ(read.sex, 2);
    EXPECT_EQ(read.signature, "hi");
    EXPECT_EQ(read.photourl, "http://p");
    sqlExec("delete from usercard where id=2;");
    EXPECT_EQ(db.AddUserCard(card), 2);
    EXPECT_FALSE(db.GetUserCard(9, read));
}

TEST_F(MsgDBCardsTest, nonPositiveIdsAreIgnoredByTheNextIdRule)
{
    sqlExec("insert into orgcard(id) values(0),(-5);");
    EXPECT_EQ(db.AddOrgCard(Orvan::OrgCard()), 1);
}

TEST_F(MsgDBCardsTest, orgCardRoundTripsWithCustomFields)
{
    Orvan::OrgCard card;
    card.uid = 9;
    card.name = "Ben";
    card.mobile = "555";
    card.email = "b@x";
    card.telephone = "777";
    card.position = "Boss";
    card.member_state = 1;
    card.org_name = "Org";
    card.org_info = "Info";
    card.custom_data = {{"Room", "12"}, {"Floor", "3"}};
    const int id = db.AddOrgCard(card);
    Orvan::OrgCard read;
    ASSERT_TRUE(db.GetOrgCard(id, read));
    EXPECT_EQ(read.name, "Ben");
    EXPECT_EQ(read.email, "b@x");
    EXPECT_EQ(read.telephone, "777");
    EXPECT_EQ(read.position, "Boss");
    EXPECT_EQ(read.member_state, 1);
    EXPECT_EQ(read.org_name, "Org");
    EXPECT_EQ(read.org_info, "Info");
    EXPECT_EQ(read.custom_data, card.custom_data);
    // A card without custom fields is stored as an object with an empty list, not as empty text,
    // and reads back as no fields.
    const int empty = db.AddOrgCard(Orvan::OrgCard());
    EXPECT_EQ(sqlText("select custom_data from orgcard where id=" + std::to_string(empty)),
              "{\"CustomList\":[]}");
    ASSERT_TRUE(db.GetOrgCard(empty, read));
    EXPECT_TRUE(read.custom_data.empty());
}

TEST_F(MsgDBCardsTest, fileRecordIsInsertedThenUpdatedInPlace)
{
    Orvan::FileInfo info = fileInfo("t1");
    EXPECT_EQ(db.SaveFileInfo(info), 1);
    EXPECT_EQ(info.id, 1);
    // The first save wrote the new id into info, which makes the second save an update of row 1.
    info.finished = 2;
    EXPECT_EQ(db.SaveFileInfo(info), 1);
    EXPECT_EQ(sqlInt("select count(*) from file"), 1);
    Orvan::FileInfo read;
    ASSERT_TRUE(db.GetFileInfo(1, read));
    EXPECT_EQ(read.id, 1);
    EXPECT_EQ(read.finished, 2);
    EXPECT_EQ(read.file_size, 5000000000);
    EXPECT_EQ(read.server_expires, 1700000000000);
    EXPECT_EQ(read.file_md5, "ABC");
    EXPECT_TRUE(read.folder_path.empty());
    Orvan::FileInfo byTrans;
    ASSERT_TRUE(db.GetFileInfoByTransId("t1", byTrans));
    EXPECT_EQ(byTrans.id, 1);
    EXPECT_EQ(byTrans.file_path, "/tmp/a.txt");
    // An id that matches no row gives 0 and adds nothing: the save does not fall back to an
    // insert.
    Orvan::FileInfo ghost = fileInfo("t2");
    ghost.id = 40;
    EXPECT_EQ(db.SaveFileInfo(ghost), 0);
    EXPECT_EQ(sqlInt("select count(*) from file"), 1);
}

// A direct transfer left under way by a program that ended (or was killed)
// is failed at the next open; offline files and ended transfers stay.
TEST_F(MsgDBCardsTest, directTransfersLeftUnderWayFailAtTheNextOpen)
{
    // The last two fields are what the row must hold after reopening. Direct states 10 and 11
    // become 12, and 21 becomes 22, with error -103; the other rows keep their state and the 3
    // from fileInfo, the last two because offline is 1.
    struct Case {
        int offline;
        int finished;
        int after;
        int error;
    };
    const Case cases[] = {
        {0, 10, 12, -103}, {0, 11, 12, -103}, {0, 21, 22, -103}, {0, 0, 0, 3},
        {0, 1, 1, 3},      {0, 12, 12, 3},    {1, 11, 11, 3},    {1, 21, 21, 3},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        Orvan::FileInfo info = fileInfo("d" + std::to_string(ids.size()));
        info.offline = c.offline;
        info.finished = c.finished;
        db.SaveFileInfo(info);
        ids.push_back(info.id);
    }
    db.CloseDB();
    ASSERT_TRUE(db.Open(path));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        Orvan::FileInfo read;
        ASSERT_TRUE(db.GetFileInfo(ids[i], read));
        EXPECT_EQ(read.finished, cases[i].after);
        EXPECT_EQ(read.error_type, cases[i].error);
    }
}

TEST_F(MsgDBCardsTest, attachmentIsStoredOncePerTransfer)
{
    Orvan::FileInfo first = fileInfo("w1");
    EXPECT_EQ(db.AddFileInfoIfNew(first), 1);
    Orvan::FileInfo again = fileInfo("w1");
    EXPECT_EQ(db.AddFileInfoIfNew(again), 0);
    EXPECT_EQ(again.id, 0);
    // An empty transfer id does not count as a repeat: both such records are stored, which with w1
    // makes 3 rows.
    Orvan::FileInfo anonymous = fileInfo("");
    EXPECT_EQ(db.AddFileInfoIfNew(anonymous), 1);
    anonymous = fileInfo("");
    EXPECT_EQ(db.AddFileInfoIfNew(anonymous), 1);
    EXPECT_EQ(sqlInt("select count(*) from file"), 3);
}

// The expected id is the number that begins the text, after a leading blank if there is one, and 0
// without a number: "3abc" gives 3, "abc" gives 0.
struct FileIdCase {
    const char* name;
    const char* text;
    int id;
};

class MsgDBFileIdTest : public MsgDBCardsTest, public ::testing::WithParamInterface<FileIdCase> {};

TEST_P(MsgDBFileIdTest, messageTextReadAsFileId)
{
    addMsg("m", "r@im", 10, 7, 5, GetParam().text);
    EXPECT_EQ(db.GetMsgFileId("m"), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Texts, MsgDBFileIdTest,
                         ::testing::Values(FileIdCase{"number", "12", 12},
                                           FileIdCase{"leadingBlank", " 7", 7},
                                           FileIdCase{"numberThenText", "3abc", 3},
                                           FileIdCase{"text", "abc", 0}, FileIdCase{"empty", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBCardsTest, fileRecordOfAMessage)
{
    Orvan::FileInfo info = fileInfo("t");
    db.SaveFileInfo(info);
    addMsg("m", "r@im", 10, 7, 5, std::to_string(info.id));
    // This message's id equals the trans_id of the stored record, so a lookup that confused the
    // two would overwrite file_name. Its text holds no number, and the output must stay as it was.
    addMsg("t", "r@im", 20, 7, 1, "hello");
    Orvan::FileInfo read;
    db.GetFileInfoByMsgId("m", read);
    EXPECT_EQ(read.trans_id, "t");
    Orvan::FileInfo untouched;
    untouched.file_name = "keep";
    db.GetFileInfoByMsgId("t", untouched);
    EXPECT_EQ(untouched.file_name, "keep");
    EXPECT_EQ(db.GetMsgFileId("none"), 0);
}

} // namespace

} // namespace msg_db_cards_test
