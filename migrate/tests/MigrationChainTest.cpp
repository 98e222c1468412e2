/*
 * Runs the migration chain on throw-away account folders and checks what it prints, the code it
 * returns, the format stamps, the backup copies and the accounts left behind. A test builds a
 * MigTestHome, makes accounts at chosen formats, stamps the root database 1000.db3 and only then
 * calls runChain, which returns the captured output for further checks. The user database 1001.db3
 * and the message database 1002.db3 of an account carry stamps of their own. The list of accounts
 * left behind outlives a run, so tests that cause entries take them before they judge a later run.
 */
#include "migrate/strategy/MigrationChain.h"
#include "common/util/CSMd5.h"
#include "common/util/FileLock.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigProgress.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace migration_chain_test {

namespace {

using migtest::columns;
using migtest::queryOne;
using migtest::queryRows;
using Rows = std::vector<std::string>;

// The chain as the migration thread runs it; what it printed.
std::string runChain(int localVersion, int expectedCode)
{
    // The capture has to exist before the chain starts, or the opening text would be missed. A
    // wrong code is only an EXPECT failure, so the caller still gets the output to examine.
    ovtest::StdoutCapture out;
    EXPECT_EQ(expectedCode, MigrationChain::Run(localVersion, 6, "Orvan"));
    return out.take();
}

// The strategies' texts in the order printed.
Rows strategyTexts(const std::string& printed)
{
    // The lookahead demands the exclamation marks but keeps them out of the match, so "CStrategy1
    // start!!!" yields "CStrategy1 start".
    static const std::regex text("CStrategy[0-9] (start|end)(?=!!!)");
    Rows texts;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), text); it != std::sregex_iterator();
         ++it)
        texts.push_back(it->str());
    return texts;
}

// Takes two accounts through all six strategies and then checks the schema, the stamps and the
// backup copies of each.
TEST(MigrationChainTest, fromFormatZeroEveryAccountReachesTheCurrentFormat)
{
    migtest::MigTestHome home;
    const std::string first = home.makeAccount("13800000000", 0);
    const std::string second = home.makeAccount("13900000000", 0);
    home.setRootVersion(0);

    const std::string printed = runChain(0, 1);

    // Position 0 means that the output begins with this text; the rfind check below does the same
    // for its end.
    EXPECT_EQ(0u, printed.find("DB update begin.CStrategy1 start!!!"));
    EXPECT_EQ(printed.size() - std::strlen("CStrategy6 end!!!DB update end."),
              printed.rfind("CStrategy6 end!!!DB update end."));
    EXPECT_EQ(std::string::npos, printed.find("UNKNOWN")) << printed;
    for (const std::string& account : {first, second}) {
        SCOPED_TRACE(account);
        const std::string userDb = account + "/1001.db3";
        const std::string msgDb = account + "/1002.db3";
        EXPECT_EQ("id,org_id,name,parent_id,topmost", queryOne(userDb, "select group_concat(name) from "
                                                                       "pragma_table_info('orggroup');"));
        EXPECT_EQ("limit_view_member", columns(userDb, "organization").back());
        EXPECT_EQ("location", columns(userDb, "group_member").back());
        EXPECT_EQ((Rows{"room_id", "uid", "name", "latest_read", "latest_read_others"}),
                  columns(msgDb, "room_user"));
        // SQLite reports a column default as the text of its expression, so the number is compared
        // as a string.
        EXPECT_EQ("249",
                  queryOne(msgDb, "select dflt_value from pragma_table_info('msg') where name = 'version';"));
        EXPECT_EQ("error_type", columns(msgDb, "file").back());
        // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no SQL text, so the
        // condition leaves just those created by a statement.
        EXPECT_EQ((Rows{"idx_id", "idx_r_t", "idx_r_tp", "idx_r_u", "idx_t"}),
                  queryRows(msgDb, "select name from sqlite_master where type = 'index' and sql is not null "
                                   "order by name;"));
        EXPECT_EQ("6", migtest::dataFormat(userDb));
        EXPECT_EQ("6", migtest::dataFormat(msgDb));
        // The user database is copied at formats 1 and 2 only, although its stamp goes on to 6;
        // the message database is copied at each format from 1 to 5. Format 0 leaves no copy of
        // either.
        EXPECT_EQ((Rows{"1001_1.db3", "1001_2.db3", "1002_1.db3", "1002_2.db3", "1002_3.db3", "1002_4.db3",
                        "1002_5.db3"}),
                  ovtest::listFolder(account + "/databasebackup"));
        // Each copy holds the format its name gives.
        EXPECT_EQ("3", migtest::dataFormat(account + "/databasebackup/1002_3.db3"));
        EXPECT_EQ("2", migtest::dataFormat(account + "/databasebackup/1001_2.db3"));
    }
    EXPECT_EQ("6", migtest::dataFormat(home.dataRoot() + "/1000.db3"));

    // A second run finds nothing to do and keeps the first copies.
    home.setRootVersion(2);
    const std::string again = runChain(2, 1);
    EXPECT_EQ(std::string::npos, again.find("UNKNOWN")) << again;
    // A copy taken anew from the finished database would hold 6 here instead of 2.
    EXPECT_EQ("2", migtest::dataFormat(first + "/databasebackup/1002_2.db3"));
}

// A local version of n runs strategies n + 1 to 6: 5 gives only the sixth, 3 gives the fourth to
// the sixth. With 6, a higher value or a negative one no strategy runs, yet the begin and end
// texts are printed and the code is still 1.
TEST(MigrationChainTest, theChainStartsAfterTheLocalVersion)
{
    struct Case {
        int localVersion;
        Rows texts;
    };
    const Case cases[] = {
        {5, {"CStrategy6 start", "CStrategy6 end"}},
        {3,
         {"CStrategy4 start", "CStrategy4 end", "CStrategy5 start", "CStrategy5 end", "CStrategy6 start",
          "CStrategy6 end"}},
        {6, {}},
        {7, {}},
        {-2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localVersion);
        migtest::MigTestHome home;
        // An account can only be made at formats 0 to 6, so the cases 7 and -2 use one at 6.
        home.makeAccount("13800000000", c.localVersion >= 0 && c.localVersion <= 6 ? c.localVersion : 6);
        const std::string printed = runChain(c.localVersion, 1);
        EXPECT_EQ(c.texts, strategyTexts(printed));
        EXPECT_EQ(0u, printed.find("DB update begin."));
        EXPECT_EQ(printed.size() - std::strlen("DB update end."), printed.rfind("DB update end."));
        if (c.texts.empty()) {
            EXPECT_EQ("DB update begin.DB update end.", printed);
        }
    }
}

// Fault hook that throws when the chain reaches the message database's key and lets other keys
// pass.
void throwAtMessageStamp(const char* key)
{
    if (std::strcmp(key, "1002.db3") == 0)
        throw std::runtime_error("out of order");
}

// Sets two failures side by side: an exception stops the chain at once, while an unreadable
// database costs only its own account the migration. Both return -1 and keep the root at 2, so
// that the next run starts at strategy 3 again.
TEST(MigrationChainTest, anExceptionEndsTheChainButAnAccountLeftBehindBlocksNobody)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 2);
    home.setRootVersion(2);

    SetLedgerFaultHook(throwAtMessageStamp);
    const std::string thrown = runChain(2, -1);
    // The hook must be gone before the next run, which would otherwise throw at the same key.
    SetLedgerFaultHook(nullptr);
    // The start text without its end text shows that the exception left the chain in the middle of
    // strategy 3.
    EXPECT_EQ((Rows{"CStrategy3 start"}), strategyTexts(thrown));
    EXPECT_EQ(std::string::npos, thrown.find("DB update end."));
    EXPECT_EQ("2", migtest::dataFormat(home.dataRoot() + "/1000.db3"));

    // An unreadable message database is left; its user database and the later
    // strategies go on.
    ovtest::writeFile(account + "/1002.db3", std::string(4096, 'x'));
    const std::string leftBehind = runChain(2, -1);
    EXPECT_EQ((Rows{"CStrategy3 start", "CStrategy3 end", "CStrategy4 start", "CStrategy4 end",
                    "CStrategy5 start", "CStrategy5 end", "CStrategy6 start", "CStrategy6 end"}),
              strategyTexts(leftBehind));
    EXPECT_NE(std::string::npos, leftBehind.find("DB update end."));
    EXPECT_EQ("6", migtest::dataFormat(account + "/1001.db3"));
    // The unreadable file must come through byte for byte; the migration may neither replace nor
    // empty it.
    EXPECT_EQ(std::string(4096, 'x'), ovtest::readFile(account + "/1002.db3"));
    EXPECT_EQ("2", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
    const std::vector<MigProgress::LeftBehind> left = MigProgress::TakeLeftBehind();
    // Four strategies ran after the damage, but the account is listed once, with the step where it
    // first stopped. The ASSERT also keeps left[0] from being read on an empty list.
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ("13800000000", left[0].account);
    EXPECT_EQ("CStrategy3 1002.db3", left[0].step);
}

// One broken account among two healthy ones: both healthy reach the current
// format in one run, the broken one is tried again by every run until its
// cause is gone.
TEST(MigrationChainTest, oneBrokenAccountBlocksNobodyAndIsRetried)
{
    migtest::MigTestHome home;
    const std::string first = home.makeAccount("13700000000", 0);
    const std::string broken = home.makeAccount("13800000000", 0);
    const std::string second = home.makeAccount("13900000000", 0);
    // Without this table the message database cannot get through the whole chain.
    migtest::execSql(broken + "/1002.db3", "DROP TABLE room_user;");
    home.setRootVersion(0);

    const std::string printed = runChain(0, -1);
    for (const std::string& healthy : {first, second}) {
        EXPECT_EQ("6", migtest::dataFormat(healthy + "/1001.db3")) << printed;
        EXPECT_EQ("6", migtest::dataFormat(healthy + "/1002.db3"));
    }
    const std::string stoppedAt = migtest::dataFormat(broken + "/1002.db3");
    // This compares text, which orders the formats correctly as long as they have one digit.
    EXPECT_GT("6", stoppedAt);
    const std::vector<MigProgress::LeftBehind> left = MigProgress::TakeLeftBehind();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ("13800000000", left[0].account);
    const std::string root = migtest::dataFormat(home.dataRoot() + "/1000.db3");
    // The root takes the format at which the broken account stopped, not the 6 of the healthy
    // ones; the next run gets its starting point from it.
    EXPECT_EQ(stoppedAt, root);

    // The next run comes back to it, and only to it.
    const std::string again = runChain(std::stoi(root), -1);
    EXPECT_NE(std::string::npos, again.find(broken)) << again;
    // A healthy account's message database is not even mentioned in the second run's output.
    EXPECT_EQ(std::string::npos, again.find(first + "/1002.db3")) << again;
    EXPECT_EQ(stoppedAt, migtest::dataFormat(broken + "/1002.db3"));
    // Dropped on purpose: the entries of this run would otherwise still be there for the final
    // check that the list is empty.
    MigProgress::TakeLeftBehind();

    // The table returns with three columns, without the two latest_read columns that the finished
    // format has, so the remaining strategies still have work to do on it.
    migtest::execSql(broken + "/1002.db3",
                     "CREATE TABLE [room_user] ([room_id] VARCHAR, [uid] INT, [name] VARCHAR);");
    runChain(std::stoi(root), 1);
    EXPECT_EQ("6", migtest::dataFormat(broken + "/1002.db3"));
    EXPECT_EQ("6", migtest::dataFormat(broken + "/1001.db3"));
    EXPECT_EQ("6", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
    EXPECT_TRUE(MigProgress::TakeLeftBehind().empty());
}

// An account that a newer client made under an older root goes only through
// the strategies after its own format.
TEST(MigrationChainTest, anAccountNewerThanItsRootIsUntouchedByOlderStrategies)
{
    migtest::MigTestHome home;
    const std::string newer = home.makeAccount("13800000000", 3);
    const std::string older = home.makeAccount("13900000000", 1);
    home.setRootVersion(1);
    // The row serves as a marker: it survives only if strategy 2 passes this account by.
    migtest::execSql(newer + "/1001.db3", "INSERT INTO orgmember VALUES (7, 1003, 'Liu Yang');");
    // Listed before the run, so that copies already in the folder are not counted as made by it.
    const Rows backups = ovtest::listFolder(newer + "/databasebackup");

    const std::string printed = runChain(1, 1);

    EXPECT_EQ("6", migtest::dataFormat(newer + "/1002.db3")) << printed;
    EXPECT_EQ("6", migtest::dataFormat(older + "/1002.db3"));
    // Strategy 2 would have emptied the organisation members again.
    EXPECT_EQ("1", migtest::queryOne(newer + "/1001.db3", "select count(*) from orgmember;"));
    Rows added;
    for (const std::string& name : ovtest::listFolder(newer + "/databasebackup")) {
        if (std::find(backups.begin(), backups.end(), name) == backups.end())
            added.push_back(name);
    }
    // Copies begin at the account's own format 3, not at the root's 1, and the user database gets
    // none.
    EXPECT_EQ((Rows{"1002_3.db3", "1002_4.db3", "1002_5.db3"}), added);
}

// An account with only one of its databases still reaches the current format.
TEST(MigrationChainTest, anAccountWithOneDatabaseReachesTheCurrentFormat)
{
    migtest::MigTestHome home;
    const std::string messagesOnly = home.makeAccount("13800000000", 0);
    const std::string usersOnly = home.makeAccount("13900000000", 0);
    ::unlink((messagesOnly + "/1001.db3").c_str());
    ::unlink((usersOnly + "/1002.db3").c_str());
    home.setRootVersion(0);

    const std::string printed = runChain(0, 1);

    EXPECT_EQ("6", migtest::dataFormat(messagesOnly + "/1002.db3")) << printed;
    EXPECT_EQ("6", migtest::dataFormat(usersOnly + "/1001.db3"));
    EXPECT_EQ("0", migtest::queryOne(usersOnly + "/1001.db3", "select count(*) from orgmember;"));
    // Opening a missing SQLite file normally creates it, so these checks make sure that the run
    // left no empty databases behind.
    EXPECT_FALSE(ovtest::fileExists(messagesOnly + "/1001.db3"));
    EXPECT_FALSE(ovtest::fileExists(usersOnly + "/1002.db3"));
    EXPECT_EQ("6", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
}

// A client signed in to an account holds its lock file: the account waits for
// the next run, and the run says so.
TEST(MigrationChainTest, anAccountInUseIsLeftForTheNextRun)
{
    migtest::MigTestHome home;
    const std::string inUse = home.makeAccount("13800000000", 5);
    const std::string free = home.makeAccount("13900000000", 5);
    home.setRootVersion(5);
    // Held by pointer so that the lock can be given up in the middle of the test.
    auto lock = std::make_unique<FileLock>();
    // The lock file lies in the data root and its name holds the lower-case MD5 of the account
    // name. Test and chain share one process, so the test needs FileLock to refuse a second holder
    // even there.
    ASSERT_TRUE(lock->Lock(home.dataRoot() + "/orvan-" + OHelper::Md5Lower("13800000000") + ".lock"));

    const std::string printed = runChain(5, -1);
    EXPECT_NE(std::string::npos, printed.find("in use by Orvan, left for the next run " + inUse)) << printed;
    EXPECT_EQ("5", migtest::dataFormat(inUse + "/1002.db3"));
    EXPECT_EQ("5", migtest::dataFormat(inUse + "/1001.db3"));
    EXPECT_EQ("6", migtest::dataFormat(free + "/1002.db3"));
    // One waiting account keeps the root at 5 although the other reached 6; otherwise the next run
    // would find nothing to do.
    EXPECT_EQ("5", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
    const std::vector<MigProgress::LeftBehind> left = MigProgress::TakeLeftBehind();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ("in use by Orvan", left[0].step);

    // Destroying the object frees the lock, and the same call then completes with 1.
    lock.reset();
    runChain(5, 1);
    EXPECT_EQ("6", migtest::dataFormat(inUse + "/1002.db3"));
    EXPECT_EQ("6", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
}

} // namespace

} // namespace migration_chain_test
