/*
 * Checks the single steps of CStrategy2 on an account's message database: new room identifiers,
 * messages that follow their room, rebuilt card tables and copied icons. The fixture makes one
 * account, and addRoomsAndCards() fills it with rows for the cases that change. A test then runs
 * the strategy through the migtest helpers with fixed domains and reads the tables back. Progress
 * is kept in migration_info, so further tests remove a row, run twice or stop a run midway to
 * check that finished work is not repeated.
 */
#include "migrate/strategy/CStrategy2.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace c_strategy2_steps_test {

namespace {

using migtest::execSql;
using migtest::queryOne;
using migtest::queryRows;
using Rows = std::vector<std::string>;

// The order is bulletin, device, feedback. The last is a complete account address, since service
// rooms take it whole, while bulletin is only the part after the @.
const RoomDomains kDomains{"bulletin.test", "mydevice.test", "10000@feedback.test"};

// A file that starts like a PNG picture.
std::string picture(const std::string& text)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + text;
}

class CStrategy2StepsTest : public ::testing::Test {
protected:
    CStrategy2StepsTest() : m_account(m_home.makeAccount("13800000000")), m_msgDb(m_account + "/1002.db3") {}

    // Rooms of every kind that changes, with a message each, and cards with icons.
    void addRoomsAndCards()
    {
        // The identifiers cover the forms a bulletin room can have: '7' is an organisation with a
        // root group, '5+abc' carries its group after the plus, and '99' has no known
        // organisation. Together with the account's own room g100 and message m1 this makes six
        // rooms and six messages.
        execSql(
            m_msgDb,
            "INSERT INTO room VALUES ('7', 'Org bulletin', 3, 1, 1), ('5+abc', 'Sub bulletin', 3, 1, 0),"
            " ('99', 'Old bulletin', 3, 0, 0), ('dev', 'My devices', 4, 1, 0),"
            " ('cs', 'Service', 6, 1, 0);"
            "INSERT INTO msg VALUES ('m2', '7', 'b1', 2), ('m3', '5+abc', 'b2', 3), ('m4', 'dev', 'd', 4),"
            " ('m5', 'cs', 'c', 5), ('m6', '99', 'b3', 6);");
        // Both folders lie beside the accounts. Their names do not have the form of an account
        // folder, so the migration does not take them for one.
        const std::string photos = m_home.dataRoot() + "/photos";
        const std::string icons = m_home.dataRoot() + "/icons";
        ::mkdir(photos.c_str(), 0700);
        ::mkdir(icons.c_str(), 0700);
        ovtest::writeFile(photos + "/face.png", picture("friend photo"));
        ovtest::writeFile(photos + "/logo.png", picture("friend logo"));
        // This has the same file name as a friend's picture but other contents, so the test can
        // tell which copy ended up in the shared Image folder.
        ovtest::writeFile(icons + "/logo.png", picture("org logo"));
        // Card 3 has an empty icon path and card 5 names a file that does not exist; both must
        // survive the migration although there is nothing to copy.
        execSql(m_msgDb, "INSERT INTO friendcard VALUES (1, 1001, 'Zhang Wei', '" + photos +
                             "/face.png'), (2, 1002, 'Wang Lei', '" + photos +
                             "/logo.png'), (3, 1003, NULL, '');"
                             "INSERT INTO orgcard VALUES (4, 1004, 'Li Na', '13800000001', '010-1', 'Lead',"
                             " 'li@example.com', 'Sales', '" +
                             icons + "/logo.png'), (5, 1005, 'Chen Jie', NULL, NULL, NULL, NULL, NULL, '" +
                             icons + "/missing.png');");
    }

    // The order of these members matters: they are initialised as declared, and m_account is made
    // from m_home, m_msgDb from m_account.
    migtest::MigTestHome m_home;
    std::string m_account;
    std::string m_msgDb;
};

TEST_F(CStrategy2StepsTest, newRoomIdentifiersFollowTheRoomsKind)
{
    struct Case {
        int type;
        const char* oldId;
        const char* newId;
    };
    // For type 3 the part after a plus wins, then the root group of the organisation, then the old
    // identifier itself: "7+abc" gives abc, "7" gives 70 and "8", which is not in the map, stays
    // 8. Types 4 and 6 ignore the old identifier, and types 1 and 2 keep it.
    const Case cases[] = {
        {3, "7+abc", "abc@bulletin.test"},
        {3, "7", "70@bulletin.test"},
        {3, "8", "8@bulletin.test"},
        {3, "x1", "x1@bulletin.test"},
        {4, "anything", "mydevice.test"},
        {6, "x", "10000@feedback.test"},
        {2, "g1", "g1"},
        {1, "1001", "1001"},
    };
    const CStrategy2 strategy(kDomains);
    // Organisation 7 has root group 70.
    const std::map<int, int> rootGroups{{7, 70}};
    for (const Case& c : cases)
        EXPECT_EQ(c.newId, strategy.MakeNewRoomId(rootGroups, c.type, c.oldId)) << c.type << " " << c.oldId;
}

TEST_F(CStrategy2StepsTest, roomsGetNewIdentifiersAndTheirMessagesFollow)
{
    addRoomsAndCards();
    const std::string printed = migtest::runStrategyTwo(kDomains);
    // The version is written after the steps, so without it the checks below would describe a
    // half-migrated database.
    ASSERT_EQ("2", queryOne(m_msgDb, "select version from DataFormat;")) << printed;

    EXPECT_EQ((Rows{"10000@feedback.test|Service|6|1|0", "70@bulletin.test|Org bulletin|3|1|1",
                    "99@bulletin.test|Old bulletin|3|0|0", "abc@bulletin.test|Sub bulletin|3|1|0",
                    "g100|Team|2|1|0", "mydevice.test|My devices|4|1|0"}),
              queryRows(m_msgDb, "select id, name, type, active, topmost from room order by id;"));
    // Summing a comparison counts the rows where it holds: six rooms, six with alert set, and none
    // with text in the four string columns.
    EXPECT_EQ("6|6|0|0|0|0|0",
              queryOne(m_msgDb, "select count(*), sum(alert = 1), sum(create_time), "
                                "sum(subject != ''), sum(description != ''), sum(mode != ''), "
                                "sum(level != '') from room;"));
    EXPECT_EQ((Rows{"m1|g100", "m2|70@bulletin.test", "m3|abc@bulletin.test", "m4|mydevice.test",
                    "m5|10000@feedback.test", "m6|99@bulletin.test"}),
              queryRows(m_msgDb, "select id, room_id from msg order by id;"));
    // Five of the six rooms change their identifier. A sum equal to the count means that none of
    // the five rows is still open.
    EXPECT_EQ("5|5", queryOne(m_msgDb, "select count(*), sum(result) from strategy_two;"));
    // Two empty fields joined by the separator: the added columns exist and hold no text for an
    // old message.
    EXPECT_EQ("|", queryOne(m_msgDb, "select at_list, url from msg where id = 'm1';"));
    EXPECT_EQ(Rows{}, queryRows(m_msgDb, "select name from sqlite_master where name = 'room_2';"));
}

TEST_F(CStrategy2StepsTest, cardTablesAreRebuiltAndTheirIconsCopied)
{
    addRoomsAndCards();
    migtest::runStrategyTwo(kDomains);

    // Selecting * also pins the number and order of the new columns. The icon path is not among
    // them; it is found in MoveCardIcon instead.
    EXPECT_EQ((Rows{"4|1004|Li Na|13800000001|0|||010-1|Lead|li@example.com|0||Sales|",
                    "5|1005|Chen Jie||0||||||0|||"}),
              queryRows(m_msgDb, "select * from orgcard order by id;"));
    // The NULL name of card 3 reads as an empty field.
    EXPECT_EQ((Rows{"1|1001|Zhang Wei||0||", "2|1002|Wang Lei||0||", "3|1003|||0||"}),
              queryRows(m_msgDb, "select * from usercard order by id;"));
    EXPECT_EQ(Rows{}, queryRows(m_msgDb,
                                "select name from sqlite_master where name in ('friendcard', 'orgcard_2');"));
    // Friend photos are listed before organisation icons, so the organisation's
    // logo.png is the one that stays.
    const std::string root = m_home.dataRoot();
    // Type 3 marks a friend's icon and type 4 an organisation's. Empty and missing paths are
    // listed too, so there is one row for each of the five cards.
    EXPECT_EQ((Rows{"3|" + root + "/photos/face.png", "3|" + root + "/photos/logo.png", "3|",
                    "4|" + root + "/icons/logo.png", "4|" + root + "/icons/missing.png"}),
              queryRows(m_msgDb, "select type, path from MoveCardIcon order by rowid;"));
    // Five rows yield two files: one path is empty, one file is missing, and the two logo.png
    // share a name.
    EXPECT_EQ((Rows{"face.png", "logo.png"}), ovtest::listFolder(m_account + "/Image"));
    EXPECT_EQ(picture("org logo"), ovtest::readFile(m_account + "/Image/logo.png"));
}

TEST_F(CStrategy2StepsTest, twoRoomsThatMeetOnOneIdentifierMergeWithAllTheirMessages)
{
    execSql(
        m_msgDb,
        "INSERT INTO room VALUES ('dev1', 'Phone', 4, 1, 0), ('dev2', 'Tablet', 4, 1, 0);"
        "INSERT INTO msg VALUES ('d1', 'dev1', 'from the phone', 2), ('d2', 'dev2', 'from the tablet', 3);");
    const std::string printed = migtest::runStrategyTwo(kDomains);
    EXPECT_EQ("2", queryOne(m_msgDb, "select version from DataFormat;")) << printed;
    // Both rooms become mydevice.test. One row can remain, and it is the first room's, so the name
    // is Phone.
    EXPECT_EQ((Rows{"g100|Team", "mydevice.test|Phone"}),
              queryRows(m_msgDb, "select id, name from room order by id;"));
    EXPECT_EQ((Rows{"d1|mydevice.test", "d2|mydevice.test"}),
              queryRows(m_msgDb, "select id, room_id from msg where id like 'd%' order by id;"));
    EXPECT_EQ(std::string::npos, printed.find("fail")) << printed;
}

TEST_F(CStrategy2StepsTest, missingOldCardTablesCountAsEmpty)
{
    for (const char* table : {"friendcard", "orgcard"}) {
        SCOPED_TRACE(table);
        migtest::MigTestHome home;
        const std::string account = home.makeAccount("13800000000");
        execSql(account + "/1002.db3", std::string("DROP TABLE ") + table + ";");

        const std::string printed = migtest::runStrategyTwo(kDomains);

        EXPECT_EQ("2", queryOne(account + "/1002.db3", "select version from DataFormat;")) << printed;
        // Both new tables must exist even when the old one they are filled from does not; a
        // missing table would fail this query.
        EXPECT_EQ("0|0", queryOne(account + "/1002.db3",
                                  "select (select count(*) from orgcard), (select count(*) from usercard);"));
        EXPECT_EQ(Rows{},
                  queryRows(account + "/1002.db3",
                            "select name from sqlite_master where name in ('friendcard', 'orgcard_2');"));
    }
}

TEST_F(CStrategy2StepsTest, aMissingLedgerRowFailsItsStep)
{
    // Creates the ledger by itself, so that a row can be taken out before the real run. The run
    // must not put the missing row back.
    ASSERT_TRUE(CStrategy2(kDomains).InitMigrationTwo(m_account));
    execSql(m_msgDb, "DELETE FROM migration_info WHERE opr_table_name = 'room_rename';");
    const std::string printed = migtest::runStrategyTwo(kDomains);
    // The lookup failure and the step failure are printed without a break between them, so the
    // text has to match as one piece, spelling included.
    EXPECT_NE(std::string::npos,
              printed.find("RoomRename GetMigrationItem faile!CStrategy2-update-Room-fail " + m_account))
        << printed;
}

TEST_F(CStrategy2StepsTest, aRerunOnAFinishedAccountSkipsEveryStep)
{
    addRoomsAndCards();
    migtest::runStrategyTwo(kDomains);
    // A run stopped before the versions were written comes back to the account.
    execSql(m_msgDb, "UPDATE DataFormat SET version = 1;");
    // A new member shows whether the clearing of orgmember runs again, since the first run has
    // already emptied the table.
    execSql(m_account + "/1001.db3", "INSERT INTO orgmember VALUES (7, 1003, 'Liu Yang');");
    ovtest::writeFile(m_account + "/databasebackup/1001_0.db3", "strategy 1's copy");
    // By now 1002.db3 is migrated. A second backup would replace the old data with the new, so the
    // first one has to stay byte for byte.
    const std::string firstBackup = ovtest::readFile(m_account + "/databasebackup/1002_1.db3");
    // A type 4 room would be renamed to mydevice.test if the room steps ran again. The columns are
    // named because the rebuilt table has more than the three filled here.
    execSql(m_msgDb, "INSERT INTO room(id, name, type) VALUES ('late', 'After', 4);");

    const std::string printed = migtest::runStrategyTwo(kDomains);

    // The space matters: skipped steps print "suc!" after their label, and "suc !" must not appear
    // anywhere in this run.
    for (const char* label :
         {"SaveRoomNeedChanged ", "MoveIconFile ", "Orgcard ", "Usercard ", "Room ", "Msg "})
        EXPECT_NE(std::string::npos, printed.find(std::string(label) + "suc!")) << label << printed;
    EXPECT_EQ(std::string::npos, printed.find("suc !")) << printed;
    EXPECT_NE(std::string::npos, printed.find("ClearOrgMember-suc!"));
    // Clearing the members is not skipped on a rerun; the row added above is gone.
    EXPECT_EQ("0", queryOne(m_account + "/1001.db3", "select count(*) from orgmember;"));
    EXPECT_EQ(firstBackup, ovtest::readFile(m_account + "/databasebackup/1002_1.db3"));
    // The copy left by strategy 1 is removed on a rerun too.
    EXPECT_EQ((Rows{"1001_1.db3", "1002_1.db3"}), ovtest::listFolder(m_account + "/databasebackup"));
    EXPECT_EQ("late", queryOne(m_msgDb, "select id from room where id = 'late';"));
    EXPECT_EQ("2", queryOne(m_msgDb, "select version from DataFormat;"));
}

// Takes the name of the point to stop at as its parameter and reuses the rooms and cards of the
// fixture above.
class CStrategy2StopTest : public CStrategy2StepsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CStrategy2StopTest, aRunStoppedBetweenWorkAndKeyResumesWithoutRepeatingIt)
{
    addRoomsAndCards();
    // The first run is cut off at the named key; the second is an ordinary run and has to finish
    // from whatever state it finds.
    migtest::runStrategyTwoStoppingAt(GetParam(), kDomains);
    const std::string printed = migtest::runStrategyTwo(kDomains);

    EXPECT_EQ("2", queryOne(m_msgDb, "select version from DataFormat;")) << printed;
    // Two organisation cards, three friend cards and five icon rows, as in the input. Work done
    // twice would show as more, for example 4 instead of 2.
    EXPECT_EQ("2|3|5",
              queryOne(m_msgDb, "select (select count(*) from orgcard), (select count(*) from usercard),"
                                " (select count(*) from MoveCardIcon);"));
    EXPECT_EQ("5|5", queryOne(m_msgDb, "select count(*), sum(result) from strategy_two;"));
    // No message may still point to an old identifier, wherever the first run ended.
    EXPECT_EQ("0", queryOne(m_msgDb,
                            "select count(*) from msg where room_id in ('7', '5+abc', '99', 'dev', 'cs');"));
    // All 21 steps are recorded once, and none is left open.
    EXPECT_EQ("21|21", queryOne(m_msgDb, "select count(*), sum(result) from migration_info;"));
}

INSTANTIATE_TEST_SUITE_P(Keys, CStrategy2StopTest,
                         ::testing::Values("strategy_init", "movecardicon_init", "movecardicon_done",
                                           "orgcard_rename", "orgcard_trans", "usercard_trans",
                                           "friendcard_del", "room_rename", "room_trans", "msg_add_column",
                                           "msg_update_room", "msg_update"));

} // namespace

} // namespace c_strategy2_steps_test
