/*
 * Checks what the reads of the works cache return for single works, lists, reminders, replies and
 * read marks. A test stores works with their attribute rows through pull(), changes some through
 * module() or directly in the shared cache, and reads them back through db(). Direct calls on the
 * cache, which all tests reach through one instance, are made while holding its mutex or the
 * module lock. The last tests cover an empty cache, a closed one, and a reader that has to wait
 * for the lock.
 */
#include "core/db/tests/LwCacheFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace lw_db_test {

namespace {

using namespace storagetest;
using LWCORE::LW_ARTICLE_DATA;
using LWCORE::LW_REPLY_DATA;

constexpr uint32_t kMe = 100;
constexpr int32_t kKnowledge = 0;
constexpr int32_t kTask = 1;
constexpr int32_t kLog = 2;

class LwDBTest : public LwCacheFixture {
protected:
    std::vector<LW_ARTICLE_DATA> list(int32_t type, int32_t count)
    {
        std::vector<LW_ARTICLE_DATA> works;
        db().GetWorkList(kMe, type, count, works);
        return works;
    }
    static std::vector<int64_t> idsOf(const std::vector<LW_ARTICLE_DATA>& works)
    {
        std::vector<int64_t> ids;
        for (const auto& w : works)
            ids.push_back(w.workid);
        return ids;
    }
    // The preset title separates two outcomes: a read that finds nothing to fill in leaves
    // "untouched", while a work found with a title replaces it.
    LW_ARTICLE_DATA one(int64_t workid, int32_t type)
    {
        LW_ARTICLE_DATA work;
        work.title = "untouched";
        db().GetLiteWorkData(kMe, workid, type, work);
        return work;
    }
};

TEST_F(LwDBTest, workRecordCarriesEveryAttributeItReads)
{
    // The 104 rows pair a member with a role: 1 goes to sendscope, 2 to role2uids and 3 to
    // taskuids, while -1 and 7 put the member in no list. The 111 rows are likes, where -1 means
    // withdrawn. The unknown attribute 555 must not disturb the rest. The 301 row is keyed by the
    // user instead of the work and comes back as hidevalue.
    pull({created(11, kTask, 5000, 7,
                  {attr(101, 11, 0, 0, "周会"), attr(102, 11, 0, 0, R"({"summary":"s"})"),
                   attr(114, 11, 0, 0), attr(115, 11, 0, 900), attr(104, 11, 8, 1), attr(104, 11, 9, 2),
                   attr(104, 11, kMe, 3), attr(104, 11, 12, -1), attr(104, 11, 13, 7), attr(111, 11, 21, 0),
                   attr(111, 11, 22, -1), attr(2100, 11, 0, 1),
                   attr(2101, 11, 0, 0, R"({"expires":"1800000000000","advance_time":15})"),
                   attr(2102, 11, 0, 77), attr(555, 11, 0, 5, "unknown")})},
         {attr(301, kMe, 11, 3)});
    module().local_top_value(11, true);
    markRead(kMe, 11, 850);

    const LW_ARTICLE_DATA w = one(11, kTask);
    EXPECT_EQ(11, w.workid);
    EXPECT_EQ(kTask, w.type);
    EXPECT_EQ(0, w.sendstate);
    EXPECT_EQ(5000, w.ctime);
    EXPECT_EQ("周会", w.title);
    EXPECT_EQ(R"({"summary":"s"})", w.html);
    EXPECT_EQ(7u, w.creatorid);
    EXPECT_EQ(0u, w.orgid);
    EXPECT_EQ(900, w.lastreplyid);
    EXPECT_EQ(3, w.hidevalue);
    // The mark 850 lies below the last reply 900 and the work still reads as read, so isread does
    // not compare the two.
    EXPECT_EQ(850, w.readmark);
    EXPECT_TRUE(w.isread);
    EXPECT_EQ(1, w.topvalue);
    EXPECT_EQ(1, w.taskstatus);
    // The deadline is stored as a string inside the JSON text and comes back as a 64-bit number;
    // it would not fit in 32 bits.
    EXPECT_EQ(1800000000000, w.expires);
    EXPECT_EQ(15, w.advance_time);
    EXPECT_EQ(0, w.remindvalue) << "only the reminder list reads it";
    // Withdrawn members and likes are left out; the creator closes both member lists.
    EXPECT_EQ((std::vector<uint32_t>{8, 7}), w.sendscope);
    EXPECT_EQ((std::vector<uint32_t>{9}), w.role2uids);
    EXPECT_EQ((std::vector<uint32_t>{kMe, 7}), w.taskuids);
    EXPECT_EQ((std::vector<uint32_t>{21}), w.likeuids);
}

TEST_F(LwDBTest, creatorEndsBothMemberListsAlsoWhenAlreadyListed)
{
    pull({created(11, kKnowledge, 1, 7, {attr(104, 11, 7, 1), attr(104, 11, 7, 3)})});
    // One row per (work, member): the later role replaces the earlier.
    const LW_ARTICLE_DATA w = one(11, kKnowledge);
    // The surviving row has role 3, so user 7 is a task member by that row and is not listed
    // twice. In sendscope the same user appears only as the creator.
    EXPECT_EQ((std::vector<uint32_t>{7}), w.sendscope);
    EXPECT_EQ((std::vector<uint32_t>{7}), w.taskuids);

    pull({created(12, kKnowledge, 1, 7, {attr(104, 12, 8, 1), attr(104, 12, 9, 3)})});
    const LW_ARTICLE_DATA v = one(12, kKnowledge);
    EXPECT_EQ((std::vector<uint32_t>{8, 7}), v.sendscope);
    EXPECT_EQ((std::vector<uint32_t>{9, 7}), v.taskuids);
}

// One row of the read rule table: the kind of work, whom it is meant for, the user's mark, and the
// isread value expected from them.
struct ReadRuleCase {
    const char* name;
    int32_t type;
    bool member;  // the user is a task member
    int64_t org;  // organisation of the send scope
    int64_t mark; // the user's read mark, -2: none
    bool read;
};

class LwDBReadRuleTest : public LwDBTest, public ::testing::WithParamInterface<ReadRuleCase> {};

TEST_P(LwDBReadRuleTest, readStateFollowsTheMarkUnlessATaskIsForOthersOnly)
{
    const ReadRuleCase& c = GetParam();
    // User 8 is a task member in each case, so a task without kMe and without an organisation is
    // plainly meant for others. An org of 0 stands for no organisation.
    std::vector<AttributePtr> rows{attr(104, 11, 8, 3), attr(114, 11, 0, c.org)};
    if (c.member)
        rows.push_back(attr(104, 11, kMe, 3));
    pull({created(11, c.type, 1, 7, rows)});
    // With -2 no mark is written at all, unlike -1, which is written as a withdrawn mark.
    if (c.mark != -2)
        markRead(kMe, 11, c.mark);
    EXPECT_EQ(c.read, one(11, c.type).isread);
    // GetWorkReadState() goes by the mark alone. For taskForOthers it answers false, although
    // isread of the same work is true.
    EXPECT_EQ(c.mark >= 0, db().GetWorkReadState(11));
}

// taskForOthers is the only case read without a mark; the other cases that read as read have a
// mark of 0 or more. The lambda turns the case name into the test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LwDBReadRuleTest,
    ::testing::Values(ReadRuleCase{"taskForOthers", kTask, false, 0, -2, true},
                      ReadRuleCase{"taskForOrganisationUnmarked", kTask, false, 55, -2, false},
                      ReadRuleCase{"taskForOrganisationMarked", kTask, false, 55, 0, true},
                      ReadRuleCase{"taskForMeUnmarked", kTask, true, 0, -2, false},
                      ReadRuleCase{"taskForMeMarked", kTask, true, 0, 40, true},
                      ReadRuleCase{"taskForMeWithdrawnMark", kTask, true, 0, -1, false},
                      ReadRuleCase{"knowledgeUnmarked", kKnowledge, false, 0, -2, false},
                      ReadRuleCase{"logMarked", kLog, false, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LwDBTest, workListPutsPinnedWorksOfItsKindFirstAndCountsOnlyTheOthers)
{
    // The second number after each id's kind is the creator and the first is the creation time,
    // which sets the order of the unpinned works. Work 6 is the newest and would come first among
    // them if it were not deleted below.
    pull({created(1, kKnowledge, 100, 7), created(2, kKnowledge, 400, 7), created(3, kKnowledge, 300, 7),
          created(4, kKnowledge, 200, 7), created(5, kTask, 500, 7), created(6, kKnowledge, 600, 7)});
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.remove_work(6, 700);
    }
    module().local_top_value(5, true); // a task: not in the knowledge list
    module().local_top_value(4, true);
    module().local_top_value(1, true);
    module().local_top_value(1, false); // unpinned again

    // A count of 2 gives three works: pinned 4 first, then the two newest others, 2 (400) and 3
    // (300). Work 1 (100) is cut.
    EXPECT_EQ((std::vector<int64_t>{4, 2, 3}), idsOf(list(kKnowledge, 2)));
    // Work 1 was pinned and unpinned, so it takes its place by time again, at the end.
    EXPECT_EQ((std::vector<int64_t>{4, 2, 3, 1}), idsOf(list(kKnowledge, 10)));
    EXPECT_EQ((std::vector<int64_t>{5}), idsOf(list(kTask, 10)));
    EXPECT_TRUE(list(kLog, 10).empty());

    // Pinned works of every kind; an unpinned one is not.
    std::vector<int64_t> pinned;
    db().GetTopWorkIds(pinned);
    std::sort(pinned.begin(), pinned.end());
    EXPECT_EQ((std::vector<int64_t>{4, 5}), pinned);
}

TEST_F(LwDBTest, olderWorksComeByIdNewestFirstAndSkipDeletedOnes)
{
    pull({created(10, kLog, 1, 7), created(20, kLog, 2, 7), created(30, kKnowledge, 3, 7),
          created(40, kLog, 4, 7), created(50, kLog, 5, 7)});
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.remove_work(20, 9);
    }
    std::vector<LW_ARTICLE_DATA> before;
    db().GetBeforeWorks(kMe, 50, kLog, 2, before);
    // Going down from 50, deleted 20 and knowledge work 30 are passed over without using up the
    // count of 2, so 10 is still reached.
    EXPECT_EQ((std::vector<int64_t>{40, 10}), idsOf(before));
    before.clear();
    // The starting id is excluded, and no log has a smaller one.
    db().GetBeforeWorks(kMe, 10, kLog, 5, before);
    EXPECT_TRUE(before.empty());
}

TEST_F(LwDBTest, singleWorkOfAnotherKindOrDeletedLeavesTheRecordAsItWas)
{
    pull({created(11, kTask, 1, 7, {attr(101, 11, 0, 0, "t")}), created(12, kTask, 1, 7)});
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.remove_work(12, 9);
    }
    // Shows that work 11 can be read under its own type, so that the next check fails to find it
    // because of the type alone.
    EXPECT_EQ("t", one(11, kTask).title);
    EXPECT_EQ("untouched", one(11, kKnowledge).title);
    EXPECT_EQ("untouched", one(12, kTask).title);
    // A work without its row is built from its attributes alone.
    module().set_attribute(13, 101, 13, 0, 0, "orphan");
    // With no work row there is no stored type to compare and no creation time to take, hence the
    // 0 below.
    const LW_ARTICLE_DATA orphan = one(13, kKnowledge);
    EXPECT_EQ("orphan", orphan.title);
    EXPECT_EQ(0, orphan.ctime);
}

TEST_F(LwDBTest, singleValuesOfAWork)
{
    // The reply id is larger than 32 bits can hold, so a shortened value would show.
    pull({created(11, kLog, 1, 7, {attr(115, 11, 0, 123456789012), attr(104, 11, 8, 3)})});
    EXPECT_EQ(kLog, db().QueryLiteWorkType(11));
    // Type 0 is a valid kind, so an unknown work has to answer -1.
    EXPECT_EQ(-1, db().QueryLiteWorkType(99));
    EXPECT_EQ(123456789012, db().GetLastestReply(11));
    EXPECT_EQ(0, db().GetLastestReply(99));
    EXPECT_EQ(7u, db().GetWorkCreatorid(11));
    EXPECT_EQ(0u, db().GetWorkCreatorid(99));
    EXPECT_EQ(3, db().GetMyRoleValue(11, 8));
    EXPECT_EQ(0, db().GetMyRoleValue(11, 9));
    // A missing mark is -1, not 0, because 0 already means read.
    EXPECT_EQ(-1, db().GetReadMark(11));
    markRead(kMe, 11, 5);
    EXPECT_EQ(5, db().GetReadMark(11));
    EXPECT_TRUE(db().IsWorkRead(11));
}

TEST_F(LwDBTest, taskDeadlineThatIsNoNumberKeepsTheDefaults)
{
    // Three unusable deadlines: a word, an empty string, and a text that is no JSON at all.
    pull({created(11, kTask, 1, 7, {attr(2101, 11, 0, 0, R"({"expires":"soon","advance_time":15})")}),
          created(12, kTask, 1, 7, {attr(2101, 11 + 1, 0, 0, R"({"expires":"","advance_time":15})")}),
          created(13, kTask, 1, 7, {attr(2101, 13, 0, 0, "not json")})});
    for (int64_t id : {11, 12, 13}) {
        const LW_ARTICLE_DATA w = one(id, kTask);
        EXPECT_EQ(0, w.expires) << id;
        // Works 11 and 12 carry a valid advance_time of 15, yet it stays 0: the two values are
        // taken together or not at all.
        EXPECT_EQ(0, w.advance_time) << id;
    }
}

TEST_F(LwDBTest, textsNestedBeyondTheJsonReadersDepthReadAsNoJson)
{
    // The brackets are balanced, so it is the depth of 5000 that makes the text unreadable, not
    // its syntax.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    pull({created(11, kTask, 1, 7, {attr(2101, 11, 0, 0, R"({"expires":)" + deep + "}")}),
          created(12, kLog, 2, 5, {attr(101, 12, 0, 0, "周报"), attr(102, 12, 0, 0, deep)})});

    const LW_ARTICLE_DATA task = one(11, kTask);
    // The id shows that the work was still read and only its deadline was left at the default.
    EXPECT_EQ(11, task.workid);
    EXPECT_EQ(0, task.expires);
    std::vector<LW_ARTICLE_DATA> reminders;
    db().GetTaskRemindInfos(reminders);
    ASSERT_EQ(1u, reminders.size());
    EXPECT_EQ(0, reminders[0].expires);

    std::vector<LWCORE::LW_DALIY_AUTH_DATA> authors;
    db().GetLogAuthListData(authors);
    // The author stays in the list with the title of the log; only the summary, which comes from
    // the content, is empty.
    ASSERT_EQ(1u, authors.size());
    EXPECT_EQ("周报", authors[0].title);
    EXPECT_EQ("", authors[0].summary);
}

TEST_F(LwDBTest, taskRemindersListOpenTasksWithTheirTimes)
{
    pull({created(11, kTask, 1, 7,
                  {attr(101, 11, 0, 0, "交付"), attr(2100, 11, 0, 1), attr(2102, 11, 0, 1799999000000),
                   attr(2101, 11, 0, 0, R"({"expires":"1800000000000","advance_time":30})")}),
          created(12, kKnowledge, 1, 7), created(13, kTask, 1, 7)});
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        // This leaves 11 as the one live task, since 12 is of another kind.
        cache.remove_work(13, 9);
    }
    std::vector<LW_ARTICLE_DATA> tasks;
    db().GetTaskRemindInfos(tasks);
    ASSERT_EQ(1u, tasks.size());
    EXPECT_EQ(11, tasks[0].workid);
    EXPECT_EQ("交付", tasks[0].title);
    EXPECT_EQ(1, tasks[0].taskstatus);
    EXPECT_EQ(1800000000000, tasks[0].expires);
    EXPECT_EQ(30, tasks[0].advance_time);
    // Comes from attribute 2102, which the single work read leaves at 0.
    EXPECT_EQ(1799999000000, tasks[0].remindvalue);
    // The reminder record is partial: the work has creator 7, but neither the creator nor the
    // member lists are filled in here.
    EXPECT_EQ(0u, tasks[0].creatorid);
    EXPECT_TRUE(tasks[0].sendscope.empty() && tasks[0].taskuids.empty());
}

TEST_F(LwDBTest, repliesComeWithTheirAttributesAndOnlyLiveOnesAreListed)
{
    pull({created(11, kTask, 1, 7)});
    std::vector<ov::litework::reply_record> replies(4);
    // Fills the slot i of the presized vector. The last argument of the attr() calls below is the
    // time of the row, kept apart from the creation time of the reply.
    const auto reply = [&](size_t i, int64_t replyid, int64_t ctime, std::vector<AttributePtr> rows) {
        replies[i].workid = 11;
        replies[i].replyid = replyid;
        replies[i].ctime = ctime;
        replies[i].attributes = std::move(rows);
    };
    reply(0, 501, 30, {attr(201, 501, 0, 0, R"({"text":"a"})", 31), attr(203, 501, 7, 0, "作者", 32)});
    // Attribute 203 names the sender, 204 the receiver with a name, and 206 the likes, where -1 is
    // withdrawn. There is no 201 row, so html stays empty.
    reply(1, 502, 10,
          {attr(203, 502, 8, 0, "", 11), attr(204, 502, 7, 0, "张三", 12), attr(206, 502, 21, 0, "", 13),
           attr(206, 502, 22, -1, "", 14), attr(202, 502, 0, 0, "file", 15)});
    reply(2, 503, 20, {attr(203, 503, 9, 0, "", 21)});
    // A reply without rows is still live: it is listed and counted below.
    reply(3, 504, 40, {});
    {
        auto& cache = ov::litework::CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.save_replys(replies);
        cache.remove_reply(11, 503, 99);
    }
    // Live replies in creation order.
    EXPECT_EQ((std::vector<int64_t>{502, 501, 504}), db().GetLiteWorkReply(11));
    EXPECT_EQ(3, db().GetValidReplyCnt(11));
    EXPECT_EQ(0, db().GetValidReplyCnt(12));

    std::vector<LW_REPLY_DATA> read;
    // The answer follows the order of the ids asked for and holds an entry for each of them, even
    // for 999, which was not stored.
    db().GetReplyData(11, {501, 502, 504, 999}, read);
    ASSERT_EQ(4u, read.size());
    EXPECT_EQ(R"({"text":"a"})", read[0].html);
    EXPECT_EQ(7u, read[0].fromuid);
    EXPECT_EQ(32, read[0].ctime) << "the last row's time";
    EXPECT_EQ(8u, read[1].fromuid);
    EXPECT_EQ(7u, read[1].touid);
    EXPECT_EQ("张三", read[1].toname);
    EXPECT_EQ((std::vector<uint32_t>{21}), read[1].likeuids);
    EXPECT_EQ("", read[1].html);
    // Without rows: the ids alone.
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(11, read[i].workid);
        EXPECT_EQ(0, read[i].ctime);
        EXPECT_EQ(0u, read[i].fromuid);
    }
    EXPECT_EQ(504, read[2].replyid);
    EXPECT_EQ(999, read[3].replyid);
}

TEST_F(LwDBTest, emptyCacheGivesEmptyAnswersAndAClosedOneItsDefaults)
{
    EXPECT_TRUE(list(kKnowledge, 10).empty());
    EXPECT_EQ(-1, db().QueryLiteWorkType(1));
    EXPECT_EQ(0, db().GetValidReplyCnt(1));
    EXPECT_TRUE(db().GetLiteWorkReply(1).empty());
    EXPECT_FALSE(db().GetWorkReadState(1)) << "no read mark";
    EXPECT_EQ(0, db().GetLastestReply(1));
    std::vector<LW_ARTICLE_DATA> tasks;
    db().GetTaskRemindInfos(tasks);
    EXPECT_TRUE(tasks.empty());

    pull({created(11, kKnowledge, 1, 7, {attr(115, 11, 0, 5)})});
    // From here on the reads run against a closed cache although work 11 was just stored, so its
    // type, creator 7 and last reply 5 must no longer come back.
    model->CloseAccount();
    ASSERT_FALSE(db().IsOpen());
    EXPECT_TRUE(list(kKnowledge, 10).empty());
    EXPECT_EQ(-1, db().QueryLiteWorkType(11));
    EXPECT_TRUE(db().GetWorkReadState(11)) << "a closed cache reads as read";
    // An open cache gives -1 for a missing mark. A closed one gives 0, in line with reading as
    // read.
    EXPECT_EQ(0, db().GetReadMark(11));
    EXPECT_EQ(0, db().GetLastestReply(11));
    EXPECT_EQ(0u, db().GetWorkCreatorid(11));
    EXPECT_EQ(0, db().GetMyRoleValue(11, 7));
    std::vector<LW_REPLY_DATA> replies;
    db().GetReplyData(11, {1}, replies);
    // An open cache would return an entry with the bare ids for an unknown reply; a closed one
    // adds nothing.
    EXPECT_TRUE(replies.empty());
}

TEST_F(LwDBTest, readsWaitForTheModuleLockAndSeeWhatWasWrittenUnderIt)
{
    pull({created(11, kKnowledge, 1, 7, {attr(101, 11, 0, 0, "before")})});
    // Held until the new title is written, so the reader cannot get past the lock while the cache
    // still says "before".
    module().lock_db();
    std::atomic<bool> started{false};
    std::string title;
    std::thread reader([&] {
        started = true;
        title = one(11, kKnowledge).title;
    });
    // This only shows that the thread is running, perhaps not yet at the lock. The result is the
    // same either way, because the lock is released after the write.
    while (!started)
        std::this_thread::yield();
    // Written while the reader waits for the lock; the module's own writes
    // take the same lock, so this one goes straight to the cache.
    ov::litework::CLWDatabase::instance().save_attribute(11, 101, 11, 0, 0, "after", 0, 0);
    module().unlock_db();
    // The title is written by the reader thread, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ("after", title);
    // Every read let the lock go again.
    EXPECT_TRUE(ov::litework::CLWDatabase::instance().mutex().try_lock());
    // The successful try_lock() above took the mutex, so it has to be given back or the next user
    // of the shared cache would block.
    ov::litework::CLWDatabase::instance().mutex().unlock();
}

} // namespace

} // namespace lw_db_test
