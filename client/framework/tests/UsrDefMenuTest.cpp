/*
 * Checks a popup menu built as a list: its size, its separators, how it closes, which clicks it
 * reports and how its rows are painted. The fixture makes three entries with a separator after the
 * first; a separator is a mark on the entry before it, not a row, so rows number 0 to 2. Clicks
 * and hovering go through real widget events, while the colours of disabled rows are checked by
 * painting with a UsrDefMenuDelegate directly.
 */
#include "client/framework/UsrDefMenu.h"
#include "client/framework/Skin.h"
#include "client/framework/UsrDefMenuDelegate.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace usr_def_menu_test {

namespace {

const QRgb kSeparator = 0xb7c4cc;
const QRgb kHoverFill = 0x3399ff;

class UsrDefMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        menu.addAction("复制");
        menu.addSeparator();
        menu.addAction("转发");
        menu.addAction("发送到手机");
    }

    // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the menu.
    void clickRow(int row)
    {
        const QRect rect = menu.visualItemRect(menu.item(row));
        QTest::mouseClick(menu.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    UsrDefMenu menu;
    QSignalSpy clicked{&menu, &UsrDefMenu::actionClicked};
};

TEST_F(UsrDefMenuTest, threeEntriesAre88HighAndAtLeast110WideWithALineUnderTheFirst)
{
    EXPECT_EQ(3, menu.count());
    // Three rows of 28 and 4 more pixels: 3 * 28 + 4 = 88.
    EXPECT_EQ(88, menu.height());
    // Equal limits mean that the menu has a fixed size.
    EXPECT_EQ(menu.minimumSize(), menu.maximumSize());
    EXPECT_GE(menu.width(), 110);
    EXPECT_TRUE(menu.item(0)->data(UsrDefMenu::SeparatorRole).toBool());
    EXPECT_FALSE(menu.item(1)->data(UsrDefMenu::SeparatorRole).toBool());
    for (int row = 0; row < menu.count(); ++row) {
        EXPECT_TRUE(menu.item(row)->data(UsrDefMenu::EnabledRole).toBool());
        EXPECT_EQ(28, menu.visualItemRect(menu.item(row)).height());
    }

    menu.popupAt(QPoint(100, 100));
    const QImage shot = menu.grab().toImage();
    const ovtest::RowProbe probe(shot);
    // The picture is of the whole menu, so row rectangles have to be moved by the viewport's
    // offset before they are looked up in it.
    const QPoint origin = menu.viewport()->pos();
    const QRect first = menu.visualItemRect(menu.item(0)).translated(origin);
    const QRect second = menu.visualItemRect(menu.item(1)).translated(origin);
    // The line lies in the row's lowest pixel row. Two pixels at each end are left out of the
    // search.
    EXPECT_TRUE(probe.contains(QRect(first.left() + 2, first.bottom(), first.width() - 4, 1), kSeparator));
    EXPECT_FALSE(probe.contains(QRect(second.left(), second.bottom(), second.width(), 1), kSeparator));
    // Texts 25 pixels in.
    EXPECT_GE(probe.inkBounds(first.adjusted(0, 0, 0, -1), 0x60).left(), first.left() + 25);
}

TEST_F(UsrDefMenuTest, emptyTextsAndMissingRowsChangeNothing)
{
    const QSize size = menu.size();
    menu.addAction("");
    // With three entries, row 3 is the first one past the end; -1 is the case before the start.
    menu.setItemEnabled(false, 3);
    menu.setItemEnabled(false, -1);
    EXPECT_EQ(3, menu.count());
    EXPECT_EQ(size, menu.size());
    UsrDefMenu empty;
    // With no entry to mark, a separator has no effect.
    empty.addSeparator();
    EXPECT_EQ(0, empty.count());
}

TEST_F(UsrDefMenuTest, aLongEntryWidensTheMenuSoNothingIsCut)
{
    const QString longText = "保存到我的文件并发送给同事";
    menu.addAction(longText);
    menu.addAction("删除");
    const int textWidth = QFontMetrics(menu.font()).horizontalAdvance(longText);
    // The text's inset of 25, its full width and 4 pixels to spare must all fit.
    EXPECT_GE(menu.width(), 25 + textWidth + 4);
    // Five rows now: 28 * 5 + 4 = 144. The separator adds no height.
    EXPECT_EQ(28 * 5 + 4, menu.height());
}

TEST_F(UsrDefMenuTest, clickingAnEnabledEntryClosesTheMenuAndReportsItsRow)
{
    menu.popupAt(QPoint(100, 100));
    clickRow(2);
    EXPECT_FALSE(menu.isVisible());
    ASSERT_EQ(1, clicked.count());
    // The signal's argument is the row, counted without the separator.
    EXPECT_EQ(2, clicked.at(0).at(0).toInt());
}

TEST_F(UsrDefMenuTest, clickingADisabledEntryOnlyClosesTheMenu)
{
    menu.setItemEnabled(false, 1);
    menu.popupAt(QPoint(100, 100));
    clickRow(1);
    EXPECT_FALSE(menu.isVisible());
    // The spy shows that a disabled entry closes the menu without reporting a row.
    EXPECT_EQ(0, clicked.count());
}

TEST_F(UsrDefMenuTest, popupAtLeavesAShownMenuWhereItIs)
{
    menu.popupAt(QPoint(100, 100));
    ASSERT_TRUE(menu.isVisible());
    // A second call while the menu is visible is ignored; to move it, it has to be hidden first.
    menu.popupAt(QPoint(300, 300));
    EXPECT_EQ(QPoint(100, 100), menu.pos());
    menu.hideMenu();
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(UsrDefMenuTest, leavingHidesTheMenuUnlessAReceiverKeepsItOpen)
{
    bool keep = true;
    // The receiver answers by writing to the bool reference, so it must run during the emit. A
    // lambda connected without a context object is called directly; a queued call would answer too
    // late.
    QObject::connect(&menu, &UsrDefMenu::mouseLeave, [&keep](bool& hide) {
        if (keep)
            hide = false;
    });
    menu.popupAt(QPoint(100, 100));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&menu, &leave);
    EXPECT_TRUE(menu.isVisible());
    keep = false;
    // The receiver is asked on each leave event. This time it leaves the flag alone, so the menu
    // hides.
    QApplication::sendEvent(&menu, &leave);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(UsrDefMenuTest, aDisabledEntryUnderTheMouseIsDarkGreyWithoutTheBand)
{
    menu.setItemEnabled(false, 1);
    // Painting rows through a delegate of its own fixes the hover state by hand, with no
    // dependence on where the mouse is.
    UsrDefMenuDelegate delegate(nullptr);
    const QSize size(110, 28);
    const QStyle::State hovered = QStyle::State_Enabled | QStyle::State_MouseOver;
    const ovtest::RowProbe enabled(
        ovtest::RowProbe::paint(delegate, menu.model()->index(2, 0), size, hovered));
    const ovtest::RowProbe disabled(
        ovtest::RowProbe::paint(delegate, menu.model()->index(1, 0), size, hovered));
    EXPECT_TRUE(enabled.contains(QRect(0, 0, 4, 4), kHoverFill));
    EXPECT_FALSE(disabled.contains(QRect(QPoint(), size), kHoverFill));
    // The text area begins at 25 and is 110 - 25 = 85 wide. Disabled text is grey at 0x80, while
    // an enabled row without hover has black text.
    EXPECT_TRUE(disabled.inkIsGrey(QRect(25, 0, 85, 28), 0x80));
    const ovtest::RowProbe plain(ovtest::RowProbe::paint(delegate, menu.model()->index(2, 0), size));
    EXPECT_TRUE(plain.inkIsGrey(QRect(25, 0, 85, 28), 0x00));
}

// The menu as the chat view shows it, the mouse over its second entry.
TEST_F(UsrDefMenuTest, menuForReview)
{
    menu.addAction("撤回");
    // Row 3 is the entry just added, so this must follow addAction; before it the call would
    // change nothing.
    menu.setItemEnabled(false, 3);
    menu.popupAt(QPoint(40, 40));
    // The window has to be on screen before the mouse is moved over it.
    ASSERT_TRUE(ovtest::waitExposed(&menu));
    const QRect second = menu.visualItemRect(menu.item(1));
    // The centre is converted from the viewport's coordinates to the menu's, because hoverAt is
    // given the menu.
    ovtest::hoverAt(&menu, menu.viewport()->mapTo(&menu, second.center()));
    const QImage shot = menu.grab().toImage();
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "usrdefmenu").isEmpty());
    EXPECT_TRUE(ovtest::RowProbe(shot).contains(second.translated(menu.viewport()->pos()), kHoverFill));
}

} // namespace

} // namespace usr_def_menu_test
