#include "MsgDBFixture.h"

#include "testing/LogReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

namespace msg_db_search_test {

namespace {

class MsgDBSearchTest : public MsgDBFixture {
protected:
    void SetUp() override
    {
        MsgDBFixture::SetUp();
        addMsg("a", "r@im", 10, 7, 1, "100% sure");
        addMsg("b", "r@im", 20, 0, 1, "file_name.txt");
        addMsg("c", "s@im", 30, 8, 1, "Hello World");
        addMsg("d", "s@im", 40, 8, 0, "hello event");
        addMsg("e", "r@im", 50, 7, 1, "\xC3\x84pfel");
        addMsg("f", "r@im", 60, 7, 1, "back\\slash");
        addMsg("g", "s@im", 70, 8, 1, "");
    }
};

std::string hitIds(const std::vector<Orvan::MsgSearchItem>& hits)
{
    std::string text;
    for (const Orvan::MsgSearchItem& hit : hits)
        text += hit.id;
    return text;
}

struct KeyCase {
    const char* name;
    const char* key;
    const char* hits;
};

class MsgDBSearchKeyTest : public MsgDBSearchTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MsgDBSearchKeyTest, keyMatchesLiterallyInsideTheText)
{
    const KeyCase& c = GetParam();
    const auto hits = db.GetSrchMsgsTimePeriod(c.key, 0, 100);
    EXPECT_EQ(hitIds(hits), c.hits);
    EXPECT_EQ(db.GetSrchMsgPeriodCount(c.key, 0, 100), static_cast<int>(std::string(c.hits).size()));
}

INSTANTIATE_TEST_SUITE_P(Keys, MsgDBSearchKeyTest,
                         ::testing::Values(KeyCase{"percentIsLiteral", "%", "a"},
                                           KeyCase{"underscoreIsLiteral", "_", "b"},
                                           KeyCase{"percentInWord", "0% s", "a"},
                                           KeyCase{"underscoreInWord", "e_n", "b"},
                                           KeyCase{"backslashIsLiteral", "k\\s", "f"},
                                           KeyCase{"emptyKeyMatchesEverything", "", "abcdefg"},
                                           KeyCase{"asciiCaseIgnored", "HELLO", "cd"},
                                           KeyCase{"nonAsciiExact", "\xC3\xA4pfel", ""},
                                           KeyCase{"nonAsciiSame", "\xC3\x84pf", "e"},
                                           KeyCase{"quoteIsHarmless", "' or 1=1 --", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBSearchTest, windowBoundsAreInclusiveAndRoomsFilter)
{
    EXPECT_EQ(hitIds(db.GetSrchMsgsTimePeriod("l", 20, 40)), "bcd");
    EXPECT_EQ(hitIds(db.GetSrchMsgsTimePeriodByRoom("l", "s@im", 0, 100)), "cd");
    EXPECT_EQ(db.GetSrchMsgPeriodCountByRoom("l", "r@im", 0, 100), 3);
    const auto hits = db.GetSrchMsgsTimePeriodByRoom("World", "s@im", 30, 30);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].time, 30);
    EXPECT_EQ(hits[0].room_id, "s@im");
    EXPECT_EQ(hits[0].from_uid, 8u);
    EXPECT_EQ(hits[0].type, 1);
    EXPECT_EQ(hits[0].text, "Hello World");
}

TEST_F(MsgDBSearchTest, briefAndCountWithEndsLeaveOutEventLines)
{
    const auto briefs = db.GetSrchMsgsBrief("hello", 0, 100);
    ASSERT_EQ(briefs.size(), 1u);
    EXPECT_EQ(briefs[0].count, 1);
    EXPECT_EQ(briefs[0].room_id, "s@im");
    int64_t newest = -1;
    int64_t oldest = -1;
    EXPECT_EQ(db.GetSearchResultCntON("l", 0, 100, newest, oldest), 4);
    EXPECT_EQ(oldest, 20);
    EXPECT_EQ(newest, 60);
    EXPECT_EQ(db.GetSearchResultCntONByRoom("hello", "s@im", 0, 100, newest, oldest), 2);
    EXPECT_EQ(oldest, 30);
    EXPECT_EQ(newest, 40);
    EXPECT_EQ(db.GetSearchResultCntON("nothing", 0, 100, newest, oldest), 0);
    EXPECT_EQ(newest, 0);
    EXPECT_EQ(oldest, 0);
}

// Hits stored out of time order, two of them at one time: a window holding the
// whole history reads the table in one pass, a narrower one reads the time
// index, and both give the hits in time order, then in the order stored.
TEST_F(MsgDBSearchTest, wholeHistoryAndNarrowerWindowsGiveTheSameHits)
{
    addMsg("h", "s@im", 15, 8, 1, "hello late");
    addMsg("i", "r@im", 30, 7, 1, "hello twin");
    addMsg("j", "r@im", 12, 7, 1, "hello again");
    const std::pair<int64_t, int64_t> windows[] = {{0, 100}, {10, 70}, {12, 40}};
    for (const auto& [from, to] : windows) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        EXPECT_EQ(hitIds(db.GetSrchMsgsTimePeriod("hello", from, to)), "jhcid");
        EXPECT_EQ(db.GetSrchMsgPeriodCount("hello", from, to), 5);
        int64_t newest = -1;
        int64_t oldest = -1;
        EXPECT_EQ(db.GetSearchResultCntON("hello", from, to, newest, oldest), 4);
        EXPECT_EQ(oldest, 30);
        EXPECT_EQ(newest, 12);
    }
    EXPECT_EQ(hitIds(db.GetSrchMsgsTimePeriod("hello", 13, 100)), "hcid");
    EXPECT_EQ(db.GetSrchMsgPeriodCount("hello", 0, 14), 1);
}

struct ShiftCase {
    const char* name;
    int64_t position;
    int n;
    bool forward;
    int64_t expected;
};

class MsgDBSearchShiftTest : public MsgDBSearchTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(MsgDBSearchShiftTest, timeOfTheNthHitFromAPosition)
{
    const ShiftCase& c = GetParam();
    EXPECT_EQ(db.GetSrchMsgShiftTime("l", 10, 60, c.position, c.n, c.forward), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Shifts, MsgDBSearchShiftTest,
                         ::testing::Values(ShiftCase{"zeroIsFirst", 20, 0, true, 20},
                                           ShiftCase{"oneIsFirst", 20, 1, true, 20},
                                           ShiftCase{"thirdForward", 15, 3, true, 40},
                                           ShiftCase{"secondBackward", 40, 2, false, 30},
                                           ShiftCase{"pastTheHits", 20, 9, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgDBSearchTest, shiftWithinOneRoom)
{
    EXPECT_EQ(db.GetSrchMsgShiftTimeByRoom("l", "r@im", 0, 100, 0, 2, true), 50);
    EXPECT_EQ(db.GetSrchMsgShiftTimeByRoom("l", "r@im", 0, 100, 100, 1, false), 60);
}

// A connection on which the search's match cannot be added: a function of
// its name is there already (an extension of the process adds one to every
// new connection of the store's file) and a statement using it still runs,
// which SQLite refuses to replace.
std::string g_heldFile;
sqlite3_stmt* g_running = nullptr;

int holdTheMatch(sqlite3* db, char**, const sqlite3_api_routines*)
{
    const char* file = sqlite3_db_filename(db, "main");
    if (g_running || !file || g_heldFile != file)
        return SQLITE_OK;
    sqlite3_create_function_v2(
        db, "ov_holds", 2, SQLITE_UTF8, nullptr,
        [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 0); }, nullptr,
        nullptr, nullptr);
    sqlite3_prepare_v2(db, "select ov_holds('a', 'b') union all select 1", -1, &g_running, nullptr);
    sqlite3_step(g_running);
    // The open goes on only when the connection's last result is a success.
    sqlite3_exec(db, "select 1", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

// Without its match every search would find nothing: the store does not open
// and says why, rather than answer "nothing found".
TEST_F(MsgDBSearchTest, storeWhoseMatchCannotBeAddedDoesNotOpen)
{
    db.CloseDB();
    g_heldFile = path;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&holdTheMatch));
    const bool opened = db.Open(path);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&holdTheMatch));
    ASSERT_NE(g_running, nullptr);
    sqlite3_finalize(g_running);
    g_running = nullptr;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(ovtest::logHasLine(logLines("core-sqlite"),
                                   {"the search's match function could not be added", "active statements"}));
    // Opened again as usual, the store finds what it holds.
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(hitIds(db.GetSrchMsgsTimePeriod("hello", 0, 100)), "cd");
}

} // namespace

} // namespace msg_db_search_test
