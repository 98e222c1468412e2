// The emoticon picker over the shipped emoticon table (RichCore initialised as
// the user session does), driven by mouse input through its window.
#include "client/framework/ChatEmoticonWnd.h"
#include "client/app/CoreMetaTypes.h"
#include "client/framework/FaceGridView.h"
#include "client/framework/Skin.h"
#include "richcore/rich/RichCore.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/richcore/ShippedTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace chat_emoticon_wnd_test {

namespace {

// The line colours of a plain cell and of the hovered one. Tests read single pixels on the grid
// lines to tell which cell is marked.
const QColor kGridLine(211, 228, 240);
const QColor kHoverLine(76, 160, 217);

// Counts the paint events of one widget; its picture is taken without counting.
class PaintCounter : public QObject {
public:
    // The counter does not own the widget. It is a local of the test, so it goes away, and its
    // filter with it, before TearDown deletes the picker.
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int count = 0;

    QImage drawn()
    {
        // grab() makes the widget paint itself, which the filter counts like any other paint; the
        // old count is put back so that looking does not disturb the test.
        const int before = count;
        const QImage image = m_widget->grab().toImage();
        count = before;
        return image;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The event is passed on, so the widget still paints.
        return false;
    }

private:
    QWidget* m_widget;
};

class ChatEmoticonWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        registerCoreMetaTypes();
        ASSERT_TRUE(RichCore::Init("test", ovtest::shippedEmoticonTable()));
    }

    // A picker as a host shows it; deleted at the end unless it closed itself.
    ChatEmoticonWnd* shown(int mode)
    {
        m_wnd = new ChatEmoticonWnd(mode);
        m_wnd->adjustSize();
        // Away from the screen's corner, so that a click to the left of the window still has a
        // place to land.
        m_wnd->move(100, 100);
        m_wnd->bringToFront();
        EXPECT_TRUE(ovtest::waitExposed(m_wnd.data()));
        return m_wnd.data();
    }
    // A picker that deleted itself has left the pointer null, and deleting null does nothing.
    void TearDown() override { delete m_wnd.data(); }

    // The grid is the item widget of the list's first row. The result is null when there is no
    // such list, when it is empty, or when the row holds some other widget.
    FaceGridView* grid(const char* list) const
    {
        auto* view = m_wnd->findChild<QListWidget*>(list);
        return view && view->count() ? qobject_cast<FaceGridView*>(view->itemWidget(view->item(0))) : nullptr;
    }
    // Mouse input at a point of a grid view, through the picker's window.
    // Repaints that the move asked for are done when this returns.
    void moveTo(FaceGridView* view, const QPoint& pos)
    {
        ovtest::hoverAt(m_wnd.data(), view->mapTo(m_wnd.data(), pos));
        // update() merely posts a paint request. Sending the posted events makes the paint counts
        // exact instead of dependent on timing.
        QCoreApplication::sendPostedEvents();
    }
    // The mouse into the view, left of the grid; counting starts there.
    void enter(FaceGridView* view, PaintCounter& paints)
    {
        // Both grids start to the right of x = 0, so this point is in the view but on no cell.
        // Paints caused by entering are dropped from the count.
        moveTo(view, QPoint(0, 100));
        paints.count = 0;
    }
    void clickAt(FaceGridView* view, const QPoint& pos)
    {
        QTest::mouseClick(m_wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          view->mapTo(m_wnd.data(), pos));
    }
    // The side is 31 for the classic grid and 48 for the other. Row 6, column 7 of the classic one
    // gives (7 * 31 + 15, 6 * 31 + 15) = (232, 201), moved by the grid's own corner (1, 0) to
    // (233, 201).
    static QPoint cellCentre(FaceGridView* view, int row, int column, int side)
    {
        return view->gridRect().topLeft() + QPoint(column * side + side / 2, row * side + side / 2);
    }

    // The picker deletes itself when it closes, so a plain pointer could be left dangling.
    // QPointer turns null at that moment, which the closing tests also use as their proof.
    QPointer<ChatEmoticonWnd> m_wnd;
};

std::string emoId(const QSignalSpy& spy, int call)
{
    return spy.at(call).at(0).value<std::string>();
}

TEST_F(ChatEmoticonWndTest, modeZeroShowsTheClassicTabAndPageOnly)
{
    ChatEmoticonWnd* wnd = shown(0);
    EXPECT_EQ(QString("facePanel"), wnd->objectName());
    EXPECT_EQ(QSize(468, 316), wnd->form()->size());
    EXPECT_TRUE(wnd->findChild<QPushButton*>("tabFaceClassic")->isVisible());
    EXPECT_FALSE(wnd->findChild<QPushButton*>("tabFaceOther")->isVisible());
    EXPECT_EQ(0, wnd->findChild<QStackedWidget*>("faceStacked")->currentIndex());
    EXPECT_NE(nullptr, grid("listClassic"));
    // In this mode the second list is not just hidden but left unfilled.
    EXPECT_EQ(0, wnd->findChild<QListWidget*>("listOther")->count());
    // No caption, no system buttons: the panel is the whole window.
    EXPECT_TRUE(wnd->sysButtons() == nullptr || !wnd->sysButtons()->isVisible());
    // The frame around the form adds 14 to the width and 12 to the height, which makes the window
    // 482 by 328.
    EXPECT_EQ(wnd->size(), wnd->form()->size() + QSize(14, 12));
}

TEST_F(ChatEmoticonWndTest, modeOneSwitchesPagesWithItsTwoTabs)
{
    ChatEmoticonWnd* wnd = shown(1);
    auto* classic = wnd->findChild<QPushButton*>("tabFaceClassic");
    auto* other = wnd->findChild<QPushButton*>("tabFaceOther");
    auto* pages = wnd->findChild<QStackedWidget*>("faceStacked");
    EXPECT_EQ(QSize(468, 316), wnd->form()->size());
    ASSERT_TRUE(classic->isVisible() && other->isVisible());
    EXPECT_EQ(QString("默认"), classic->toolTip());
    EXPECT_EQ(QString("其它表情"), other->toolTip());
    // QButtonGroup numbers buttons added without an id from -2 downwards, as -1 stands for no
    // button. These ids are therefore not page indexes.
    EXPECT_EQ(-2, wnd->findChild<QButtonGroup*>("tabGroup")->id(classic));
    EXPECT_TRUE(classic->isChecked());

    ovtest::clickOn(other);
    EXPECT_EQ(1, pages->currentIndex());
    EXPECT_TRUE(other->isChecked());
    EXPECT_FALSE(classic->isChecked());
    ovtest::clickOn(classic);
    EXPECT_EQ(0, pages->currentIndex());
    EXPECT_TRUE(classic->isChecked());
}

TEST_F(ChatEmoticonWndTest, pagesHoldGridsOfTheirCellSize)
{
    shown(1);
    FaceGridView* classic = grid("listClassic");
    FaceGridView* other = grid("listOther");
    ASSERT_TRUE(classic && other);
    EXPECT_EQ(QSize(436, 249), classic->size());
    EXPECT_EQ(8, classic->rows());
    EXPECT_EQ(14, classic->cols());
    // 14 columns of 31 make 434 and 8 rows make 248. The 2 pixels left over from the view's width
    // of 436 are split between the sides, so the grid starts at x = 1.
    EXPECT_EQ(QRect(1, 0, 434, 248), classic->gridRect());
    EXPECT_EQ(QSize(436, 249), other->size());
    EXPECT_EQ(5, other->rows());
    EXPECT_EQ(9, other->cols());
    // 9 columns of 48 make 432, which leaves 4 pixels and a start at x = 2; 5 rows make 240.
    EXPECT_EQ(QRect(2, 0, 432, 240), other->gridRect());
}

// 92 = 6 rows of 14 and 8: the 92nd emoticon is row 6, column 7.
TEST_F(ChatEmoticonWndTest, classicSetFillsTheGridRowByRow)
{
    shown(0);
    FaceGridView* view = grid("listClassic");
    ASSERT_NE(nullptr, view);
    ASSERT_EQ(92, RichCore::getClassicCount());
    const QImage drawn = view->grab().toImage();
    // Anything but white inside the cell's lines.
    auto painted = [&](int row, int column) {
        const QPoint centre = cellCentre(view, row, column, 31);
        // The area is 27 by 27 in a cell of 31, from offset 2 to offset 28, so the grid lines do
        // not count as painting.
        for (int y = centre.y() - 13; y <= centre.y() + 13; ++y)
            for (int x = centre.x() - 13; x <= centre.x() + 13; ++x)
                if (drawn.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(painted(0, 0));
    EXPECT_TRUE(painted(0, 13));
    EXPECT_TRUE(painted(5, 13));
    EXPECT_TRUE(painted(6, 0));
    EXPECT_TRUE(painted(6, 7));
    EXPECT_FALSE(painted(6, 8));
    EXPECT_FALSE(painted(7, 0));

    QSignalSpy spy(m_wnd.data(), &ChatEmoticonWnd::emoSelected);
    clickAt(view, cellCentre(view, 6, 7, 31));
    clickAt(view, cellCentre(view, 1, 0, 31));
    ASSERT_EQ(2, spy.count());
    // Ids count from 1 along the rows: row 6, column 7 is 6 * 14 + 7 + 1 = 92, and row 1, column 0
    // is 15.
    EXPECT_EQ("092", emoId(spy, 0));
    EXPECT_EQ("015", emoId(spy, 1));
}

TEST_F(ChatEmoticonWndTest, cellsAfterTheLastEmoticonReactToNeitherHoverNorClick)
{
    shown(0);
    FaceGridView* view = grid("listClassic");
    QSignalSpy spy(m_wnd.data(), &ChatEmoticonWnd::emoSelected);
    PaintCounter paints(view);
    enter(view, paints);
    // The first free cell, right after the last emoticon, and then the last cell of the grid.
    moveTo(view, cellCentre(view, 6, 8, 31));
    moveTo(view, cellCentre(view, 7, 13, 31));
    EXPECT_EQ(0, paints.count);
    // The top left corner of cell (6, 8) still has the plain line colour, so the cell was not
    // marked without a paint being counted.
    EXPECT_EQ(kGridLine, paints.drawn().pixelColor(view->gridRect().topLeft() + QPoint(8 * 31, 6 * 31)));
    clickAt(view, cellCentre(view, 7, 13, 31));
    clickAt(view, cellCentre(view, 6, 8, 31));
    EXPECT_EQ(0, spy.count());
}

TEST_F(ChatEmoticonWndTest, hoverRepaintsOncePerCellChangeAndLeavingClearsIt)
{
    ChatEmoticonWnd* wnd = shown(0);
    FaceGridView* view = grid("listClassic");
    PaintCounter paints(view);
    enter(view, paints);
    const QPoint corner = view->gridRect().topLeft();
    moveTo(view, cellCentre(view, 0, 0, 31));
    EXPECT_EQ(1, paints.count);
    // The line at x = 31 closes the first cell on the right, so it takes the hover colour with it.
    EXPECT_EQ(kHoverLine, paints.drawn().pixelColor(corner + QPoint(31, 10)));
    // Still in the same cell, so nothing is repainted.
    moveTo(view, cellCentre(view, 0, 0, 31) + QPoint(5, 5));
    EXPECT_EQ(1, paints.count);
    // Unmarking the old cell and marking the new one share a single paint.
    moveTo(view, cellCentre(view, 0, 1, 31));
    EXPECT_EQ(2, paints.count);
    moveTo(view, cellCentre(view, 0, 2, 31));
    EXPECT_EQ(3, paints.count);

    // Out of the view onto the panel's margin.
    ovtest::hoverAt(wnd, QPoint(3, 3));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(4, paints.count);
    const QImage left = paints.drawn();
    // The lines at 2 * 31 and 3 * 31 enclose cell (0, 2), the last one hovered. Both are back to
    // the plain colour.
    EXPECT_EQ(kGridLine, left.pixelColor(corner + QPoint(2 * 31, 10)));
    EXPECT_EQ(kGridLine, left.pixelColor(corner + QPoint(3 * 31, 10)));
}

TEST_F(ChatEmoticonWndTest, clickOnAnEmoticonEmitsItsIdOnceAndTheEdgeNothing)
{
    shown(1);
    FaceGridView* view = grid("listClassic");
    QSignalSpy spy(m_wnd.data(), &ChatEmoticonWnd::emoSelected);
    clickAt(view, cellCentre(view, 0, 0, 31));
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ("001", emoId(spy, 0));

    // Left of the grid, and on the line under its last row.
    clickAt(view, QPoint(0, 100));
    // The grid's rows end at y = 247 and the view is 249 high, so y = 248 is inside the view but
    // belongs to no cell.
    clickAt(view, QPoint(100, 248));
    EXPECT_EQ(1, spy.count());

    // The click chose the list's row, which shows no selection mark below the grid.
    auto* list = m_wnd->findChild<QListWidget*>("listClassic");
    EXPECT_TRUE(list->item(0)->isSelected());
    // The view is 249 high, so this reads the first pixel row below it, where the list's own
    // selection colour would show.
    EXPECT_EQ(QColor(Qt::white), list->viewport()->grab().toImage().pixelColor(100, view->height()));

    ovtest::clickOn(m_wnd->findChild<QPushButton*>("tabFaceOther"));
    FaceGridView* other = grid("listOther");
    clickAt(other, cellCentre(other, 0, 0, 48));
    clickAt(other, cellCentre(other, 3, 4, 48));
    // The second set goes on after the 92 classic ones, so its first id is 093. Cell (3, 4) is 3 *
    // 9 + 4 = 31 further on, 124, and is the last one: the click on the cell after it adds no
    // signal.
    clickAt(other, cellCentre(other, 3, 5, 48));
    ASSERT_EQ(3, spy.count());
    EXPECT_EQ("093", emoId(spy, 1));
    EXPECT_EQ("124", emoId(spy, 2));
}

TEST_F(ChatEmoticonWndTest, escapeClosesAndDeletesThePopup)
{
    ChatEmoticonWnd* wnd = shown(1);
    EXPECT_TRUE(wnd->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(wnd->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_FALSE(wnd->isVisible());
    // Deletion is deferred, and a plain sendPostedEvents() call leaves such events waiting. They
    // have to be asked for by type here, since the test does not return to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_wnd.isNull());
}

TEST_F(ChatEmoticonWndTest, clickOutsideClosesThePopupWithoutAChoice)
{
    ChatEmoticonWnd* wnd = shown(1);
    QSignalSpy spy(wnd, &ChatEmoticonWnd::emoSelected);
    // The point is left of the window. It is sent to the pop-up's own handle, because an open
    // pop-up also receives the clicks made outside it.
    QTest::mouseClick(wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, 40));
    // The click may already have freed it.
    EXPECT_TRUE(m_wnd.isNull() || !m_wnd->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_wnd.isNull());
    // The spy keeps its own record, so it can be read after the picker is gone.
    EXPECT_EQ(0, spy.count());
}

// For review: both pages with a hovered emoticon, over a plain desktop.
TEST_F(ChatEmoticonWndTest, screenshotsOfBothPages)
{
    ChatEmoticonWnd* wnd = shown(1);
    auto review = [&](FaceGridView* view, const QPoint& cell, const char* name) {
        moveTo(view, cell);
        const QImage image = wnd->grab().toImage();
        const QPoint inView = view->mapTo(wnd, cell);
        // The strip left of the grid must stay white, while the centre of the hovered cell must
        // show its emoticon.
        EXPECT_EQ(QColor(Qt::white), image.pixelColor(view->mapTo(wnd, QPoint(0, 100)))) << name;
        EXPECT_NE(QColor(Qt::white), image.pixelColor(inView)) << name;
        const qreal ratio = image.devicePixelRatio();
        // The grabbed size is in device pixels, so the margin of 16 on each side is multiplied by
        // the ratio. With the ratio set on the picture too, the painter can place the image at
        // (16, 16) in logical units.
        QImage shot(image.size() + QSize(32, 32) * ratio, QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        shot.fill(QColor("#dfe4ea"));
        // The painter is a temporary and ends with this statement, before the picture is saved.
        QPainter(&shot).drawImage(16, 16, image);
        EXPECT_FALSE(ovtest::saveScreenshot(shot, name).isEmpty());
    };
    FaceGridView* classic = grid("listClassic");
    review(classic, cellCentre(classic, 1, 3, 31), "emoticon-picker-classic");
    // The page has to be switched first, or the hover would land on the classic grid.
    ovtest::clickOn(wnd->findChild<QPushButton*>("tabFaceOther"));
    FaceGridView* other = grid("listOther");
    review(other, cellCentre(other, 2, 4, 48), "emoticon-picker-other");
}

} // namespace

} // namespace chat_emoticon_wnd_test
