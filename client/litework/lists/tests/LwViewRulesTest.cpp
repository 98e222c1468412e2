// The lists' widget-free rules: the task reminder's choice of text, the
// calendar key it compares, the picture ids of a new work made URLs, and the
// wheel gesture that pages back.
#include "client/litework/lists/LwListPaging.h"
#include "client/litework/lists/LwViewRules.h"

#include "core/litework/LwRecords.h"

#include <gtest/gtest.h>

namespace lw_view_rules_test {

namespace {

const QString kDueSoon = QStringLiteral("您有一个任务即将到期");
const QString kOverdue = QStringLiteral("您有一个任务已超期");

// A fixed morning in local time keeps the cases independent of the day they run on.
const QDateTime kNow(QDate(2026, 5, 8), QTime(9, 30));

// Milliseconds of a full hour, counted in days from kNow: at(-1) is 7 May 18:00, and at(0, 1) is 8
// May 01:00, earlier than kNow but on the same day.
qint64 at(int dayOffset, int hour = 18)
{
    return QDateTime(kNow.date().addDays(dayOffset), QTime(hour, 0)).toMSecsSinceEpoch();
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An empty expected text means no reminder.
struct ReminderCase {
    const char* name;
    qint64 expires;
    int advance;
    int status;
    // When the user was last reminded, in milliseconds; 0 if that has not happened yet.
    qint64 remindedAt;
    QString expected;
};

class TaskReminderTest : public ::testing::TestWithParam<ReminderCase> {};

TEST_P(TaskReminderTest, choosesTheTextByTheCalendarDay)
{
    const ReminderCase& c = GetParam();
    LWCORE::LW_ARTICLE_DATA task;
    task.expires = c.expires;
    task.advance_time = c.advance;
    task.taskstatus = c.status;
    task.remindvalue = c.remindedAt;
    EXPECT_EQ(c.expected, taskReminderText(task, kNow));
}

// The advance counts in whole days: with 2 days, a task due on the 11th starts reminding on the
// 9th and stays silent on the 8th, while one due on the 10th reminds today. A reminder given today
// silences the task, one from yesterday does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskReminderTest,
    ::testing::Values(ReminderCase{"dueTodayWithoutAdvance", at(0), 0, 0, 0, kDueSoon},
                      ReminderCase{"dueTodayEarlierThanNow", at(0, 1), 0, 0, 0, kDueSoon},
                      ReminderCase{"dueYesterday", at(-1), 1, 0, 0, kOverdue},
                      ReminderCase{"dueInAWeekAdvanceSeven", at(7), 7, 0, 0, kDueSoon},
                      ReminderCase{"dueInThreeDaysAdvanceTwo", at(3), 2, 0, 0, QString()},
                      ReminderCase{"dueInTwoDaysAdvanceTwo", at(2), 2, 0, 0, kDueSoon},
                      ReminderCase{"remindedEarlierToday", at(0), 1, 0, at(0, 1), QString()},
                      ReminderCase{"overdueRemindedYesterday", at(-3), 1, 0, at(-1), kOverdue},
                      ReminderCase{"closed", at(0), 1, 1, 0, QString()},
                      ReminderCase{"withoutEndTime", 0, 1, 0, 0, QString()}),
    [](const ::testing::TestParamInfo<ReminderCase>& info) { return std::string(info.param.name); });

// With padding 20260930 sorts before 20261001. Without it 2026930 would sort after 2026101.
TEST(LwDateKeyTest, padsMonthAndDaySoKeysCompareAsText)
{
    EXPECT_EQ(QStringLiteral("20260508"), lwDateKey(kNow));
    EXPECT_LT(lwDateKey(QDateTime(QDate(2026, 9, 30), QTime())), lwDateKey(QDateTime(QDate(2026, 10, 1), QTime())));
}

// The ids and URLs are chosen to upset a pattern replacement: the dot in B.2 must not match BX2,
// and the backslash and 1 in the second URL must arrive as they are, not as a group reference. A1
// occurs twice and both are replaced.
TEST(ReplaceImageIdsTest, makesEveryIdReferenceItsUrlAndLeavesOthers)
{
    const std::string html = "<p><img id=\"A1\"=x><img id=\"B.2\"=y><img id=\"BX2\"=z><img id=\"A1\"=w></p>";
    const std::string out = replaceImageIdsByUrls(html, {{"A1", "https://h/a.png"}, {"B.2", "https://h/b\\1.png"}});
    EXPECT_EQ("<p><img src=\"https://h/a.png\"=x><img src=\"https://h/b\\1.png\"=y><img id=\"BX2\"=z>"
              "<img src=\"https://h/a.png\"=w></p>",
              out);
}

// A negative delta turns downward. Time is passed in with the step, so no case has to wait.
struct WheelStep {
    int delta;
    qint64 atMs;
    bool fires;
};

struct WheelCase {
    const char* name;
    std::vector<WheelStep> steps;
    // What is left of the sum after the last step; firing sets it back to 0.
    int sumAfter;
};

class WheelGestureTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelGestureTest, firesOnQuickDownwardTurns)
{
    LwWheelGesture gesture;
    int i = 0;
    for (const WheelStep& step : GetParam().steps)
        EXPECT_EQ(step.fires, gesture.step(step.delta, step.atMs)) << "step " << i++;
    EXPECT_EQ(GetParam().sumAfter, gesture.sum());
}

// Two downward notches of 120 make 240 and fire. A notch 150 ms after the last one clears the sum
// and is not counted itself, so in the third case the notches at 1200 and 1250 are the pair that
// fires.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelGestureTest,
    ::testing::Values(
        WheelCase{"twoNotches50MsApart", {{-120, 1000, false}, {-120, 1050, true}}, 0},
        WheelCase{"twoNotches150MsApartStartOver", {{-120, 1000, false}, {-120, 1150, false}}, 0},
        WheelCase{"pauseThenTwoQuickNotches",
                  {{-120, 1000, false}, {-120, 1150, false}, {-120, 1200, false}, {-120, 1250, true}},
                  0},
        WheelCase{"upwardTurnsAdd", {{120, 1000, false}, {120, 1010, false}}, 240},
        WheelCase{"aboveFourHundredEightyIsDropped",
                  {{480, 1000, false}, {120, 1010, false}, {-120, 1020, false}},
                  0},
        WheelCase{"oneBigDownwardStepFiresAtOnce", {{-240, 1000, true}}, 0},
        WheelCase{"clockGoingBackCountsAsQuick", {{-120, 1000, false}, {-120, 900, true}}, 0}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace lw_view_rules_test
