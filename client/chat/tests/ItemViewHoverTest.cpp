// The item-view filters: the hover widget over the row under the mouse, the
// Return key, and the button at the right end of each row with its hover and
// press reports.
#include "client/chat/AbstractItemViewBtn.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace item_view_hover_test {

namespace {

// A list of rows 30 pixels high (y 0 to 29 for the first).
class ItemViewHoverTest : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, so googletest skips the test body. The view has to be exposed
    // first because the tests read visualRect and send mouse positions that depend on a finished
    // layout.
    void SetUp() override
    {
        for (int row = 0; row < 4; ++row) {
            auto* item = new QStandardItem(QStringLiteral("row %1").arg(row));
            // The fixed height puts row r at y 30r to 30r + 29, which inRow() relies on. The four
            // rows end at y 119, so the lower part of the 200 pixel high view stays empty.
            item->setSizeHint(QSize(200, 30));
            model.appendRow(item);
        }
        view.setModel(&model);
        view.resize(240, 200);
        view.show();
        ASSERT_TRUE(ovtest::waitExposed(&view));
    }

    void move(const QPoint& pos) { send(QEvent::MouseMove, pos, Qt::NoButton); }
    void press(const QPoint& pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton); }
    // sendEvent delivers the event before it returns, so a test can check the result on its next
    // line. The viewport is the target because an item view receives its mouse events there, and
    // pos is in viewport coordinates.
    void send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button)
    {
        QMouseEvent event(type, pos, view.viewport()->mapToGlobal(pos), button, button, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    // The middle of a row: row 2 gives y 2 * 30 + 15 = 75. The default x of 20 keeps the point
    // well left of a button at the right end.
    QPoint inRow(int row, int x = 20) const { return QPoint(x, row * 30 + 15); }

    QStandardItemModel model;
    QListView view;
};

TEST_F(ItemViewHoverTest, ButtonSpansTheMiddleOfTheRowAtItsRightEnd)
{
    // The numbers set an 8 pixel gap on the right and a size of 16. QRect edges are inclusive, so
    // top 6 with bottom 22 spans 17 pixels, and so does the width from right - 16 to right.
    AbstractItemViewBtn button(&view, {0, 0, 8, 0, 16, 16});
    const QRect row = view.visualRect(model.index(0, 0));
    ASSERT_EQ(row.top(), 0);
    ASSERT_EQ(row.bottom(), 29);
    const QRect rect = button.buttonRect(row);
    EXPECT_EQ(rect.top(), 6);
    EXPECT_EQ(rect.bottom(), 22);
    EXPECT_EQ(rect.right(), row.right() - 8);
    EXPECT_EQ(rect.left(), rect.right() - 16);
}

TEST_F(ItemViewHoverTest, ButtonReportsHoverAndPressOnlyInsideIt)
{
    auto* button = new AbstractItemViewBtn(&view, {0, 0, 8, 0, 16, 16});
    QSignalSpy focus(button, &AbstractItemViewBtn::focusInBtn);
    QSignalSpy clicked(button, &AbstractItemViewBtn::btnClicked);
    // Row 1 rather than row 0, so that a report with a default or wrong row would be noticed.
    const QRect rect = button->buttonRect(view.visualRect(model.index(1, 0)));

    move(rect.center());
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).value<QModelIndex>().row(), 1);
    press(rect.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>().row(), 1);

    // A press outside the button: an invalid index, no click, and the view
    // still selects the row.
    press(inRow(2));
    EXPECT_EQ(clicked.count(), 1);
    // Looks at the latest report and leaves open how many were sent for the press outside.
    EXPECT_FALSE(focus.last().at(0).value<QModelIndex>().isValid());
    EXPECT_EQ(view.currentIndex().row(), 2);
    // y 190 lies below the last row, so there is no index under the mouse.
    move(QPoint(20, 190));
    EXPECT_FALSE(focus.last().at(0).value<QModelIndex>().isValid());
}

TEST_F(ItemViewHoverTest, HoverWidgetFollowsTheRowAndLeavesWithTheMouse)
{
    AbstractViewEventFilter filter(&view, 3);
    QWidget panel(view.viewport());
    int asked = 0;
    bool supply = true;
    // The receiver answers through the QWidget** argument. This works because the connection is
    // direct: the lambda has run by the time the emission returns.
    QObject::connect(&filter, &AbstractViewEventFilter::itemWidgetShow,
                     [&](const QModelIndex&, QWidget** widget) {
                         ++asked;
                         *widget = supply ? &panel : nullptr;
                     });

    move(inRow(0));
    // A second move within row 0, at another x, must not ask for the widget again; asked stays 1.
    move(inRow(0, 60));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), view.visualRect(model.index(0, 0)));

    move(inRow(1));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(panel.geometry(), view.visualRect(model.index(1, 0)));

    // Leaving onto the panel, which lies inside the viewport, keeps it.
    QCursor::setPos(view.viewport()->mapToGlobal(inRow(1)));
    // A plain Leave event carries no position. The same event is sent twice with the cursor in
    // different places, and only the cursor outside the viewport makes the panel go.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_TRUE(panel.isVisible());
    QCursor::setPos(view.mapToGlobal(QPoint(-50, -50)));
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(filter.hoveredIndex().isValid());
    EXPECT_EQ(filter.itemWidget(), nullptr);

    move(inRow(2));
    EXPECT_TRUE(panel.isVisible());
    // A null answer for the new row must hide the panel that was shown for row 2, or it would stay
    // over a row it does not belong to.
    supply = false;
    move(inRow(3));
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ItemViewHoverTest, HideItemWidgetForgetsTheRowAndReturnReportsTheCurrentRow)
{
    AbstractViewEventFilter filter(&view, 1);
    QWidget panel(view.viewport());
    QObject::connect(&filter, &AbstractViewEventFilter::itemWidgetShow,
                     [&](const QModelIndex&, QWidget** widget) { *widget = &panel; });
    move(inRow(1));
    ASSERT_TRUE(panel.isVisible());
    filter.hideItemWidget();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(filter.hoveredIndex().isValid());
    // The same row as before. The widget comes back only because hideItemWidget() cleared the
    // hovered index; otherwise a move within one row asks for nothing.
    move(inRow(1));
    EXPECT_TRUE(panel.isVisible());

    QSignalSpy entered(&filter, &AbstractViewEventFilter::keyEntered);
    view.setCurrentIndex(model.index(2, 0));
    // The key goes to the view itself, not to its viewport. Row 1 was hovered and row 2 is
    // current, so the expected 2 shows that the current index is reported.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(0).value<QModelIndex>().row(), 2);
}

TEST_F(ItemViewHoverTest, NoHoverWidgetWithoutTheFlags)
{
    // With 0 the filter does not even ask for a widget, while the values 1 and 3 in the tests
    // above both bring one up.
    AbstractViewEventFilter filter(&view, 0);
    QSignalSpy shown(&filter, &AbstractViewEventFilter::itemWidgetShow);
    move(inRow(1));
    EXPECT_EQ(shown.count(), 0);
}

} // namespace

} // namespace item_view_hover_test
