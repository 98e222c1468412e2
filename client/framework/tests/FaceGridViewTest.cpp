// The grid of one emoticon page: where a point falls, with a set of its own;
// and the picker over an emoticon table that is empty (RichCore never
// initialised in this program).
#include "client/framework/FaceGridView.h"
#include "client/app/CoreMetaTypes.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/Skin.h"
#include "richcore/rich/RichCore.h"
#include "testing/FreshProcess.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Waits.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace face_grid_view_test {

namespace {

// Emoticons "e0", "e1", ... enough for every cell.
std::vector<EMOSTRUCT> faceSet(int count)
{
    std::vector<EMOSTRUCT> faces(count);
    for (int i = 0; i < count; ++i)
        faces[i] = {"e" + std::to_string(i), "face " + std::to_string(i)};
    return faces;
}

// A view of the picker's size in a window with a margin round it.
struct GridHost {
    explicit GridHost(const std::vector<EMOSTRUCT>& faces, const QSize& cell)
    {
        view = new FaceGridView(&window);
        // With 31-pixel cells this size holds exactly 14 columns and 8 rows: 1 + 14 * 31 + 1 = 436
        // and 8 * 31 + 1 = 249. The hit cases below depend on these numbers.
        view->setGeometry(20, 20, 436, 249);
        view->setFaces(faces.data(), int(faces.size()), cell);
        window.resize(476, 289);
        window.show();
        EXPECT_TRUE(ovtest::waitExposed(&window));
    }
    void clickAt(const QPoint& pos)
    {
        // The click goes to the native window, which exists once the window has been shown. Adding
        // (20, 20), the view's place in the window, turns view coordinates into window
        // coordinates, so it must match setGeometry() above.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pos + QPoint(20, 20));
    }

    QWidget window;
    FaceGridView* view = nullptr;
};

struct HitCase {
    const char* name;
    QPoint pos;     // in the view, grid at (1, 0) with 31-pixel cells
    const char* id; // "" for none
};

class FaceGridViewHitTest : public ::testing::TestWithParam<HitCase> {
protected:
    // QSignalSpy keeps signal arguments as QVariants, so their types must be registered before a
    // spy is attached.
    static void SetUpTestSuite() { registerCoreMetaTypes(); }
};

TEST_P(FaceGridViewHitTest, pointGivesTheCellOrNothing)
{
    const std::vector<EMOSTRUCT> faces = faceSet(112);
    GridHost host(faces, QSize(31, 31));
    QSignalSpy spy(host.view, &FaceGridView::clicked);
    host.clickAt(GetParam().pos);
    if (*GetParam().id == '\0') {
        EXPECT_EQ(0, spy.count());
    } else {
        ASSERT_EQ(1, spy.count());
        EXPECT_EQ(GetParam().id, spy.at(0).at(0).value<std::string>());
    }
}

// An inner line belongs to the cell left of it or above it: x = 32 is still column 0 and x = 33 is
// column 1, while y = 32 starts row 1, hence e14. The point (434, 247) falls in column 13 of row
// 7, and 7 * 14 + 13 = 111. The last lines, x = 435 and y = 248, give nothing.
INSTANTIATE_TEST_SUITE_P(Points, FaceGridViewHitTest,
                         ::testing::Values(HitCase{"outerLeftLine", {1, 5}, "e0"},
                                           HitCase{"firstInnerLineBelongsLeft", {32, 5}, "e0"},
                                           HitCase{"rightOfFirstLine", {33, 5}, "e1"},
                                           HitCase{"firstRowLineBelongsAbove", {5, 31}, "e0"},
                                           HitCase{"belowFirstRowLine", {5, 32}, "e14"},
                                           HitCase{"lastCell", {434, 247}, "e111"},
                                           HitCase{"leftOfTheGrid", {0, 5}, ""},
                                           HitCase{"outerRightLine", {435, 5}, ""},
                                           HitCase{"outerBottomLine", {5, 248}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaceGridViewTest, gridIsDrawnOnceForTheFirstSet)
{
    const std::vector<EMOSTRUCT> first = faceSet(3);
    const std::vector<EMOSTRUCT> second = faceSet(45);
    GridHost host(first, QSize(31, 31));
    host.view->setFaces(second.data(), int(second.size()), QSize(48, 48));
    // The second call must leave the 31-pixel grid in force; 48-pixel cells would not fit 14 times
    // into 436 pixels.
    EXPECT_EQ(14, host.view->cols());
    QSignalSpy spy(host.view, &FaceGridView::clicked);
    // x = 109 lies in column 3 of the first grid, past its three faces e0 to e2, so no signal is
    // due. The second set of 45 has a face there, and the click would reveal it if that set had
    // been taken.
    host.clickAt(QPoint(1 + 3 * 31 + 15, 15)); // the fourth cell
    EXPECT_EQ(0, spy.count());
}

TEST(FaceGridViewTest, pickerOverAnEmptyTableShowsEmptyGrids)
{
    // Nothing loaded the emoticon table.
    if (!ovtest::inFreshProcess())
        return;
    ASSERT_EQ(0, RichCore::getClassicCount());
    Skin::instance(true)->init();
    QPointer<ChatEmoticonWnd> wnd = new ChatEmoticonWnd(1);
    wnd->show();
    ASSERT_TRUE(ovtest::waitExposed(wnd.data()));
    QSignalSpy spy(wnd.data(), &ChatEmoticonWnd::emoSelected);
    for (const char* name : {"listClassic", "listOther"}) {
        // The second list sits behind a tab that must be opened first, so that the click below
        // reaches its grid. The std::string makes this compare text, not pointers.
        if (name == std::string("listOther"))
            ovtest::clickOn(wnd->findChild<QPushButton*>("tabFaceOther"));
        auto* list = wnd->findChild<QListWidget*>(name);
        ASSERT_EQ(1, list->count()) << name;
        auto* view = qobject_cast<FaceGridView*>(list->itemWidget(list->item(0)));
        ASSERT_NE(nullptr, view);
        EXPECT_GT(view->rows() * view->cols(), 0);
        // Fifteen pixels into the first cell keeps the probe off the grid lines, so a white pixel
        // means that no face was painted there.
        const QPoint cell = view->gridRect().topLeft() + QPoint(15, 15);
        EXPECT_EQ(QColor(Qt::white), view->grab().toImage().pixelColor(cell)) << name;
        QTest::mouseClick(wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier, view->mapTo(wnd.data(), cell));
    }
    // One spy covers both lists, so a selection from either click would show here.
    EXPECT_EQ(0, spy.count());
    delete wnd.data();
}

} // namespace

} // namespace face_grid_view_test
