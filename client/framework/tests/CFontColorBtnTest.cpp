// The font colour button under mouse input: its bar, clicks, the swatch grid
// of its pop-up and its two images.
#include "client/framework/CFontColorBtn.h"
#include "client/framework/Skin.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace c_font_color_btn_test {

namespace {

// In the button's own coordinates. QRect's right() and bottom() are inclusive, so the bar covers x
// 7 to 15 and y 16 to 17, 18 pixels in all.
const QRect kBar(7, 16, 9, 2);
const char kNormal[] = ":/images/BulletinEdit/font_color_normal.png";
const char kHover[] = ":/images/BulletinEdit/font_color_hover.png";

// A tool bar's worth of window with the button at (10, 10).
struct ButtonHost {
    // The button is a child of the window and is deleted with it. The constructor waits for
    // exposure because the mouse helpers send events to the window's native handle, which has to
    // exist and be on screen first.
    ButtonHost()
    {
        button = new CFontColorBtn(&window);
        button->move(10, 10);
        window.resize(80, 50);
        window.show();
        EXPECT_TRUE(ovtest::waitExposed(&window));
    }
    // The colour part and the arrow part of the button.
    void clickColour()
    {
        // The click goes to the native window, not straight to the button, so Qt itself works out
        // which widget is hit. Button point (10, 12) is window point (20, 22).
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at(10, 12));
    }
    // Press and release are separate because QToolButton opens its menu on the press. Whatever has
    // to act on the open menu must be set up before this call.
    void pressArrow()
    {
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at(33, 12));
    }
    void releaseArrow()
    {
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at(33, 12));
    }
    QPoint at(int x, int y) const { return button->mapTo(&window, QPoint(x, y)); }
    QImage drawn() const { return button->grab().toImage(); }

    QWidget window;
    CFontColorBtn* button = nullptr;
};

// QSignalSpy keeps the arguments of each emission as QVariants. The call index must exist, which
// is why the tests assert the count before they read a colour.
QColor colourOf(const QSignalSpy& spy, int call)
{
    return spy.at(call).at(0).value<QColor>();
}

// Every pixel of the bar in one colour.
bool barIs(const QImage& image, const QColor& colour)
{
    for (int y = kBar.top(); y <= kBar.bottom(); ++y)
        for (int x = kBar.left(); x <= kBar.right(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

class CFontColorBtnTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the skin is ready before any button is
    // built.
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
};

TEST_F(CFontColorBtnTest, newButtonDrawsABlackBarAndAClickEmitsBlack)
{
    ButtonHost host;
    EXPECT_EQ(QSize(36, 24), host.button->size());
    EXPECT_EQ(QToolButton::MenuButtonPopup, host.button->popupMode());
    EXPECT_TRUE(barIs(host.drawn(), Qt::black));
    QSignalSpy spy(host.button, &CFontColorBtn::sigColorChanged);
    // No colour was picked yet: a click on the colour part sends the current colour, which starts
    // as black.
    host.clickColour();
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(QColor(0, 0, 0), colourOf(spy, 0));
}

TEST_F(CFontColorBtnTest, withoutImagePathsOnlyTheBarIsDrawn)
{
    ButtonHost host;
    const QImage image = host.drawn();
    // The corner lies outside kBar and serves as the reference, so the test holds whatever
    // background the style paints.
    const QColor background = image.pixelColor(0, 0);
    int others = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            others += !kBar.contains(x, y) && image.pixelColor(x, y) != background;
    EXPECT_EQ(0, others);
    EXPECT_TRUE(barIs(image, Qt::black));
}

TEST_F(CFontColorBtnTest, pickingASwatchClosesThePopupAndBecomesTheColour)
{
    ButtonHost host;
    QSignalSpy spy(host.button, &CFontColorBtn::sigColorChanged);
    // The driver must exist before the press, as its callback works on the pop-up while that is
    // open. An ASSERT inside the callback leaves just the callback; the test goes on but is still
    // marked as failed.
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [](QWidget* popup) {
        auto* grid = popup->findChild<QGridLayout*>();
        ASSERT_NE(nullptr, grid);
        EXPECT_EQ(6, grid->rowCount());
        EXPECT_EQ(8, grid->columnCount());
        // The last cell of the first row, whose colour is (170, 250, 0).
        ovtest::clickOn(grid->itemAtPosition(0, 7)->widget());
    });
    host.pressArrow();
    host.releaseArrow();
    ASSERT_TRUE(driver.acted());
    EXPECT_FALSE(host.button->menu()->isVisible());
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(QColor(170, 250, 0), colourOf(spy, 0));
    EXPECT_TRUE(barIs(host.drawn(), QColor(170, 250, 0)));

    // The pick is kept: a click on the colour part sends the same colour again without opening the
    // grid.
    host.clickColour();
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(QColor(170, 250, 0), colourOf(spy, 1));
}

// Row and column count from 0, as QGridLayout::itemAtPosition() takes them.
struct SwatchCase {
    int row;
    int column;
    QColor colour;
};

TEST_F(CFontColorBtnTest, swatchesFollowThePaletteTable)
{
    // A sample of 11 of the 48 cells, three corners among them. The green of cell (0, 7) is 250
    // while that of (1, 7) is 255, so the two similar entries must not be evened out.
    const SwatchCase cases[] = {
        {0, 0, QColor(0, 0, 0)},      {0, 6, QColor(0, 255, 0)},     {0, 7, QColor(170, 250, 0)},
        {1, 3, QColor(170, 85, 127)}, {1, 7, QColor(170, 255, 127)}, {2, 4, QColor(0, 170, 255)},
        {3, 0, QColor(85, 0, 0)},     {3, 1, QColor(255, 0, 0)},     {4, 5, QColor(255, 170, 127)},
        {5, 2, QColor(85, 85, 255)},  {5, 7, QColor(255, 255, 255)},
    };
    // The button is not shown here: its menu and grid are there as soon as it is constructed.
    CFontColorBtn button;
    auto* grid = button.menu()->findChild<QGridLayout*>();
    ASSERT_NE(nullptr, grid);
    for (const SwatchCase& c : cases) {
        auto* swatch = qobject_cast<QToolButton*>(grid->itemAtPosition(c.row, c.column)->widget());
        ASSERT_NE(nullptr, swatch);
        EXPECT_EQ(QSize(16, 16), swatch->size());
        // The colour is held twice, as the action's data and as its icon. Both are compared, so a
        // swatch that shows one colour and carries another fails.
        EXPECT_EQ(c.colour, swatch->defaultAction()->data().value<QColor>()) << c.row << "," << c.column;
        EXPECT_EQ(c.colour, swatch->defaultAction()->icon().pixmap(16, 16).toImage().pixelColor(8, 8));
    }
}

TEST_F(CFontColorBtnTest, hoverShowsTheHoverImageAndLeavingTheNormalOne)
{
    ButtonHost host;
    host.button->setIconPaths(kNormal, kHover, kHover);
    const QPoint corner(2, 12); // outside the letter, inside the hover frame
    // Taken before the mouse moves, as the reference for the state after leaving.
    const QImage normal = host.drawn();
    EXPECT_EQ(normal.pixelColor(0, 0), normal.pixelColor(corner));
    EXPECT_NE(normal.pixelColor(0, 0), normal.pixelColor(11, 10)); // the letter

    ovtest::hoverAt(&host.window, host.at(10, 12));
    EXPECT_EQ(QColor("#eaf3fc"), host.drawn().pixelColor(corner));
    // The hover image must leave the bar as it was.
    EXPECT_TRUE(barIs(host.drawn(), Qt::black));

    // Still inside the 80 by 50 window but off the button, which ends at x 45 and y 33. Comparing
    // the whole image shows that nothing of the hover frame is left.
    ovtest::hoverAt(&host.window, QPoint(70, 45));
    EXPECT_EQ(normal, host.drawn());
}

// For review, at four times the size: the button, hovered, and its open grid.
TEST_F(CFontColorBtnTest, screenshotOfTheButtonAndItsGrid)
{
    ButtonHost host;
    host.button->setIconPaths(kNormal, kHover, kHover);
    const QImage normal = host.drawn();
    ovtest::hoverAt(&host.window, host.at(10, 12));
    const QImage hovered = host.drawn();
    QImage grid;
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* popup) {
        // The picture has to be taken before the pop-up is closed.
        grid = popup->grab().toImage();
        popup->close();
    });
    host.pressArrow();
    host.releaseArrow();
    ASSERT_TRUE(driver.acted());
    ASSERT_FALSE(grid.isNull());

    const int scale = 4;
    // The width is a margin of 8, two buttons of 36 with a gap of 8 after each, the grid, and a
    // margin of 8, so the grid starts at x = 8 + 2 * 44 = 96. The height is that of the taller
    // picture plus 8 above and below.
    QImage shot(QSize(16 + 2 * (36 + 8) + grid.width(), std::max(24, grid.height()) + 16) * scale,
                QImage::Format_RGB32);
    shot.fill(QColor("#f3f5f8"));
    QPainter painter(&shot);
    // From here on coordinates are in unscaled pixels; the painter enlarges them and the pictures
    // alike.
    painter.scale(scale, scale);
    painter.drawImage(8, 8, normal);
    painter.drawImage(8 + 36 + 8, 8, hovered);
    painter.drawImage(8 + 2 * (36 + 8), 8, grid);
    // Ended explicitly, because the painter would otherwise still be active on the image while it
    // is saved.
    painter.end();
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "font-color-button").isEmpty());
}

} // namespace

} // namespace c_font_color_btn_test
