// The avatar window's picture area: fitting, turning, and the selection
// moved and resized with the mouse.
#include "client/dialogs/SelectViewWnd.h"
#include "testing/TempDir.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace select_view_wnd_test {

namespace {

class SelectViewWndTest : public ::testing::Test {
protected:
    // The expected rectangles depend on this size: a picture of 886x600 is exactly twice as large
    // and fills the view at half scale.
    SelectViewWndTest() { view.setFixedSize(443, 300); }

    // Opens a generated picture: left half red, right half blue.
    void open(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Only the right half is repainted. The two colours later tell how the picture is turned
        // and which part was cut out.
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        // The size is part of the name, so pictures of different sizes in one test do not
        // overwrite each other.
        const std::string path = folder.file("pic" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        image.save(QString::fromStdString(path));
        view.setPath(QString::fromStdString(path));
        view.reset();
    }
    void mouse(QEvent::Type type, const QPoint& pos)
    {
        // Qt reports the button that caused an event apart from those held down. A move is caused
        // by none, and on release the left button is no longer held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, view.mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    // Goes through the midpoint, so the view gets two moves between press and release, as in a
    // real drag.
    void drag(const QPoint& from, const QPoint& to)
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }

    // Declared before the view and so destroyed after it; the picture files outlive the view.
    ovtest::TempDir folder;
    SelectViewWnd view;
};

// A picture size, the right turns to apply and the rectangles then expected, both in view
// coordinates.
struct FitCase {
    const char* name;
    int w, h;
    int rightTurns;
    QRect image;
    QRect selection;
};

class SelectViewFitTest : public SelectViewWndTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SelectViewFitTest, picturesAreFittedCentredWithAFourFifthsSelection)
{
    const FitCase& c = GetParam();
    open(c.w, c.h);
    for (int i = 0; i < c.rightTurns; ++i)
        view.rotateRight();
    EXPECT_EQ(view.imageRect(), c.image);
    EXPECT_EQ(view.displayPixmap().size(), c.image.size());
    EXPECT_EQ(view.selection(), c.selection);
    EXPECT_EQ(view.result().size(), c.selection.size());
}

// The selection's side is four fifths of the shorter image side: 300 gives 240, 100 gives 80, and
// 203 gives 162.4, cut to 162. The turned picture is 600x886, so the height decides the scale: 600
// * 300 / 886 is 203.
INSTANTIATE_TEST_SUITE_P(Pictures, SelectViewFitTest,
                         ::testing::Values(FitCase{"halvedToTheView", 886, 600, 0, QRect(0, 0, 443, 300),
                                                   QRect(101, 29, 240, 240)},
                                           FitCase{"smallNotEnlarged", 200, 100, 0, QRect(121, 100, 200, 100),
                                                   QRect(180, 109, 80, 80)},
                                           FitCase{"turnedRight", 886, 600, 1, QRect(120, 0, 203, 300),
                                                   QRect(139, 67, 162, 162)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectViewWndTest, turnsComeBackToTheFirstOrientation)
{
    // This picture fits the view unscaled both ways round, so the pixels can be compared exactly
    // after a full turn.
    open(200, 100);
    const QImage first = view.displayPixmap().toImage();
    view.rotateRight();
    EXPECT_EQ(view.angle(), 90);
    // Turned right: the red left half is now on top.
    const QImage turned = view.displayPixmap().toImage();
    EXPECT_EQ(turned.size(), QSize(100, 200));
    EXPECT_EQ(QColor(turned.pixel(50, 10)), QColor(Qt::red));
    for (int i = 0; i < 3; ++i)
        view.rotateRight();
    EXPECT_EQ(view.angle(), 0);
    EXPECT_EQ(view.displayPixmap().toImage(), first);
    view.rotateLeft();
    // The angle is signed and returns to 0 after a full turn in either direction, never reaching
    // 360 or -360 here.
    EXPECT_EQ(view.angle(), -90);
    view.rotateLeft();
    view.rotateLeft();
    view.rotateLeft();
    EXPECT_EQ(view.angle(), 0);
}

TEST_F(SelectViewWndTest, anotherPictureStartsUnturned)
{
    open(886, 600);
    view.rotateRight();
    // If the first picture's turn were carried over, the angle would end at 180 and the size at
    // 200x100.
    open(200, 100);
    view.rotateRight();
    EXPECT_EQ(view.angle(), 90);
    EXPECT_EQ(view.displayPixmap().size(), QSize(100, 200));
}

TEST_F(SelectViewWndTest, cornerHandleStopsAtTwelvePixels)
{
    open(886, 600);
    // Drags the top left corner far past the opposite one. The bottom right pixel stays at (340,
    // 268), so a side of 12 starts at 340 - 11 = 329 and 268 - 11 = 257.
    drag(QPoint(101, 29), QPoint(420, 290));
    EXPECT_EQ(view.selection(), QRect(329, 257, 12, 12));
}

TEST_F(SelectViewWndTest, topEdgeStopsAtTheImageTopAndStaysCentred)
{
    open(886, 600);
    // The pull is 89 pixels, but only 29 are free. The bottom row stays at 268 and the side
    // becomes 240 + 29 = 269; the extra width is split, 15 to the left and 14 to the right.
    drag(QPoint(221, 29), QPoint(221, -60));
    // Grown by the 29 pixels above it, around its centre line.
    EXPECT_EQ(view.selection(), QRect(86, 0, 269, 269));
}

TEST_F(SelectViewWndTest, edgeGrowthIsLimitedByTheRoomBesideIt)
{
    open(886, 600);
    drag(QPoint(200, 150), QPoint(0, 150)); // flush with the left edge
    ASSERT_EQ(view.selection().left(), 0);
    const QRect before = view.selection();
    // Pulling the top edge up would widen the selection on both sides. There is no room at the
    // left, so nothing changes although there is room above.
    drag(QPoint(120, before.top()), QPoint(120, -60));
    EXPECT_EQ(view.selection(), before);
}

TEST_F(SelectViewWndTest, movedSelectionStaysFlushInsideThePicture)
{
    open(886, 600);
    QSignalSpy results(&view, &SelectViewWnd::shotPixmapUpdate);
    // The left edge stops at 443 - 240 = 203. The spy was attached after the picture was loaded,
    // so the single signal covers the whole drag, not one for each move.
    drag(QPoint(200, 150), QPoint(900, 150));
    EXPECT_EQ(view.selection(), QRect(203, 29, 240, 240));
    EXPECT_EQ(view.selection().right(), view.imageRect().right());
    ASSERT_EQ(results.count(), 1);
    const QPixmap cut = results.at(0).at(0).value<QPixmap>();
    EXPECT_EQ(cut.size(), QSize(240, 240));
    // Now the right, blue half of the picture.
    EXPECT_EQ(QColor(cut.toImage().pixel(120, 120)), QColor(Qt::blue));
}

TEST_F(SelectViewWndTest, unreadablePictureShowsNothing)
{
    const std::string path = folder.file("broken.png");
    // The file begins like a PNG but has no usable image data, so it exists and can be opened but
    // not decoded.
    ovtest::writeFile(path, "\x89PNG\r\n\x1a\nshort");
    view.setPath(QString::fromStdString(path));
    QSignalSpy results(&view, &SelectViewWnd::shotPixmapUpdate);
    view.reset();
    // The signal comes even without a picture, so a listener can drop an earlier result. Painting
    // the empty view must work too.
    ASSERT_EQ(results.count(), 1);
    EXPECT_TRUE(view.result().isNull());
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace

} // namespace select_view_wnd_test
