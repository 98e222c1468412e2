/*
 * Checks two ways of turning a millisecond timestamp into text: a short label relative to the
 * current day, and a full date and time to the minute. The relative cases replace the current time
 * with a test clock and compare each label twice, without and then with the Chinese catalogue.
 */
#include "client/app/TimeTexts.h"

#include "testing/LocalTime.h"
#include "testing/gui/TestClock.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace time_texts_test {

namespace {

using ovtest::localMs;

// The test runs with TZ=UTC (set by its CMake target).
class TimeTextsTest : public ::testing::Test {};

struct RelativeCase {
    const char* name;
    int64_t now;
    int64_t then;
    const char* text;
    const char* translated;
};

class TimeTextsRelativeTest : public TimeTextsTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(TimeTextsRelativeTest, labelsTheDayRelativeToToday)
{
    const RelativeCase& c = GetParam();
    // The clock is set before timeText runs, because the label depends on the current time as well
    // as on the argument.
    ovtest::TestClock clock(c.now);
    EXPECT_EQ(QString::fromUtf8(c.text), timeText(c.then));
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString(binary ? binary : ".") + "/bin/translation/LogIn_zh_CN.qm"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(QString::fromUtf8(c.translated), timeText(c.then));
    QCoreApplication::removeTranslator(&translator);
}

const int64_t kNow = localMs(2018, 1, 25, 10, 0);

// Calendar days decide, not elapsed hours: 23:59 on the 24th is "yesterday" at 10:00 on the 25th.
// Across a month boundary the previous day gets its date, so 31 January seen from 1 February is
// "1-31". The year appears only when it differs from the current one.
INSTANTIATE_TEST_SUITE_P(
    TimeTextsTest, TimeTextsRelativeTest,
    ::testing::Values(RelativeCase{"earlierToday", kNow, localMs(2018, 1, 25, 9, 5), "9:05", "9:05"},
                      RelativeCase{"yesterday", kNow, localMs(2018, 1, 24, 23, 59), "yesterday", "昨天"},
                      RelativeCase{"lastDayOfThePreviousMonth", localMs(2018, 2, 1, 8, 0),
                                   localMs(2018, 1, 31, 20, 0), "1-31", "1-31"},
                      RelativeCase{"thisYear", kNow, localMs(2018, 1, 3, 12, 0), "1-3", "1-3"},
                      RelativeCase{"lastYear", kNow, localMs(2017, 3, 7, 12, 0), "2017-3-7", "2017-3-7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTextsTest, fullDateAndTimeToTheMinute)
{
    EXPECT_EQ("1970-01-01 00:00", formatDateTimeMinutes(0));
    // 59999 ms is one short of a full minute, so the seconds are cut off, not rounded up to 09:06.
    EXPECT_EQ("2018-01-25 09:05", formatDateTimeMinutes(localMs(2018, 1, 25, 9, 5) + 59999));
    // A time before 1970 is valid input: minus one minute falls on the last minute of 1969.
    EXPECT_EQ("1969-12-31 23:59", formatDateTimeMinutes(-60000));
}

} // namespace

} // namespace time_texts_test
