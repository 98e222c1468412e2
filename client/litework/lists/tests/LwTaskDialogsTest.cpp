// The task list's dialogs: the due-time window's advance and end day, the
// close box's comment and results, and the reminder box's texts.
#include "client/litework/lists/LwRemindBox.h"
#include "client/litework/lists/LwTaskCloseBox.h"
#include "client/litework/lists/LwTaskTimeWnd.h"

#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace lw_task_dialogs_test {

namespace {

class LwTaskDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    // Looks the widget up by object name and type. A missing one is reported with its name and
    // null is returned, as gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    template <class T> static T* child(QWidget* wnd, const char* name)
    {
        T* found = wnd->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    static void click(QWidget* wnd, const char* name)
    {
        // Sends a real press and release to the button, so the dialog's own handlers run as they
        // do for a user.
        QTest::mouseClick(child<QPushButton>(wnd, name), Qt::LeftButton);
    }
};

// The advance in days given to the window, the list row it must select, and the days it must
// report after OK.
struct AdvanceCase {
    int advance;
    int shownRow;
    int storedOnOk;
};

class LwTaskTimeWndTest : public LwTaskDialogsTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(LwTaskTimeWndTest, showsTheAdvanceAndStoresTheChosenOneOnOk)
{
    auto* wnd = new LwTaskTimeWnd(nullptr);
    const QDateTime end(QDate(2026, 5, 8), QTime(10, 15));
    // End and advance are handed over before init(), and the controls are expected to show them
    // afterwards.
    wnd->setDateTime(end);
    wnd->setAdvanceDays(GetParam().advance);
    wnd->init();
    wnd->show();
    EXPECT_EQ(QStringLiteral("修改任务到期时间"), wnd->windowTitle());
    auto* list = child<QComboBox>(wnd, "comboBox");
    // The rows are tied to days by their position: row 0 is 1 day, row 1 is 2 days, row 2 is 7
    // days. A change in the order would store the wrong advance.
    EXPECT_EQ(QStringList({"提前1天", "提前2天", "提前1周"}),
              QStringList({list->itemText(0), list->itemText(1), list->itemText(2)}));
    EXPECT_EQ(GetParam().shownRow, list->currentIndex());
    // Only the day is compared, because the time of day does not survive OK.
    EXPECT_EQ(end.date(), child<QDateTimeEdit>(wnd, "dateTimeEdit")->date());
    click(wnd, "btnok");
    // The window reports 1 for OK and 2 for cancel. It is read after the click, so it must still
    // exist then.
    EXPECT_EQ(1, wnd->result());
    EXPECT_EQ(GetParam().storedOnOk, wnd->advanceDays());
    // OK moves the end to the last second of its day: 10:15 becomes 23:59:59.
    EXPECT_EQ(QDateTime(end.date(), QTime(23, 59, 59)), wnd->dateTime());
}

// 0 and 5 days have no row in the list. The window then shows the first row, and OK stores 1 day
// in place of the value that was set.
INSTANTIATE_TEST_SUITE_P(Advances, LwTaskTimeWndTest,
                         ::testing::Values(AdvanceCase{1, 0, 1}, AdvanceCase{2, 1, 2}, AdvanceCase{7, 2, 7},
                                           AdvanceCase{0, 0, 1}, AdvanceCase{5, 0, 1}));

TEST_F(LwTaskDialogsTest, timeWindowTakesTheDayPickedAndCancelKeepsWhatWasSet)
{
    auto* wnd = new LwTaskTimeWnd(nullptr);
    const QDateTime end(QDate(2026, 5, 8), QTime(10, 15));
    wnd->setDateTime(end);
    wnd->setAdvanceDays(2);
    wnd->init();
    wnd->show();
    // The date is read once and used for the expected end too, so the test also holds when
    // midnight passes while it runs.
    const QDate today = QDate::currentDate();
    child<QDateTimeEdit>(wnd, "dateTimeEdit")->setDate(today);
    // Row 2 would store 7 days on OK. Day and advance are both changed, so that cancel has
    // something to drop.
    child<QComboBox>(wnd, "comboBox")->setCurrentIndex(2);
    ovtest::saveScreenshot(wnd->grab().toImage(), "LwTaskTimeWnd");
    click(wnd, "btncancel");
    EXPECT_EQ(2, wnd->result());
    // The end keeps its 10:15 as well: the move to the end of the day belongs to OK.
    EXPECT_EQ(end, wnd->dateTime());
    EXPECT_EQ(2, wnd->advanceDays());

    // A second window takes the same day with OK. It shows that the picked day is stored and not
    // the one set before.
    auto* again = new LwTaskTimeWnd(nullptr);
    again->setDateTime(end);
    again->init();
    again->show();
    child<QDateTimeEdit>(again, "dateTimeEdit")->setDate(today);
    click(again, "btnok");
    EXPECT_EQ(QDateTime(today, QTime(23, 59, 59)), again->dateTime());
}

TEST_F(LwTaskDialogsTest, closeBoxTakesTheCommentOnCloseAndNothingWhenClosedByTheFrame)
{
    auto* box = new LwTaskCloseBox(nullptr);
    box->show();
    EXPECT_EQ(QStringLiteral("关闭任务"), box->windowTitle());
    EXPECT_EQ(QStringLiteral("一句话点评（任务关闭后，只能查看不能修改）。"),
              child<QLabel>(box, "taskcloselabelTitle")->text());
    child<QPlainTextEdit>(box, "taskcloseplainTextEdit")->insertPlainText(QStringLiteral("按期完成"));
    ovtest::saveScreenshot(box->grab().toImage(), "LwTaskCloseBox");
    click(box, "taskclosebtnclose");
    EXPECT_EQ(1, box->result());
    EXPECT_EQ(QStringLiteral("按期完成"), box->comment());

    // The comment is optional: closing the task without one still gives 1.
    auto* empty = new LwTaskCloseBox(nullptr);
    empty->show();
    click(empty, "taskclosebtnclose");
    EXPECT_EQ(1, empty->result());
    EXPECT_TRUE(empty->comment().isEmpty());

    // The QPointer becomes null if the box is deleted. The assertion after close() makes sure that
    // result and comment can still be read.
    QPointer<LwTaskCloseBox> framed = new LwTaskCloseBox(nullptr);
    framed->show();
    child<QPlainTextEdit>(framed, "taskcloseplainTextEdit")->insertPlainText(QStringLiteral("不算"));
    framed->close();
    ASSERT_TRUE(framed);
    // Closing by the frame counts as cancel, so the text already typed must not be handed out as a
    // comment.
    EXPECT_EQ(2, framed->result());
    EXPECT_TRUE(framed->comment().isEmpty());
}

TEST_F(LwTaskDialogsTest, reminderBoxShowsTheMessageTaskAndEndAndEndsOnItsButton)
{
    // The test does not delete this box. The QPointer lets it see that the box does so itself.
    QPointer<LwRemindBox> box =
        new LwRemindBox(nullptr, QStringLiteral("您有一个任务即将到期"), QStringLiteral("季度总结"), "2026.5.8");
    box->setWorkId(77);
    box->show();
    ASSERT_TRUE(ovtest::waitExposed(box));
    EXPECT_EQ(QStringLiteral("任务到期提醒"), box->windowTitle());
    EXPECT_EQ(QStringLiteral("任务到期提醒"), child<QLabel>(box, "rmdlabelTitle")->text());
    EXPECT_EQ(QStringLiteral("您有一个任务即将到期"), child<QLabel>(box, "rmdtext")->text());
    // The label puts its own caption in front of the name given to the constructor, and the next
    // one does the same with the end time, which is shown as the text passed in.
    EXPECT_EQ(QStringLiteral("任务名称：季度总结"), child<QLabel>(box, "tsknmlabel")->text());
    EXPECT_EQ(QStringLiteral("结束时间：2026.5.8"), child<QLabel>(box, "tskendtimelabel")->text());
    EXPECT_FALSE(child<QLabel>(box, "rmdicon")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(237, box->findChild<QWidget*>(QStringLiteral("Form"))->height());
    ovtest::saveScreenshot(box->grab().toImage(), "LwRemindBox");
    click(box, "rmdbtnOK");
    EXPECT_EQ(1, box->result());
    // The box is hidden as soon as the click returns, but it is destroyed later. The last check
    // therefore waits for the QPointer to become null.
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(ovtest::waitFor([&] { return box.isNull(); }, 10000));
}

} // namespace

} // namespace lw_task_dialogs_test
