/*
 * Checks the outbox that keeps posts until the server has answered. AddSwapWork() writes a row to
 * the work table with status 1 and the whole post as a JSON text to the attributes table; a
 * failure turns the status to -1 and keeps its code and message. Only then do GetSwapWorks() list
 * the work and GetFailedWorks() rebuild it from the text for resending, under the same local id.
 * An accepted or deleted work leaves both tables. Many checks read the file with plain SQL instead
 * of through the outbox, so that stored rows and returned records are tested separately.
 */
#include "core/db/LwSwapDB.h"

#include "core/db/tests/DataModelFixture.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <set>

namespace lw_swap_db_test {

namespace {

using namespace storagetest;
using LWCORE::LW_ARTICLE_DATA;

// The outbox of account "139", opened by the data model from its template.
class LwSwapDBTest : public DataModelFixture {
protected:
    void SetUp() override
    {
        DataModelFixture::SetUp();
        // A closed outbox answers with empty lists and raises no error, so checks for emptiness
        // would pass without testing anything. These assertions end the test before that can
        // happen.
        ASSERT_TRUE(model->SetAccount("139"));
        ASSERT_TRUE(swap().IsOpen());
    }
    LwSwapDB& swap() { return model->GetLwSwapDB(); }
    std::string file() const { return accountFile("lwswap.db3"); }
    // Each row comes back as one string with its columns joined by "|", and an empty column leaves
    // two bars side by side.
    std::vector<std::string> rows(const std::string& sql) const { return RawRows(file(), sql); }

    // Title and local id vary together, so a mix-up between two works shows in the text. The
    // creation time is in milliseconds and needs 64 bits.
    static LW_ARTICLE_DATA work(const std::string& myworkid, int32_t type)
    {
        LW_ARTICLE_DATA w;
        w.myworkid = myworkid;
        w.type = type;
        w.creatorid = 4001;
        w.title = "周报 " + myworkid;
        w.summary = "本周完成";
        w.html = "<p>text</p>";
        w.ctime = 1700000000123;
        return w;
    }
    // Failed works of one kind, as entries for a list. failed() below takes no kind and returns
    // works rebuilt for sending.
    std::vector<LW_ARTICLE_DATA> listed(int32_t type)
    {
        std::vector<LW_ARTICLE_DATA> works;
        swap().GetSwapWorks(type, works);
        return works;
    }
    std::vector<LW_ARTICLE_DATA> failed()
    {
        std::vector<LW_ARTICLE_DATA> works;
        swap().GetFailedWorks(works);
        return works;
    }
};

TEST_F(LwSwapDBTest, templateGivesTheOutboxTables)
{
    EXPECT_EQ(rows("select name, \"unique\", origin from pragma_index_list('work');"),
              std::vector<std::string>{"sqlite_autoindex_work_1|1|pk"});
    EXPECT_EQ(rows("select name, \"unique\", origin from pragma_index_list('reply');"),
              std::vector<std::string>{"sqlite_autoindex_reply_1|1|pk"});
    EXPECT_EQ(rows("select name, \"unique\" from pragma_index_list('attributes');"),
              std::vector<std::string>{"unique_key|1"});
    // One text per work, master and attribute. A leftover row under the same three values
    // therefore blocks a new store, which a later test relies on.
    EXPECT_EQ(rows("select name from pragma_index_info('unique_key');"),
              (std::vector<std::string>{"myworkid", "masterid", "attrid"}));
    EXPECT_EQ(rows("select name from sqlite_master where type='table' order by name;"),
              (std::vector<std::string>{"attributes", "reply", "work"}));
    // Keyed tables without a row id.
    EXPECT_TRUE(rows("select rowid from work;").empty());
    // An empty table would give no rows either, so it is the failing statement that proves there
    // is no row id.
    EXPECT_FALSE(RawExec(file(), "select rowid from work;"));
    EXPECT_FALSE(RawExec(file(), "select rowid from reply;"));
}

TEST_F(LwSwapDBTest, workBeingPostedIsStoredButNeitherListedNorResent)
{
    swap().AddSwapWork(work("L1", 1));
    // Read by column: type 1, status 1 for still waiting, error 0, no message, then the creation
    // time.
    EXPECT_EQ(rows("select myworkid, type, status, error, errmsg, ctime from work;"),
              std::vector<std::string>{"L1|1|1|0||1700000000123"});
    // The text hangs on the work's own id as master, under attribute 102.
    EXPECT_EQ(rows("select myworkid, masterid, attrid from attributes;"),
              std::vector<std::string>{"L1|L1|102"});
    EXPECT_TRUE(listed(1).empty());
    EXPECT_TRUE(failed().empty());
}

TEST_F(LwSwapDBTest, unansweredWorksOfAnEarlierSessionCountAsFailed)
{
    for (const char* id : {"L1", "L2", "L3"})
        swap().AddSwapWork(work(id, 1));
    // L3 already has a result of its own, which the sweep below must neither overwrite nor count.
    swap().SetSwapWorkFailed("L3", 14002, "refused");
    // L2 is still being posted by this session.
    EXPECT_EQ(1, swap().FailUnanswered({"L2"}, -1, "no answer"));
    EXPECT_EQ(rows("select myworkid, status, error, errmsg from work order by myworkid;"),
              (std::vector<std::string>{"L1|-1|-1|no answer", "L2|1|0|", "L3|-1|14002|refused"}));
    std::vector<std::string> resent;
    for (const LW_ARTICLE_DATA& w : failed())
        resent.push_back(w.myworkid + "|" + w.title);
    EXPECT_EQ(resent, (std::vector<std::string>{"L1|周报 L1", "L3|周报 L3"}));
    // L1 and L3; L2 is still waiting and therefore not listed.
    EXPECT_EQ(listed(1).size(), 2u);
    EXPECT_EQ(1, swap().FailUnanswered({}, -1, "again")) << "L2 once this session is done with it";
    EXPECT_EQ(0, swap().FailUnanswered({}, -1, "again")) << "only works still waiting";
}

TEST_F(LwSwapDBTest, acceptedPostLeavesTheOutbox)
{
    swap().AddSwapWork(work("L1", 0));
    swap().AddSwapWork(work("L2", 0));
    swap().RemoveSentWork("L1");
    EXPECT_EQ(rows("select myworkid from work;"), std::vector<std::string>{"L2"});
    // The text has to go with the row, or it would stay behind as an orphan and refuse a later
    // store under the same key.
    EXPECT_EQ(rows("select myworkid from attributes;"), std::vector<std::string>{"L2"});
}

TEST_F(LwSwapDBTest, rejectedPostStaysWithItsResultAndIsListedInItsOwnKindOnly)
{
    // The type doubles as the digit of the local id, so L2 is the work of kind 2.
    for (int32_t type : {0, 1, 2})
        swap().AddSwapWork(work("L" + std::to_string(type), type));
    swap().SetSwapWorkFailed("L2", 20001, "无权限");
    EXPECT_EQ(rows("select status, error, errmsg from work where myworkid='L2';"),
              std::vector<std::string>{"-1|20001|无权限"});

    // L0 and L1 are still waiting, and failed L2 belongs to another kind, so both lists are empty.
    EXPECT_TRUE(listed(0).empty());
    EXPECT_TRUE(listed(1).empty());
    const auto logs = listed(2);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("L2", logs[0].myworkid);
    EXPECT_EQ(-1, logs[0].sendstate);
    EXPECT_EQ(2, logs[0].type);
    EXPECT_EQ(4001u, logs[0].creatorid);
    EXPECT_EQ("周报 L2", logs[0].title);
    EXPECT_EQ("本周完成", logs[0].summary);
    EXPECT_EQ(1700000000123, logs[0].ctime);
    // The work was not accepted and has no workid; myworkid is what identifies it.
    EXPECT_EQ(0, logs[0].workid);
}

TEST_F(LwSwapDBTest, failedPostAgainOverwritesTheResult)
{
    swap().AddSwapWork(work("L1", 0));
    swap().SetSwapWorkFailed("L1", 500, "first");
    // The second result replaces status, code and message in the same row, so the outbox shows the
    // latest attempt only.
    swap().SetSwapWorkFailed("L1", 501, "second");
    EXPECT_EQ(rows("select status, error, errmsg from work;"), std::vector<std::string>{"-1|501|second"});
}

TEST_F(LwSwapDBTest, storedTextHoldsEveryFieldThePostSends)
{
    LW_ARTICLE_DATA w = work("L1", 0);
    w.sendscope = {7, 8};
    w.taskuids = {9};
    w.orgid = 31;
    w.groupid = 32;
    w.expires = 1800000000001;
    w.advance_time = 2;
    w.taskstatus = 1;
    w.faces = {{"f1", "微笑"}};
    // The three image lists are matched by their first string, the image id: i1 has a cache copy
    // and a URL, i2 has only its path.
    w.imgs = {{"i1", "/home/u/pics/a.png"}, {"i2", "/home/u/pics/b.jpg"}};
    w.imgcaches = {{"i1", "/cache/a.png"}};
    w.imgurls = {{"i1", "http://files/a.png"}};
    Orvan::FileInfo file;
    file.trans_id = "T1";
    file.file_name = "plan.doc";
    file.file_md5 = "ABCD";
    // Larger than 32 bits can hold, so a size that was cut short would not match below.
    file.file_size = 5000000000;
    file.server_expires = 1800000000000;
    file.folder_path = "/cache/liteworkfile/plan.doc";
    w.files = {file};
    swap().AddSwapWork(w);

    const auto texts = rows("select strval from attributes;");
    ASSERT_EQ(1u, texts.size());
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(texts[0], root));
    const auto keys = root.getMemberNames();
    // Compared as a complete set, so a key that is missing fails the test just as an extra one
    // does.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              (std::set<std::string>{"creatorid", "version", "from", "title", "sendscope", "html", "faces",
                                     "imgs", "files", "summary", "orgid", "groupid", "taskuids", "expires",
                                     "advance_time", "taskstatus"}));
    EXPECT_EQ("本周完成", root["summary"].asString());
    EXPECT_EQ(31u, root["orgid"].asUInt());
    EXPECT_EQ(32u, root["groupid"].asUInt());
    // User ids are stored as objects with a touid member, not as bare numbers; sendscope has the
    // same form.
    EXPECT_EQ(9u, root["taskuids"][0]["touid"].asUInt());
    EXPECT_EQ(1800000000001, root["expires"].asInt64());
    EXPECT_EQ(2, root["advance_time"].asInt());
    EXPECT_EQ(1, root["taskstatus"].asInt());
    EXPECT_EQ(4001u, root["creatorid"].asUInt());
    // Neither version nor from is set in this test, yet the text has to carry both.
    EXPECT_EQ("1.0.0", root["version"].asString());
    EXPECT_EQ("pc", root["from"].asString());
    EXPECT_EQ(8u, root["sendscope"][1]["touid"].asUInt());
    EXPECT_EQ("微笑", root["faces"][0]["name"].asString());
    const Json::Value& images = root["imgs"];
    ASSERT_EQ(2u, images.size());
    // Only the last part of /home/u/pics/a.png is kept as the name.
    EXPECT_EQ("a.png", images[0]["name"].asString());
    EXPECT_EQ("/cache/a.png", images[0]["cachpath"].asString());
    EXPECT_EQ("http://files/a.png", images[0]["url"].asString());
    // No cache copy or URL for the second image: the keys are left out.
    EXPECT_EQ("b.jpg", images[1]["name"].asString());
    EXPECT_FALSE(images[1].isMember("cachpath"));
    EXPECT_FALSE(images[1].isMember("url"));
    const Json::Value& f = root["files"][0];
    EXPECT_EQ("T1", f["fid"].asString());
    EXPECT_EQ("ABCD", f["hash"].asString());
    EXPECT_EQ(5000000000, f["size"].asInt64());
    EXPECT_EQ(1800000000000, f["expires"].asInt64());
    EXPECT_EQ("/cache/liteworkfile/plan.doc", f["cachpath"].asString());
    // Styled, keys in sorted order.
    EXPECT_LT(texts[0].find("\"creatorid\""), texts[0].find("\"faces\""));
    // A line break followed by three spaces is the indentation of JsonCpp's styled output; compact
    // output would have none.
    EXPECT_NE(std::string::npos, texts[0].find("\n   "));
}

TEST_F(LwSwapDBTest, resendRebuildsTheWorkWithImageUrlsUnderTheSameLocalId)
{
    LW_ARTICLE_DATA w = work("L1", 1);
    w.version = "1.0.0";
    w.from = "pc";
    w.sendscope = {7, 8};
    w.taskuids = {3, 4};
    w.orgid = 41;
    w.groupid = 42;
    w.expires = 1800000000002;
    w.advance_time = 3;
    w.taskstatus = 1;
    w.faces = {{"f1", "微笑"}};
    w.html = R"(<img id="img1"/><img id="img10"/><img id="img2" class="x"/>)";
    w.imgs = {{"img1", "/p/1.png"}, {"img10", "/p/10.png"}, {"img2", "/p/2.png"}};
    w.imgurls = {{"img1", "http://f/1.png"}, {"img10", "http://f/10.png"}};
    Orvan::FileInfo file;
    file.trans_id = "T1";
    file.file_name = "plan.doc";
    file.file_md5 = "ABCD";
    file.file_size = 12;
    file.server_expires = 99;
    file.folder_path = "/cache/plan.doc";
    w.files = {file};
    swap().AddSwapWork(w);
    // Still waiting, so it must not turn up among the failed works, and it must survive the
    // removal of L1 at the end.
    swap().AddSwapWork(work("L2", 0));
    swap().SetSwapWorkFailed("L1", 9, "busy");

    auto works = failed();
    ASSERT_EQ(1u, works.size());
    // A reference into works, which therefore has to stay alive and unchanged for the rest of the
    // checks.
    const LW_ARTICLE_DATA& r = works[0];
    EXPECT_EQ("L1", r.myworkid);
    EXPECT_EQ(1, r.type);
    EXPECT_EQ("周报 L1", r.title);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), r.sendscope);
    EXPECT_EQ("本周完成", r.summary);
    EXPECT_EQ((std::vector<uint32_t>{3, 4}), r.taskuids);
    EXPECT_EQ(41u, r.orgid);
    EXPECT_EQ(42u, r.groupid);
    EXPECT_EQ(1800000000002, r.expires);
    EXPECT_EQ(3, r.advance_time);
    EXPECT_EQ(1, r.taskstatus);
    ASSERT_EQ(1u, r.faces.size());
    EXPECT_EQ("微笑", r.faces[0].second);
    // The image without a URL keeps an empty source.
    EXPECT_EQ(R"(<img src="http://f/1.png"/><img src="http://f/10.png"/><img src="" class="x"/>)", r.html);
    ASSERT_EQ(1u, r.files.size());
    EXPECT_EQ("plan.doc", r.files[0].file_name);
    EXPECT_EQ("T1", r.files[0].trans_id);
    EXPECT_EQ("ABCD", r.files[0].file_md5);
    EXPECT_EQ(12, r.files[0].file_size);
    EXPECT_EQ(99, r.files[0].server_expires);
    // The text does hold this path, as cachpath, but the rebuilt work does not take it over.
    EXPECT_EQ("", r.files[0].folder_path);
    // Stored in the text as well, and likewise left at 0 in the rebuilt work.
    EXPECT_EQ(0u, r.creatorid);
    EXPECT_TRUE(r.imgs.empty() && r.imgurls.empty() && r.imgcaches.empty());
    EXPECT_EQ(1700000000123, r.ctime) << "its creation time stays";

    // The result of the resend finds the same rows.
    swap().RemoveSentWork(r.myworkid);
    // Works because the rebuilt record kept the local id L1; under a new id the old row would
    // remain and be resent.
    EXPECT_EQ(rows("select myworkid from work;"), std::vector<std::string>{"L2"});
    EXPECT_TRUE(failed().empty());
}

TEST_F(LwSwapDBTest, secondStoreOfALocalIdKeepsTheFirstAndWarns)
{
    swap().AddSwapWork(work("L1", 0));
    // Differs from the first store in type, title and creation time, so that any overwritten
    // column would show.
    LW_ARTICLE_DATA again = work("L1", 2);
    again.title = "other";
    again.ctime = 5;
    swap().AddSwapWork(again);
    EXPECT_EQ(rows("select type, status, ctime from work;"), std::vector<std::string>{"0|1|1700000000123"});
    const auto texts = rows("select strval from attributes;");
    ASSERT_EQ(1u, texts.size());
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(texts[0], root));
    EXPECT_EQ("周报 L1", root["title"].asString());
    // The refused row ends the store: its text is not tried.
    const auto lines = ovtest::readLogLines(logFile());
    // Counts the lines that hold both marks. Code 19 is SQLite's constraint error, raised here by
    // the second row with the primary key L1.
    size_t warnings = 0;
    for (const std::string& line : lines)
        warnings += line.find("[WARN]") != std::string::npos && line.find("code=19") != std::string::npos;
    EXPECT_GE(warnings, 1u);
}

TEST_F(LwSwapDBTest, deleteDropsTheWorkWithItsRowsAndIgnoresUnknownIds)
{
    swap().AddSwapWork(work("L1", 0));
    swap().AddSwapWork(work("L2", 0));
    // Reply rows of an older client's outbox.
    ASSERT_TRUE(
        RawExec(file(), "insert into reply values('L1','R1',0,0); insert into reply values('L2','R2',0,0);"));
    swap().DeleteSwapWork("L1");
    // Must leave the rows of L2 alone in all three tables.
    swap().DeleteSwapWork("unknown");
    EXPECT_EQ(rows("select myworkid from work;"), std::vector<std::string>{"L2"});
    EXPECT_EQ(rows("select myworkid from attributes;"), std::vector<std::string>{"L2"});
    EXPECT_EQ(rows("select myreplyid from reply;"), std::vector<std::string>{"R2"});
}

struct DamageCase {
    const char* label;
    const char* sql; // run on the outbox file after L1..L3 failed
};

class LwSwapDBDamageTest : public LwSwapDBTest, public ::testing::WithParamInterface<DamageCase> {};

// A work whose text is damaged or gone is neither resent empty nor listed; the
// works after it still are.
TEST_P(LwSwapDBDamageTest, onlyTheWorkWithoutAReadableTextIsLeftOut)
{
    // All three works have failed and would normally be returned. The damage hits L2 in the
    // middle, so L3 shows that reading goes on after it.
    for (const char* id : {"L1", "L2", "L3"}) {
        swap().AddSwapWork(work(id, 0));
        swap().SetSwapWorkFailed(id, 1, "x");
    }
    ASSERT_TRUE(RawExec(file(), GetParam().sql));

    std::vector<std::string> resent;
    for (const LW_ARTICLE_DATA& w : failed())
        resent.push_back(w.myworkid + "|" + w.title);
    EXPECT_EQ(resent, (std::vector<std::string>{"L1|周报 L1", "L3|周报 L3"}));
    std::vector<std::string> entries;
    for (const LW_ARTICLE_DATA& w : listed(0))
        entries.push_back(w.myworkid);
    EXPECT_EQ(entries, (std::vector<std::string>{"L1", "L3"}));
}

// The text is unparsable, empty or missing altogether. In each case the row in the work table
// stays, so the work is still found but cannot be rebuilt.
INSTANTIATE_TEST_SUITE_P(
    Damage, LwSwapDBDamageTest,
    ::testing::Values(DamageCase{"notJson", "update attributes set strval='{not json' where myworkid='L2';"},
                      DamageCase{"empty", "update attributes set strval='' where myworkid='L2';"},
                      DamageCase{"noText", "delete from attributes where myworkid='L2';"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

// Failed works come with their creation time, oldest first, whatever order
// they were stored in.
TEST_F(LwSwapDBTest, failedWorksAreListedAndResentOldestFirstWithTheirCreationTime)
{
    // The expected order B, C, A matches neither the order of storing nor that of the ids, so only
    // sorting by creation time can produce it.
    const std::pair<const char*, int64_t> stored[] = {{"A", 300}, {"B", 100}, {"C", 200}};
    for (const auto& [id, ctime] : stored) {
        LW_ARTICLE_DATA w = work(id, 1);
        w.ctime = ctime;
        swap().AddSwapWork(w);
        swap().SetSwapWorkFailed(id, 1, "x");
    }
    // Joins id and time, so one comparison covers both the order and the creation time that was
    // read back.
    const auto describe = [](const std::vector<LW_ARTICLE_DATA>& works) {
        std::vector<std::string> out;
        for (const LW_ARTICLE_DATA& w : works)
            out.push_back(w.myworkid + "@" + std::to_string(w.ctime));
        return out;
    };
    const std::vector<std::string> expected{"B@100", "C@200", "A@300"};
    EXPECT_EQ(describe(listed(1)), expected);
    EXPECT_EQ(describe(failed()), expected);
}

// The row and its text go in together: a text that cannot be stored leaves
// no row that would be resent as an empty work.
TEST_F(LwSwapDBTest, aWorkWhoseTextCannotBeStoredLeavesNoRow)
{
    // A text row left behind under the same key refuses the new text.
    ASSERT_TRUE(RawExec(file(), "insert into attributes values('L1','L1',102,'{}');"));
    // The work row itself meets no conflict; only the text is refused. The row therefore has to be
    // taken back together with it.
    swap().AddSwapWork(work("L1", 0));
    EXPECT_TRUE(rows("select myworkid from work;").empty());
    // Shows that the failed store leaves the outbox usable, with nothing half open that would
    // block the next one.
    swap().AddSwapWork(work("L2", 0));
    EXPECT_EQ(rows("select myworkid from work;"), std::vector<std::string>{"L2"});
}

TEST_F(LwSwapDBTest, closedOutboxDoesNothing)
{
    swap().AddSwapWork(work("L1", 0));
    swap().SetSwapWorkFailed("L1", 1, "x");
    // L1 has failed by now and would be listed and resent if the outbox were still open.
    model->CloseAccount();
    ASSERT_FALSE(swap().IsOpen());
    swap().AddSwapWork(work("L2", 0));
    swap().DeleteSwapWork("L1");
    EXPECT_TRUE(listed(0).empty());
    EXPECT_TRUE(failed().empty());
    // Read from the file directly, which shows that neither the store of L2 nor the deletion of L1
    // got through.
    EXPECT_EQ(rows("select myworkid, status from work;"), std::vector<std::string>{"L1|-1"});
}

} // namespace

} // namespace lw_swap_db_test
