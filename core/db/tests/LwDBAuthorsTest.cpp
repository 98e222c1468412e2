/*
 * Exercises the author queries over the cache of daily logs: the view called log_auth_view, the
 * list of authors with their newest log, the read state and unread count of one author, and that
 * author's logs by time. Apart from the view test, each test starts with pullLogs(), which stores
 * seven works, deletes one and marks three as read. The queries then run through db(), and their
 * answers are compared with those rows, so a change to the rows shifts the expected values in
 * several tests at once.
 */
#include "core/db/LwDBSql_p.h"
#include "core/db/tests/LwCacheFixture.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lw_db_authors_test {

namespace {

using namespace storagetest;
using LWCORE::LW_DALIY_AUTH_DATA;

constexpr uint32_t kMe = 100;
constexpr int32_t kLog = 2;
// Above 2147483647, the largest signed 32-bit number, so an author id read through a signed int
// would come back negative and miss its logs.
constexpr uint32_t kBigUid = 3000000000u;

class LwDBAuthorsTest : public LwCacheFixture {
protected:
    // Daily logs of authors 5 and 6 (one each read) and logs that make no author.
    void pullLogs()
    {
        // The work id also serves as the master id of its rows. Attribute 101 carries the title
        // and 102 the content from which the summary is read.
        const auto log = [](int64_t id, int64_t ctime, uint32_t author, const std::string& title,
                            const std::string& content) {
            return created(id, kLog, ctime, author,
                           {attr(101, id, 0, 0, title), attr(102, id, 0, 0, content), attr(104, id, kMe, 1)});
        };
        pull({log(21, 100, 5, "周一", R"({"summary":"一"})"), log(22, 200, 5, "周二", R"({"summary":"二"})"),
              log(23, 150, 6, "周报", "not json"), log(25, 300, 7, "deleted", "{}"),
              log(27, 50, kBigUid, "big", R"({"text":"no summary"})"),
              // No creator row: nobody's log.
              work(24, kLog, 400, {attr(101, 24, 0, 0, "orphan"), attr(104, 24, 9, 1)}),
              // Not a daily log.
              created(26, 0, 500, 8)});
        {
            // This calls the shared cache directly, so the test takes its mutex itself. The block
            // ends the lock before the read marks below are written. Author 7 is left without a
            // live log.
            auto& cache = ov::litework::CLWDatabase::instance();
            std::lock_guard<std::mutex> lock(cache.mutex());
            cache.remove_work(25, 9);
        }
        // Log 22 stays unmarked, so author 5 has one unread log while author 6 and kBigUid have
        // none.
        markRead(kMe, 21);
        markRead(kMe, 23);
        markRead(kMe, 27);
    }
    std::vector<int64_t> authLogs(uint32_t author, int32_t count)
    {
        std::vector<int64_t> ids;
        db().GetAuthLogs(author, ids, count);
        return ids;
    }
};

TEST_F(LwDBAuthorsTest, viewIsMadeOnceAndAnExistingOneIsKept)
{
    const std::string probe = "select sql from sqlite_master where type='view' and name='log_auth_view';";
    const auto made = RawRows(model->GetLwDBPath(), probe);
    // SQLite keeps the statement as written, with its keywords in capitals.
    std::string statement = LwDBSql::kCreateLogAuthView;
    // "create view" has 11 characters. Taking size - 12 characters from position 11 stops one
    // short of the end, which drops the closing semicolon that SQLite does not store.
    statement = "CREATE VIEW" + statement.substr(std::string("create view").size(), statement.size() - 12);
    EXPECT_EQ(made, std::vector<std::string>{statement});

    // A view with other text under the same name makes a replacement visible in the stored
    // statement.
    module().execute_sql("drop view log_auth_view;");
    module().execute_sql("create view log_auth_view as select workid from work;");
    const size_t logged = ovtest::readLogLines(logFile()).size();
    db().CreateLogAuthView();
    // Found by the probe: no attempt to make it again.
    EXPECT_EQ(logged, ovtest::readLogLines(logFile()).size());
    EXPECT_EQ(RawRows(model->GetLwDBPath(), probe),
              std::vector<std::string>{"CREATE VIEW log_auth_view as select workid from work"});
}

TEST_F(LwDBAuthorsTest, authorsComeWithTheirNewestLogAndWhetherAllAreRead)
{
    pullLogs();
    std::vector<LW_DALIY_AUTH_DATA> authors;
    db().GetLogAuthListData(authors);
    ASSERT_EQ(3u, authors.size());
    // Sorted here so that the checks don't depend on the order of the answer; unsigned ids put 5
    // and 6 before 3000000000.
    std::sort(authors.begin(), authors.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });

    EXPECT_EQ(5u, authors[0].uid);
    EXPECT_EQ("作者5", authors[0].name);
    // Log 22 was created at 200 and log 21 at 100, so title and summary come from 22.
    EXPECT_EQ(22, authors[0].workid);
    EXPECT_EQ(200, authors[0].ctime);
    EXPECT_EQ("周二", authors[0].title);
    EXPECT_EQ("二", authors[0].summary);
    EXPECT_EQ(0, authors[0].allread) << "log 22 has no read mark";
    EXPECT_EQ(0, authors[0].reserved);

    EXPECT_EQ(6u, authors[1].uid);
    EXPECT_EQ(23, authors[1].workid);
    EXPECT_EQ("", authors[1].summary) << "content that is no JSON";
    EXPECT_EQ(1, authors[1].allread);

    EXPECT_EQ(kBigUid, authors[2].uid);
    EXPECT_EQ("", authors[2].summary);
    EXPECT_EQ(1, authors[2].allread);
}

TEST_F(LwDBAuthorsTest, readStateAndUnreadCountOfAnAuthor)
{
    pullLogs();
    EXPECT_FALSE(db().GetAuthReadState(5));
    EXPECT_EQ(1, db().GetAuthLogsUnReadCnt(5));
    EXPECT_TRUE(db().GetAuthReadState(6));
    EXPECT_EQ(0, db().GetAuthLogsUnReadCnt(6));
    // No logs: all read.
    EXPECT_TRUE(db().GetAuthReadState(99));
    EXPECT_EQ(0, db().GetAuthLogsUnReadCnt(99));

    // A mark of 0 already counts as read, while -1 below counts as unread again.
    markRead(kMe, 22, 0);
    EXPECT_TRUE(db().GetAuthReadState(5));
    markRead(kMe, 21, -1);
    EXPECT_EQ(1, db().GetAuthLogsUnReadCnt(5));
}

TEST_F(LwDBAuthorsTest, logsOfAnAuthorNewestFirstCutToTheCount)
{
    pullLogs();
    EXPECT_EQ((std::vector<int64_t>{22, 21}), authLogs(5, LwDB::kAllLogs));
    EXPECT_EQ((std::vector<int64_t>{22}), authLogs(5, 1));
    EXPECT_EQ((std::vector<int64_t>{22, 21}), authLogs(5, 5));
    // Zero is a real limit that gives nothing; kAllLogs is the value that lifts it.
    EXPECT_TRUE(authLogs(5, 0).empty());
    EXPECT_TRUE(authLogs(7, LwDB::kAllLogs).empty()) << "deleted";
    EXPECT_TRUE(authLogs(9, LwDB::kAllLogs).empty()) << "a member, not the creator";
    EXPECT_EQ((std::vector<int64_t>{27}), authLogs(kBigUid, LwDB::kAllLogs));

    std::vector<LWCORE::LW_ARTICLE_DATA> before;
    // Work 22 is the starting point and is not returned itself, which leaves 21 as the only older
    // log of author 5.
    db().GetAuthBeforeWorks(kMe, 5, 22, kLog, 10, before);
    ASSERT_EQ(1u, before.size());
    EXPECT_EQ(21, before[0].workid);
    EXPECT_EQ("周一", before[0].title);
    EXPECT_TRUE(before[0].isread);
}

} // namespace

} // namespace lw_db_authors_test
