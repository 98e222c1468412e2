// The publishing mask: centred panel, upload reports of its own bulletin
// moving the bar, the outcome, the close after a failure and re-placing.
#include "client/conversation/CBulletinMaskWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace c_bulletin_mask_wnd_test {

namespace {

// One upload report and the bar value it must lead to. The bar starts at 7 because no accepted
// report in the table yields 7, so an unchanged 7 means that the report was dropped.
struct ReportCase {
    const char* name;
    const char* msgId;
    int count;
    int index;
    int expected; // the bar after the report, which starts at 7
};

class CBulletinMaskWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // The height matches the mask's rect below: 38 + 642 = 680, so the mask covers the editor
        // from y = 38 down to its bottom edge.
        editor.resize(860, 680);
        editor.show();
        // The fixture never deletes the mask; it is created with the editor as its parent.
        mask = new CBulletinMaskWnd(QRect(0, 38, 860, 642), &editor);
        // Room and message id together decide which reports count, so both are set before a test
        // sends one.
        mask->setRoomId("bulletin_5");
        mask->setMsgId("m1");
        mask->show();
    }
    QString labelText(const char* name) const { return mask->findChild<QLabel*>(name)->text(); }
    // Delivers a report as the core bridge does: queued.
    void report(const char* room, const char* msgId, int count, int index)
    {
        emit QtOrvanClient::instance()->imagesUploadReport(room, msgId, count, index);
        // A queued slot runs from the event loop; without this call progress() would still hold
        // the old value when the caller reads it.
        QCoreApplication::processEvents();
    }

    QWidget editor;
    CBulletinMaskWnd* mask = nullptr;
};

TEST_F(CBulletinMaskWndTest, coversTheRectWithTheCentredPanel)
{
    EXPECT_EQ(QRect(0, 38, 860, 642), mask->geometry());
    QWidget* panel = mask->findChild<QWidget*>("maskPanel");
    // The panel is 330 x 130, so half of it is taken off the middle of the mask: 430 - 165 = 265
    // and 321 - 65 = 256, relative to the mask and not to the editor.
    EXPECT_EQ(QRect(860 / 2 - 165, 642 / 2 - 65, 330, 130), panel->geometry());
    EXPECT_EQ(QString("正在发布公告..."), labelText("statusLabel"));
    EXPECT_EQ(0, mask->progress());
    EXPECT_EQ(QColor(0, 0, 0, 128), mask->palette().color(QPalette::Window));
    ovtest::saveScreenshot(editor.grab().toImage(), "CBulletinMaskWndPublishing");

    // Hidden first, to show that re-placing a mask moves it and its panel without bringing it back
    // on screen. The panel lands at 350 - 165 = 185 and 250 - 65 = 185.
    mask->hide();
    mask->placeMask(QRect(0, 38, 700, 500));
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(QRect(0, 38, 700, 500), mask->geometry());
    EXPECT_EQ(QPoint(700 / 2 - 165, 500 / 2 - 65), panel->pos());
}

class CBulletinMaskReportTest : public CBulletinMaskWndTest,
                                public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CBulletinMaskReportTest, onlyItsOwnBulletinsReportsMoveTheBar)
{
    const ReportCase& c = GetParam();
    mask->setProgress(7);
    // The room always matches here, so the message id, count and index alone decide the outcome.
    report("bulletin_5", c.msgId, c.count, c.index);
    EXPECT_EQ(c.expected, mask->progress());
}

// Percentages are cut and not rounded: 2 of 3 gives 66. A count of 0 means finished when the index
// is 0 too, but 0 with index 1 is ignored and leaves 7.
INSTANTIATE_TEST_SUITE_P(CBulletinMaskWndTest, CBulletinMaskReportTest,
                         ::testing::Values(ReportCase{"oneOfThree", "m1", 3, 1, 33},
                                           ReportCase{"twoOfThree", "m1", 3, 2, 66},
                                           ReportCase{"allThree", "m1", 3, 3, 100},
                                           ReportCase{"noPictures", "m1", 0, 0, 100},
                                           ReportCase{"nothingToCount", "m1", 0, 1, 7},
                                           ReportCase{"otherBulletin", "m2", 3, 1, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CBulletinMaskWndTest, anotherRoomsReportIsIgnored)
{
    // The same numbers from the mask's own room would fill the bar to 100.
    report("bulletin_6", "m1", 3, 3);
    EXPECT_EQ(0, mask->progress());
}

TEST_F(CBulletinMaskWndTest, successStaysUntilTheEditorGoes)
{
    mask->showResult(true);
    EXPECT_EQ(QString("公告发送成功"), labelText("resultLabel"));
    EXPECT_FALSE(mask->findChild<QLabel*>("statusLabel")->isVisible());
    EXPECT_FALSE(mask->findChild<QProgressBar*>()->isVisible());
    // The bar is full although no upload report came: showResult sets it.
    EXPECT_EQ(100, mask->progress());
    EXPECT_FALSE(mask->findChild<QLabel*>("iconLabel")->pixmap(Qt::ReturnByValue).isNull());
    // The close timer runs after a failure, not after a success.
    EXPECT_FALSE(mask->findChild<QTimer*>()->isActive());
    ovtest::saveScreenshot(editor.grab().toImage(), "CBulletinMaskWndSuccess");
}

TEST_F(CBulletinMaskWndTest, failureClosesTheMaskHalfASecondLater)
{
    mask->showResult(false);
    EXPECT_EQ(QString("公告发送失败"), labelText("resultLabel"));
    EXPECT_FALSE(mask->findChild<QLabel*>("iconLabel")->pixmap(Qt::ReturnByValue).isNull());
    QTimer* timer = mask->findChild<QTimer*>();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(500, timer->interval());
    EXPECT_TRUE(mask->isVisible());
    // Waiting lets the timer fire; the inactive timer afterwards shows that it does not repeat.
    EXPECT_TRUE(ovtest::waitFor([&] { return !mask->isVisible(); }));
    EXPECT_FALSE(timer->isActive());
}

} // namespace

} // namespace c_bulletin_mask_wnd_test
