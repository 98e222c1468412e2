/*
 * Drives a button of two parts, a picture on the left and an arrow on the right, with hand-made
 * mouse events, then checks its state number, its two signals and its pixels. The boundary between
 * the parts is only known after a paint, so the order of painting and pressing decides which part
 * a press hits. paintedIn brings a button into a look through the same events and returns the
 * picture for RowProbe to examine.
 */
#include "client/framework/UsrDefBtn.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace usr_def_btn_test {

namespace {

const QSize kButtonSize(44, 28);

// The button is given both as the cause of the event and as held down. sendEvent delivers at once,
// so the state can be read on the next line.
void press(UsrDefBtn& button, const QPoint& at, Qt::MouseButton which = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, which, which, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

// No button is given as held, since Qt leaves the released one out of that set.
void release(UsrDefBtn& button, const QPoint& at, Qt::MouseButton which = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonRelease, at, which, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

void send(UsrDefBtn& button, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(&button, &event);
}

class UsrDefBtnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override { button.resize(kButtonSize); }

    // Declared before the spies, which connect to it as they are constructed; members are
    // initialised in this order.
    UsrDefBtn button{UsrDefBtn::ScreenShot, nullptr};
    QSignalSpy first{&button, &UsrDefBtn::signalFstBtnClicked};
    QSignalSpy second{&button, &UsrDefBtn::signalSndBtnClicked};
    QSignalSpy clicked{&button, &QPushButton::clicked};
    QSignalSpy pressed{&button, &QPushButton::pressed};
};

TEST_F(UsrDefBtnTest, aPressBeforeTheFirstPaintCountsAsTheRightPart)
{
    // The left part is still 0 wide, so even x = 4 lies beyond it and the press goes to the
    // arrow's part.
    EXPECT_EQ(0, button.leftPartWidth());
    press(button, QPoint(4, 4));
    EXPECT_EQ(10, button.state());
    release(button, QPoint(4, 4));
    EXPECT_EQ(0, first.count());
    EXPECT_EQ(1, second.count());
}

struct PressCase {
    const char* name;
    int x;
    Qt::MouseButton button;
    // Expected state after the press: 2 for the mouse being over, plus 4 for the left part or 8
    // for the right, giving 6 or 10.
    int state;
    bool left;
};

class UsrDefBtnPressTest : public UsrDefBtnTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(UsrDefBtnPressTest, aPressAfterPaintingPicksThePartUnderItWithAnyButton)
{
    // Painting sets the left part's width to that of its picture plus 8. A picture 20 wide gives
    // 28, so pixels 0 to 27 are the left part.
    button.grab();
    ASSERT_EQ(getStatusPixmap(37).width() + 8, button.leftPartWidth());
    const PressCase& c = GetParam();
    send(button, QEvent::Enter);
    press(button, QPoint(c.x, 10), c.button);
    EXPECT_EQ(c.state, button.state());
    release(button, QPoint(c.x, 10), c.button);
    EXPECT_EQ(c.left ? 1 : 0, first.count());
    EXPECT_EQ(c.left ? 0 : 1, second.count());
    EXPECT_EQ(c.state, button.state()) << "the pressed look stays after release";
    // The button reports through its own two signals only; those inherited from QPushButton must
    // stay silent.
    EXPECT_EQ(0, clicked.count());
    EXPECT_EQ(0, pressed.count());
}

INSTANTIATE_TEST_SUITE_P(UsrDefBtnTest, UsrDefBtnPressTest,
                         ::testing::Values(PressCase{"leftWithLeftButton", 5, Qt::LeftButton, 6, true},
                                           PressCase{"leftWithRightButton", 5, Qt::RightButton, 6, true},
                                           PressCase{"lastPixelOfTheLeftPart", 27, Qt::LeftButton, 6, true},
                                           PressCase{"arrow", 33, Qt::LeftButton, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsrDefBtnTest, enteringAndLeavingSetTheStateWithoutAClick)
{
    send(button, QEvent::Enter);
    EXPECT_EQ(2, button.state());
    send(button, QEvent::Leave);
    EXPECT_EQ(1, button.state());
    // A release without a press before it must not count as a click on either part.
    release(button, QPoint(5, 5));
    EXPECT_EQ(0, first.count() + second.count());
}

// Normal sends no event at all, so it shows the state the button is already in. The hover event
// goes before the press, as with a real mouse.
QImage paintedIn(UsrDefBtn& button, int state)
{
    if (state & UsrDefBtn::MouseOver)
        send(button, QEvent::Enter);
    if (state & UsrDefBtn::LeftPressed)
        press(button, QPoint(5, 5));
    button.grab();
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // As a child of a tool bar: no window background of its own.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Takes the hover look off again, so the same button can be painted in another state by the
    // next call.
    send(button, QEvent::Leave);
    return image;
}

TEST_F(UsrDefBtnTest, picturesFollowTheStateAndThePressedPartShiftsByOne)
{
    const ovtest::RowProbe normal(paintedIn(button, UsrDefBtn::Normal));
    const QPixmap& shot = getStatusPixmap(37);
    // At rest the picture sits at (3, 3) on plain white, so it can be compared pixel for pixel.
    EXPECT_TRUE(normal.showsPiece(shot, shot.rect(), QPoint(3, 3)));
    EXPECT_FALSE(normal.contains(QRect(0, 0, 2, 2), 0xe4ecf5)) << "no hover band";

    const ovtest::RowProbe hover(paintedIn(button, UsrDefBtn::MouseOver));
    const QPixmap& shotHover = getStatusPixmap(38);
    EXPECT_FALSE(hover.inkBounds(QRect(1, 0, 2, 2), 0xff).isEmpty()) << "the hover band is drawn";
    EXPECT_FALSE(hover.showsPiece(shotHover, shotHover.rect(), QPoint(3, 3)))
        << "drawn on the band, not white";

    // Painted again to compare two pictures that differ only in the press. The button has been
    // painted before, so x = 5 now falls in the left part.
    const ovtest::RowProbe hoverBaseline(paintedIn(button, UsrDefBtn::MouseOver));
    const ovtest::RowProbe pressedLeft(paintedIn(button, UsrDefBtn::MouseOver | UsrDefBtn::LeftPressed));
    // The left picture moved one pixel right and down; the arrow stayed.
    const QRect leftArea(0, 0, button.leftPartWidth(), kButtonSize.height());
    // Bounds are compared rather than pixels, because the moved picture lies over a different
    // piece of the band.
    EXPECT_EQ(hoverBaseline.inkBounds(leftArea).translated(1, 1), pressedLeft.inkBounds(leftArea));
    // The last column is left out of the comparison.
    const QRect arrowArea(button.leftPartWidth(), 0, kButtonSize.width() - button.leftPartWidth() - 1,
                          kButtonSize.height());
    EXPECT_EQ(hoverBaseline.image().copy(arrowArea), pressedLeft.image().copy(arrowArea));
}

TEST_F(UsrDefBtnTest, anUnknownKindPaintsNoPictures)
{
    UsrDefBtn other(7, nullptr);
    other.resize(kButtonSize);
    const ovtest::RowProbe probe(paintedIn(other, UsrDefBtn::Normal));
    EXPECT_TRUE(probe.inkBounds(probe.image().rect()).isEmpty());
    // Without a picture the width is 0 and only the fixed 8 pixels remain.
    EXPECT_EQ(8, other.leftPartWidth());
}

// Both kinds in each look, side by side, for review.
TEST_F(UsrDefBtnTest, buttonsForReview)
{
    QImage sheet(3 * (kButtonSize.width() + 8), 2 * (kButtonSize.height() + 8), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int kind : {UsrDefBtn::ScreenShot, UsrDefBtn::SendFile}) {
        const int states[] = {UsrDefBtn::Normal, UsrDefBtn::MouseOver,
                              UsrDefBtn::MouseOver | UsrDefBtn::LeftPressed};
        for (int i = 0; i < 3; ++i) {
            UsrDefBtn one(kind, nullptr);
            one.resize(kButtonSize);
            // The kind itself is the row number on the sheet, so the kinds have to be 0 and 1 to
            // land within its two rows. Each cell has a margin of 4 pixels on every side.
            painter.drawImage(4 + i * (kButtonSize.width() + 8), 4 + kind * (kButtonSize.height() + 8),
                              paintedIn(one, states[i]));
        }
    }
    // Painting has to end before the image is read for saving.
    painter.end();
    EXPECT_FALSE(ovtest::saveScreenshot(sheet, "usrdefbtn").isEmpty());
}

} // namespace

} // namespace usr_def_btn_test
