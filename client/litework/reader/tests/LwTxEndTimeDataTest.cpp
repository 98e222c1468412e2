// The task period bar: the elapsed share at the moment it was set, the
// labels, and the closed stamp.
#include "client/litework/reader/LwTxEndTimeData.h"

#include "client/framework/Skin.h"
#include "core/litework/LwRecords.h"
#include "testing/LocalTime.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/TestClock.h"

#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_tx_end_time_data_test {

namespace {

using ovtest::PaintRecorder;

// One day in milliseconds, 86,400,000; the LL makes the last multiplication 64-bit.
const int64_t kDay = 24 * 3600 * 1000LL;
const int64_t kStart = ovtest::localMs(2024, 3, 1, 9, 0);
// Built from kStart, so it must stay below it: constants set at run time are initialised in the
// order of their declaration.
const int64_t kEnd = kStart + 10 * kDay;

// The clock is a member, so every test begins at kStart and moves time itself. A period reads the
// time in setArticle, so the clock has to be set before that call.
class LwTxEndTimeDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    // status ends up in taskstatus, where 1 makes the period closed, as the stamp test shows.
    static LWCORE::LW_ARTICLE_DATA task(int64_t start, int64_t end, int status = 0)
    {
        LWCORE::LW_ARTICLE_DATA w;
        w.type = 1;
        w.ctime = start;
        w.expires = end;
        w.taskstatus = status;
        return w;
    }
    std::unique_ptr<PaintRecorder> paint(LwTxEndTimeData& period)
    {
        auto rec = std::make_unique<PaintRecorder>(QSize(700, 400));
        QPainter painter(rec.get());
        period.paintBlock(&painter, QRect(20, 100, 600, 20), doc.firstBlock(), 0);
        return rec;
    }
    // Finds a picture by its top left corner, rounded to whole pixels, and gives null if none
    // starts there. The pointer leads into the recorder's own list, so it must not outlive rec.
    const PaintRecorder::Picture* pictureAt(const PaintRecorder& rec, const QPoint& topLeft)
    {
        for (const PaintRecorder::Picture& p : rec.pictures()) {
            if (p.target.topLeft().toPoint() == topLeft)
                return &p;
        }
        return nullptr;
    }

    ovtest::TestClock clock{kStart};
    QTextDocument doc;
};

TEST_F(LwTxEndTimeDataTest, progressIsTheElapsedShareAtTheTimeItWasSet)
{
    struct Case {
        const char* name;
        int64_t start, end, now;
        double progress;
        int length;
    };
    // Half way is 5 of 10 days: 0.5, and 0.5 * 350 = 175. The share is capped at 1 once the end is
    // reached but not at 0 below: a start 5 days ahead gives -5 / 10 = -0.5 and length -175. At
    // exactly 0 the length is -7, not 0. An empty period counts as full although its end is still
    // ahead, so there is no division by its zero length.
    const Case cases[] = {
        {"half way", kStart, kEnd, kStart + 5 * kDay, 0.5, 175},
        {"at the start", kStart, kEnd, kStart, 0.0, -7},
        {"end passed", kStart, kEnd, kEnd + kDay, 1.0, 350},
        {"end is now", kStart, kEnd, kEnd, 1.0, 350},
        {"start ahead", kStart + 5 * kDay, kStart + 15 * kDay, kStart, -0.5, -175},
        {"empty period ahead", kEnd, kEnd, kStart, 1.0, 350},
    };
    for (const Case& c : cases) {
        clock.set(c.now);
        LwTxEndTimeData period;
        period.setArticle(task(c.start, c.end));
        EXPECT_DOUBLE_EQ(c.progress, period.progress) << c.name;
        EXPECT_EQ(c.length, period.elapsedLength()) << c.name;
    }
}

TEST_F(LwTxEndTimeDataTest, labelsShowTheDatesAndTheNowPointFollowsTheElapsedLength)
{
    // Five days after 1 March, so the now label must read 2024.3.6 and the elapsed length is 175.
    clock.set(kStart + 5 * kDay);
    LwTxEndTimeData period;
    period.setArticle(task(kStart, kEnd));
    // Later paints show the moment it was set.
    clock.set(kEnd + kDay);
    const auto rec = paint(period);
    EXPECT_TRUE(rec->findText(QStringLiteral("任务周期："))) << rec->allText().toStdString();
    EXPECT_TRUE(rec->findText(QStringLiteral("2024.3.1")));
    EXPECT_TRUE(rec->findText(QStringLiteral("2024.3.11")));
    const PaintRecorder::Text* today = rec->findText(QStringLiteral("2024.3.6"));
    ASSERT_TRUE(today);
    EXPECT_EQ(QColor(Qt::white), today->pen);
    // Left edge 20, elapsed length 175 and 11 more put the text at x = 206. The now point below
    // uses the same sum with 36, so both move with the length.
    EXPECT_NEAR(20 + 175 + 11, today->baseline.x(), 1);
    EXPECT_TRUE(pictureAt(*rec, QPoint(20 + 175 + 36, 163))) << "the now point";
    EXPECT_TRUE(pictureAt(*rec, QPoint(48, 162)) && pictureAt(*rec, QPoint(405, 162)))
        << "start and end points";
    EXPECT_FALSE(rec->findText(QStringLiteral("已关闭")));
}

// Seen on Linux, where the labels' font falls back to a wider one: the last
// digit of a date with two-digit month and day ran past its label.
TEST_F(LwTxEndTimeDataTest, everyDateFitsInsideItsLabel)
{
    // Two-digit month and day give ten characters, the longest form a date takes here.
    const int64_t start = ovtest::localMs(2026, 12, 15, 9, 0);
    clock.set(start);
    LwTxEndTimeData period;
    period.setArticle(task(start, ovtest::localMs(2026, 12, 28, 9, 0)));
    const auto rec = paint(period);
    for (const char* date : {"2026.12.15", "2026.12.28"}) {
        const PaintRecorder::Text* label = rec->findText(QString::fromLatin1(date));
        ASSERT_TRUE(label) << date;
        // The text must fit into 58 pixels, and the next check keeps the font at 6 points or more,
        // so shrinking it without limit is no way to pass.
        EXPECT_LE(label->width, 58) << date;
        EXPECT_GE(label->pointSize, 6) << date;
    }
}

TEST_F(LwTxEndTimeDataTest, aClosedTaskIsStamped)
{
    // The clock still stands at kStart, so the end is ten days ahead: the stamp comes from
    // taskstatus and not from a period that ran out.
    LwTxEndTimeData period;
    period.setArticle(task(kStart, kEnd, 1));
    EXPECT_TRUE(period.closed);
    const auto rec = paint(period);
    const PaintRecorder::Text* stamp = rec->findText(QStringLiteral("已关闭"));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(QColor(0, 128, 0), stamp->pen);
}

} // namespace

} // namespace lw_tx_end_time_data_test
