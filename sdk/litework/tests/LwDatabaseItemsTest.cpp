/*
 * Checks which rows the cache database leaves behind when several works, replies and attributes
 * are written in one call, both when it succeeds and when one statement fails. Small builders make
 * the records, the fixture writes them through its own database object, and the expected rows are
 * compared as text read through a separate connection, which sees committed data only. Failures
 * come from SQLite triggers that abort a chosen insert or update, so the tests can tell a
 * rolled-back write from a partly kept one.
 */
#include "sdk/litework/attribute.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/tests/LwCacheRows.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw_database_items_test {
namespace {

using ov::litework::AttributePtr;
using ov::litework::CAttribute;
using ov::litework::CLWDatabase;
using ov::litework::reply_record;
using ov::litework::work_record;
using Rows = std::vector<std::string>;

namespace {

// Both times default to 0, which is why rows of attributes built without them end in "|0|0".
AttributePtr attribute(int64_t cateid, int attrid, int64_t masterid, int64_t slaveid, int64_t value,
                       const char* strval, int64_t ctime = 0, int64_t mtime = 0)
{
    AttributePtr made(new CAttribute());
    made->set_cateid(cateid);
    made->set_attrid(attrid);
    made->set_masterid(masterid);
    made->set_slaveid(slaveid);
    made->set_value(value);
    made->set_strval(strval);
    made->set_ctime(ctime);
    made->set_mtime(mtime);
    return made;
}

// The creation time is derived from the id, so work 2 reads back with ctime 20; only mtime is the
// caller's choice.
work_record work(int64_t workid, int32_t type, int32_t status, int64_t mtime, std::vector<AttributePtr> attributes)
{
    work_record record;
    record.workid = workid;
    record.type = type;
    record.status = status;
    record.ctime = workid * 10;
    record.mtime = mtime;
    record.attributes = std::move(attributes);
    return record;
}

// Times follow from the reply id: reply 50 gets ctime 500 and mtime 501. The status is left at the
// record's default, which the tests read back as 0.
reply_record reply(int64_t workid, int64_t replyid, std::vector<AttributePtr> attributes)
{
    reply_record record;
    record.workid = workid;
    record.replyid = replyid;
    record.ctime = replyid * 10;
    record.mtime = replyid * 10 + 1;
    record.attributes = std::move(attributes);
    return record;
}

// Works, replies and attributes written into a fresh lw.db3 and read back
// through a second connection. A trigger made through the cache's own
// connection refuses any attribute whose text is "refused", so that one
// statement of a write fails the way a full disk or a lock would.
class LwDatabaseItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file must be opened first: the trigger needs the attributes table to exist, and it
        // is stored in this file's schema.
        db.reopen(dir.file("lw.db3"));
        db.connection().execute("CREATE TRIGGER refuse BEFORE INSERT ON attributes WHEN NEW.strval='refused' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    Rows rows(const std::string& sql, int columns) const
    {
        return lwtest::cacheRows(dir.file("lw.db3"), sql, columns);
    }
    Rows works() const { return rows("select workid, type, status, ctime, mtime from work order by workid", 5); }
    Rows replies() const
    {
        return rows("select workid, replyid, status, ctime, mtime from reply order by replyid", 5);
    }
    // Sorted by masterid before attrid, so expected lists have to follow that order.
    Rows attributes() const
    {
        return rows("select cateid, attrid, masterid, slaveid, value, strval, ctime, mtime from attributes "
                    "order by cateid, masterid, attrid, slaveid",
                    8);
    }

    ovtest::TempDir dir;
    CLWDatabase db;
};

// The second save holds a null attribute, which is skipped, and does not name the 104 row, which
// stays: saving replaces rows by key and does not clear the work's other attributes first.
TEST_F(LwDatabaseItemsTest, aPostedWorkIsSavedLiveWithItsAttributesAsTheyStand)
{
    db.save_work(9, 1, 500, {attribute(9, 101, 9, 0, 0, "Title", 500, 500), attribute(9, 104, 9, 3, 0, "Ann")});
    EXPECT_EQ(works(), Rows{"9|1|0|500|0"});
    EXPECT_EQ(attributes(), (Rows{"9|101|9|0|0|Title|500|500", "9|104|9|3|0|Ann|0|0"}));

    db.save_work(9, 2, 600, {AttributePtr(), attribute(9, 101, 9, 0, 0, "Again", 600, 600)});
    EXPECT_EQ(works(), Rows{"9|2|0|600|0"});
    EXPECT_EQ(attributes(), (Rows{"9|101|9|0|0|Again|600|600", "9|104|9|3|0|Ann|0|0"}));
}

TEST_F(LwDatabaseItemsTest, savedWorksKeepTheirOwnStatusAndTimes)
{
    db.save_works({work(1, 2, 0, 11, {attribute(1, 102, 1, 0, 0, "{}")}), work(2, 2, -1, 22, {})});
    EXPECT_EQ(works(), (Rows{"1|2|0|10|11", "2|2|-1|20|22"}));
    EXPECT_EQ(attributes(), Rows{"1|102|1|0|0|{}|0|0"});
}

// Work 1 stands in both lists; the row ends with mtime 12 and the edited title, so the second list
// has to be written after the first.
TEST_F(LwDatabaseItemsTest, aPullSavesWorksChangedAndDeletedWorksAndPersonalAttributes)
{
    db.save_work_pull({work(1, 1, 0, 11, {attribute(1, 101, 1, 0, 0, "One")})},
                      {work(1, 1, 0, 12, {attribute(1, 101, 1, 0, 0, "One edited")}), work(2, 1, -1, 21, {})},
                      {attribute(77, 301, 77, 1, 1, "")});
    EXPECT_EQ(works(), (Rows{"1|1|0|10|12", "2|1|-1|20|21"})) << "a deleted work keeps its row";
    EXPECT_EQ(attributes(), (Rows{"1|101|1|0|0|One edited|0|0", "77|301|77|1|1||0|0"}));
}

// The refused text sits in the last list, so works 1 and 2 are already written when it fails and
// have to be rolled back with it.
TEST_F(LwDatabaseItemsTest, aPullWhoseLastStatementFailsIsUndoneWhole)
{
    db.save_work_pull({work(1, 1, 0, 11, {attribute(1, 101, 1, 0, 0, "One")})}, {work(2, 1, 0, 21, {})},
                      {attribute(77, 301, 77, 1, 1, "refused")});
    EXPECT_TRUE(works().empty());
    EXPECT_TRUE(attributes().empty());
}

// Here the refused attribute is followed by statements that succeed. Only its own row is missing:
// the attribute after it, work 2 and the personal attribute are committed.
TEST_F(LwDatabaseItemsTest, aPullFailingEarlierKeepsTheRowsAroundTheFailure)
{
    db.save_work_pull(
        {work(1, 1, 0, 11, {attribute(1, 101, 1, 0, 0, "refused"), attribute(1, 102, 1, 0, 0, "Body")})},
        {work(2, 1, 0, 21, {})}, {attribute(77, 301, 77, 1, 1, "")});
    EXPECT_EQ(works(), (Rows{"1|1|0|10|11", "2|1|0|20|21"}));
    EXPECT_EQ(attributes(), (Rows{"1|102|1|0|0|Body|0|0", "77|301|77|1|1||0|0"}));
}

// Reply 51 fails on its second attribute, which also takes back its reply row and the attribute
// "second"; replies 50 and 52 are untouched.
TEST_F(LwDatabaseItemsTest, eachReplyIsItsOwnTransaction)
{
    db.save_replys({reply(5, 50, {attribute(5, 201, 50, 0, 0, "first")}),
                    reply(5, 51, {attribute(5, 201, 51, 0, 0, "second"), attribute(5, 203, 51, 8, 0, "refused")}),
                    reply(5, 52, {attribute(5, 201, 52, 0, 0, "third")})});
    EXPECT_EQ(replies(), (Rows{"5|50|0|500|501", "5|52|0|520|521"}));
    EXPECT_EQ(attributes(), (Rows{"5|201|50|0|0|first|0|0", "5|201|52|0|0|third|0|0"}));
}

TEST_F(LwDatabaseItemsTest, anUpdateRewritesTheTextsRetiresAttachmentsAndSavesWhatCameBack)
{
    db.save_work(9, 1, 100,
                 {attribute(9, 101, 9, 0, 0, "old title", 100, 100), attribute(9, 102, 9, 0, 0, "old body", 100, 100),
                  attribute(9, 103, 9, 1, 0, "a.png", 100, 100), attribute(9, 103, 9, 2, 0, "b.png", 100, 100)});
    db.save_work(8, 1, 100, {attribute(8, 101, 8, 0, 0, "other", 100, 100)});

    // Made with ids of 0: the row to change is found by the work id passed to the call, while
    // ctime stays 100 and mtime becomes 700. The null body leaves the 102 row alone. Attachments 1
    // and 2 are retired before the returned ones are saved; in the other order the new "b2.png"
    // would end with value -1 too.
    const AttributePtr title = attribute(0, 101, 0, 0, 0, "new title");
    db.save_work_update(9, 700, title.get(), nullptr, {attribute(9, 103, 9, 2, 0, "b2.png", 650, 650)},
                        {attribute(9, 2100, 9, 0, 1, "", 0, 700)});
    EXPECT_EQ(works(), (Rows{"8|1|0|100|0", "9|1|0|100|700"}));
    EXPECT_EQ(attributes(), (Rows{"8|101|8|0|0|other|100|100", "9|101|9|0|0|new title|100|700",
                                  "9|102|9|0|0|old body|100|100", "9|103|9|1|-1|a.png|100|700",
                                  "9|103|9|2|0|b2.png|650|650", "9|2100|9|0|1||0|700"}));

    // Work 8 has no 102 row, and the text is written as an update of an existing row, so the count
    // stays 1.
    const AttributePtr body = attribute(0, 102, 0, 0, 0, "no row");
    db.save_work_update(8, 800, nullptr, body.get(), {}, {});
    EXPECT_EQ(rows("select count(*) from attributes where masterid=8", 1), Rows{"1"}) << "no text row is made";
}

TEST_F(LwDatabaseItemsTest, aFailedUpdateLeavesTheWorkAsItWas)
{
    db.save_work(9, 1, 100, {attribute(9, 101, 9, 0, 0, "title", 100, 100), attribute(9, 103, 9, 1, 0, "a.png")});
    const Rows before = attributes();
    // Aborts the step that moves the work's time, so a title already rewritten in the same call
    // has to be rolled back.
    db.connection().execute("CREATE TRIGGER frozen BEFORE UPDATE OF mtime ON work BEGIN SELECT RAISE(ABORT, "
                            "'frozen'); END");
    const AttributePtr title = attribute(0, 101, 0, 0, 0, "new title");
    db.save_work_update(9, 700, title.get(), nullptr, {}, {});
    EXPECT_EQ(attributes(), before);
}

} // namespace

} // namespace
} // namespace lw_database_items_test
