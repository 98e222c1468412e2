// A pop-up over another window on a real X server without a compositing
// manager (Xvfb): the server draws translucent windows itself and would not
// draw a translucent pop-up over one, so the pop-up must reach the screen as
// painted. The screen is saved for review (screenshots/popup-x11.png).
#include "client/framework/BaseWnd.h"
#include "client/framework/Skin.h"
#include "client/framework/WindowCompositing.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace popup_screenshot_test {

namespace {

TEST(PopupScreenshotTest, aPopUpOverAWindowOfTheProgramReachesTheScreen)
{
    ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
    Skin::instance(true)->init();
    EXPECT_FALSE(windowCompositing());

    BaseWnd owner;
    owner.loadDescription(":/wnd/msgremind.xml", false);
    owner.setGeometry(100, 100, 500, 360);
    owner.show();
    ASSERT_TRUE(ovtest::waitExposed(&owner));
    const QPoint ownerCaption = owner.geometry().topLeft() + QPoint(150, 18);
    ASSERT_TRUE(ovtest::waitFor([&] {
        return ovtest::grabScreen(QRect(ownerCaption, QSize(1, 1))).pixel(0, 0) ==
               owner.grab().toImage().pixel(150, 18);
    }));

    // As the settings window opens its quick-phrase panel: a child window of
    // its own, brought to the front over it.
    auto* popup = new BaseWnd;
    popup->loadDescription(":/wnd/ChatPhraseSetting.xml", false);
    popup->setFixedSize(441, 206);
    popup->setParent(&owner, popup->windowFlags());
    popup->move(owner.geometry().topLeft() + QPoint(30, 60));
    popup->bringToFront();
    ASSERT_TRUE(ovtest::waitExposed(popup));
    const QRect area = popup->frameGeometry();
    const QImage painted = popup->grab().toImage();
    // The painted panel, its white background and the frame around it, as on the screen.
    const QPoint inside(area.width() / 2, area.height() - 20);
    ASSERT_TRUE(ovtest::waitFor([&] {
        return ovtest::grabScreen(QRect(area.topLeft() + inside, QSize(1, 1))).pixel(0, 0) ==
               painted.pixel(inside);
    }));
    const QImage screen = ovtest::grabScreen(area);
    EXPECT_FALSE(ovtest::saveScreenshot(ovtest::grabScreen(owner.frameGeometry()), "popup-x11").isEmpty());
    for (const QPoint& at : {QPoint(3, 3), QPoint(3, area.height() / 2), inside, QPoint(30, 40)})
        EXPECT_EQ(QColor(painted.pixel(at)).name().toStdString(),
                  QColor(screen.pixel(at)).name().toStdString())
            << at.x() << "," << at.y();
    EXPECT_NE("#000000", QColor(screen.pixel(3, 3)).name().toStdString()) << "the band is painted";
    popup->close();
}

} // namespace

} // namespace popup_screenshot_test
