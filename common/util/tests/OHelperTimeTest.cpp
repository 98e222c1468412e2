/*
 * Checks server time and the formatting of times, with wall clock and tick clock replaced by two
 * globals that the tests move by hand. The fixture fixes the time zone and the clocks, and a test
 * then sets the server time, which stands still until a clock is moved. Calendar cases pass local
 * dates through localMs, so expected texts can be read directly from the date. The two relative
 * formats run over tables of cases against the same current time.
 */
#include "common/util/OHelperTime.h"
#include "testing/LocalTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace o_helper_time_test {

namespace {

// Both are in milliseconds. They are globals because the clock functions take no argument through
// which a test could pass a value.
int64_t g_wall = 0;
int64_t g_tick = 0;

int64_t fakeWall()
{
    return g_wall;
}
int64_t fakeTick()
{
    return g_tick;
}

using ovtest::localMs;

class OHelperTimeTest : public ::testing::Test {
protected:
    // In the POSIX form "CST-8" means eight hours ahead of UTC, with no daylight saving time.
    // tzset must follow the change for the C library to take it up.
    void SetUp() override
    {
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
        g_wall = 1'000'000;
        g_tick = 5'000;
        OHelper::ClockSource source;
        source.wallMs = &fakeWall;
        source.tickMs = &fakeTick;
        OHelper::SetClockSource(&source);
    }
    // The clock source is process wide, so the fake clocks must not stay installed after the test.
    void TearDown() override { OHelper::SetClockSource(nullptr); }

    // Server time at the given local time, clocks standing still.
    void setNow(int64_t ms) { OHelper::SetServerTime(ms); }
};

TEST_F(OHelperTimeTest, serverTimeAdvancesWithTheClocks)
{
    OHelper::SetServerTime(1'700'000'000'000);
    g_wall += 2500;
    g_tick += 2500;
    EXPECT_EQ(1'700'000'002'500, OHelper::GetServerTime());
}

TEST_F(OHelperTimeTest, wallClockJumpIsIgnoredAndResynchronised)
{
    OHelper::SetServerTime(1'700'000'000'000);
    // The wall clock moves by 3601000 ms but the tick clock by only 1000. With the two so far
    // apart the ticks decide, and the server time advances by one second.
    g_wall += 3'600'000 + 1000; // set one hour ahead
    g_tick += 1000;
    EXPECT_EQ(1'700'000'001'000, OHelper::GetServerTime());
    // Counting goes on from the resynchronised base.
    g_wall += 500;
    g_tick += 500;
    EXPECT_EQ(1'700'000'001'500, OHelper::GetServerTime());
}

TEST_F(OHelperTimeTest, driftOfFifteenMillisecondsIsNotCorrected)
{
    OHelper::SetServerTime(1'700'000'000'000);
    // The clocks differ by 15 ms, which is still tolerated, so the wall clock's 1015 ms are used.
    g_wall += 1015;
    g_tick += 1000;
    EXPECT_EQ(1'700'000'001'015, OHelper::GetServerTime());
    // The difference is now 1016 - 1000 = 16, so the ticks decide and the result falls back by 15
    // ms. Reading the time before did not move the base, or only 1 ms would separate the clocks
    // here.
    g_wall += 1; // now 16 ms apart
    EXPECT_EQ(1'700'000'001'000, OHelper::GetServerTime());
}

TEST_F(OHelperTimeTest, beforeTheFirstSetItFollowsTheMonotonicClock)
{
    // A fresh process, so the bases are still 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test again in a new process, SetUp included. The tick clock is
    // thus at 5000 and the wall clock at 1000000, and the answer must be 5000.
    EXPECT_EXIT(std::exit(OHelper::GetServerTime() == g_tick ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(OHelperTimeTest, formatsCalendarTimes)
{
    // The added 12 ms show that milliseconds are padded to three digits, as ".012".
    const int64_t ms = localMs(2024, 3, 7, 9, 5, 4) + 12;
    EXPECT_EQ("2024-03-07 09:05:04", OHelper::FormatTimeMs(ms, false));
    EXPECT_EQ("2024-03-07 09:05:04.012", OHelper::FormatTimeMs(ms, true));
    // The hour is not padded but the minute is, so 09:05 becomes "9:05".
    EXPECT_EQ("9:05", OHelper::FormatHourMinute(ms));
}

TEST_F(OHelperTimeTest, weekdayNames)
{
    EXPECT_EQ("Sunday", OHelper::WeekdayName(0));
    EXPECT_EQ("Saturday", OHelper::WeekdayName(6));
    // Valid days run from 0 for Sunday to 6. Numbers on either side give a fixed text and must not
    // index past the names.
    EXPECT_EQ("Invalid weekday.", OHelper::WeekdayName(7));
    EXPECT_EQ("Invalid weekday.", OHelper::WeekdayName(-1));
}

TEST_F(OHelperTimeTest, todayAndDayStartFollowTheServerDate)
{
    setNow(localMs(2024, 3, 7, 15, 30));
    EXPECT_TRUE(OHelper::IsToday(localMs(2024, 3, 7, 0, 0)));
    EXPECT_FALSE(OHelper::IsToday(localMs(2024, 3, 6, 23, 59)));
    // The argument counts whole days back from the server's date: 0 is today's midnight and 2 is
    // that of 5 March.
    EXPECT_EQ(localMs(2024, 3, 7, 0, 0), OHelper::DayStartMs(0));
    EXPECT_EQ(localMs(2024, 3, 5, 0, 0), OHelper::DayStartMs(2));
}

// The local date and time to format, with the text expected when it is seen from relativeNow.
struct RelativeCase {
    const char* name;
    int year, month, day, hour, minute;
    const char* expected;
    int64_t then() const { return localMs(year, month, day, hour, minute); }
};

// Now: Friday 2024-03-15 15:30 local.
int64_t relativeNow()
{
    return localMs(2024, 3, 15, 15, 30);
}

// The fixture brings the fixed clocks and time zone, and the second base adds the case parameter.
class OHelperTimeRelativeTest : public OHelperTimeTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(OHelperTimeRelativeTest, formatsRelativeToTheServerDate)
{
    setNow(relativeNow());
    EXPECT_EQ(GetParam().expected, OHelper::FormatRelativeTime(GetParam().then()));
}

// The calendar date decides, not the hours passed: 23:00 on the 14th is only 16.5 hours back, yet
// it is "yesterday". Month and day are not padded here, and the year appears only when it differs.
INSTANTIATE_TEST_SUITE_P(OHelperTimeTest, OHelperTimeRelativeTest,
                         ::testing::Values(RelativeCase{"earlierToday", 2024, 3, 15, 9, 5, "9:05"},
                                           RelativeCase{"yesterday", 2024, 3, 14, 23, 0, "yesterday"},
                                           RelativeCase{"sameYear", 2024, 3, 2, 8, 0, "3-2"},
                                           RelativeCase{"lastDayOfPreviousMonth", 2024, 2, 29, 8, 0, "2-29"},
                                           RelativeCase{"otherYear", 2023, 1, 9, 8, 0, "2023-1-9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A class of its own keeps this table apart from the other one, although both use the same case
// type.
class OHelperTimeRelativeWeekTest : public OHelperTimeTest,
                                    public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(OHelperTimeRelativeWeekTest, formatsWithWeekdaysOfTheCurrentWeek)
{
    setNow(relativeNow());
    EXPECT_EQ(GetParam().expected, OHelper::FormatRelativeTimeWeek(GetParam().then()));
}

// Weeks begin on Sunday, so 10 March still gets its weekday name while Saturday the 9th gets a
// date. "yesterday" takes precedence over "Thursday". Unlike the other format, the day is padded
// to two digits, and so is the month when the year is shown.
INSTANTIATE_TEST_SUITE_P(OHelperTimeTest, OHelperTimeRelativeWeekTest,
                         ::testing::Values(RelativeCase{"earlierToday", 2024, 3, 15, 9, 5, "9:05"},
                                           RelativeCase{"yesterday", 2024, 3, 14, 8, 0, "yesterday"},
                                           RelativeCase{"tuesdaySameWeek", 2024, 3, 12, 8, 0, "Tuesday"},
                                           RelativeCase{"sundayStartOfWeek", 2024, 3, 10, 8, 0, "Sunday"},
                                           RelativeCase{"saturdayOfLastWeek", 2024, 3, 9, 8, 0, "3-09"},
                                           RelativeCase{"eightDaysBack", 2024, 3, 7, 8, 0, "3-07"},
                                           RelativeCase{"otherMonth", 2024, 2, 29, 8, 0, "2-29"},
                                           RelativeCase{"otherYear", 2023, 1, 9, 8, 0, "2023-01-09"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace o_helper_time_test
