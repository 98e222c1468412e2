/*
 * Checks the formatting of fixed times against exact text, and the current time against its shape
 * and against the system clock. The parameterized cases run in UTC, so they don't depend on the
 * machine's time zone. One test changes the process-wide TZ variable and puts it back before it
 * asserts anything. The remaining tests cover the edges of the pattern table and buffers too small
 * for the full text.
 */
#include "base/clock/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>

namespace clock_test {
namespace {

// 2016-05-04 09:08:07 UTC.
const int64_t kSeconds = 1462352887;

struct FormatCase {
    const char* name;
    int64_t value;
    int precision;
    int code;
    std::string expected;
};

class ClockTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClockTest, formatsTimeWithPatternAndFraction)
{
    const FormatCase& c = GetParam();
    char buffer[128];
    // The returned length excludes the terminator, so it must equal the length of the expected
    // string.
    const size_t n = kqwf::format_time(c.value, buffer, sizeof(buffer), c.precision, c.code, true);
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, c.expected.size());
}

// The cases pair a unit with a code that may want more or fewer digits than the unit has. Seven
// milliseconds with code 14 give .007000000, and nanoseconds with code 12 are cut to .987. The
// lambda turns name into the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Codes, ClockTest,
    ::testing::Values(
        FormatCase{"millisCode12", kSeconds * 1000 + 42, 1, 12, "2016-05-04 09:08:07.042"},
        FormatCase{"millisCode15", kSeconds * 1000 + 42, 1, 15, "2016-05-04 090807.042"},
        FormatCase{"secondsCode12PadsZeros", kSeconds, 0, 12, "2016-05-04 09:08:07.000"},
        FormatCase{"millisCode14PadsSixZeros", kSeconds * 1000 + 7, 1, 14, "2016-05-04 09:08:07.007000000"},
        FormatCase{"microsCode13", kSeconds * 1000000 + 123456, 2, 13, "2016-05-04 09:08:07.123456"},
        FormatCase{"microsCode17", kSeconds * 1000000 + 123456, 2, 17, "2016-05-04 090807.123456000"},
        FormatCase{"nanosCode12TakesMillis", kSeconds * 1000000000 + 987654321, 3, 12, "2016-05-04 09:08:07.987"},
        FormatCase{"nanosCode8", kSeconds * 1000000000 + 987654321, 3, 8, "May 04 09:08:07.987654321"},
        FormatCase{"secondsCode7", kSeconds, 0, 7, "May 04 09:08:07.000000"},
        FormatCase{"code9NoFraction", kSeconds * 1000 + 42, 1, 9, "2016-05-04 09:08:07"},
        FormatCase{"code10NoFraction", kSeconds, 0, 10, "2016-05-04 090807"},
        FormatCase{"code3", kSeconds, 0, 3, "Wed, 04 May 2016 09:08:07 +0000"},
        FormatCase{"codeWithoutPattern", kSeconds, 0, 22, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockFormat, patternTableHas22Codes)
{
    EXPECT_STREQ(kqwf::time_pattern(0), "%a %b %d %H:%M:%S %Y");
    EXPECT_STREQ(kqwf::time_pattern(12), "%Y-%m-%d %H:%M:%S");
    EXPECT_STREQ(kqwf::time_pattern(21), "%a, %d %b %Y %H:%M:%S %Z");
    // 22 and -1 are the nearest codes outside the table on either side.
    EXPECT_EQ(kqwf::time_pattern(22), nullptr);
    EXPECT_EQ(kqwf::time_pattern(-1), nullptr);
}

TEST(ClockFormat, localTimeFollowsTimeZone)
{
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards old
    // only tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    // POSIX zone strings count the offset westward, so "UTC-2" is two hours ahead of UTC and
    // 09:08:07 becomes 11:08:07. localtime_r need not reread TZ by itself, hence the tzset calls.
    setenv("TZ", "UTC-2", 1);
    tzset();
    char buffer[64];
    kqwf::format_time(kSeconds * 1000 + 42, buffer, sizeof(buffer), 1, 12, false);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_STREQ(buffer, "2016-05-04 11:08:07.042");
}

TEST(ClockFormat, neverWritesPastSmallBuffer)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof(buffer));
    // The date and time take 19 characters and fit in 21 bytes, but the fraction would need 24, so
    // it is left out. Byte 21 is the first one outside the stated size and must keep its 'x'.
    const size_t n = kqwf::format_time(kSeconds * 1000, buffer, 21, 1, 12, true);
    EXPECT_LT(n, 21u);
    EXPECT_EQ(buffer[21], 'x');
    EXPECT_EQ(kqwf::format_time(kSeconds, buffer, 0, 0, 9, true), 0u);
}

TEST(ClockFormat, formatNowGivesLogStamp)
{
    char buffer[128];
    const size_t n = kqwf::format_now(buffer, sizeof(buffer), 1, 12, false);
    // 19 characters of date and time, the point and 3 digits make 23. Code 15 has no colons in the
    // time, which gives 21.
    EXPECT_EQ(n, 23u);
    EXPECT_TRUE(std::regex_match(buffer, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})"))) << buffer;
    EXPECT_EQ(kqwf::format_now(buffer, sizeof(buffer), 1, 15, false), 21u);
    EXPECT_TRUE(std::regex_match(buffer, std::regex(R"(\d{4}-\d\d-\d\d \d{6}\.\d{3})"))) << buffer;
}

TEST(ClockNow, followsSystemClock)
{
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    const uint64_t ms = kqwf::tick_count_ms();
    const int64_t ns = kqwf::now_ns();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // The calls lie between two readings of the system clock. All values are cut to whole
    // milliseconds, so equality is allowed at both ends.
    EXPECT_GE(ms, static_cast<uint64_t>(before));
    EXPECT_LE(ms, static_cast<uint64_t>(after));
    EXPECT_GE(ns / 1000000, before);
    EXPECT_LE(ns / 1000000, after);
}

}  // namespace

} // namespace clock_test
