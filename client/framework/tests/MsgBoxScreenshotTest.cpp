// The message box on a real X server without a compositing manager (Xvfb):
// the window is cut to its painted part, square and without the shadow band,
// and the screen is saved for review (screenshots/msgbox-x11.png).
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/WindowCompositing.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace msg_box_screenshot_test {

namespace {

const QColor kDesktop("#dfe4ea");

TEST(MsgBoxScreenshotTest, boxOnAPlainXServerIsSquareWithoutShadowBand)
{
    ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
    Skin::instance(true)->init();
    EXPECT_FALSE(windowCompositing());
    MsgBoxAnswerer::instance().suspend(true);

    // A plain desktop behind the box.
    QWidget desktop;
    desktop.setAutoFillBackground(true);
    QPalette palette = desktop.palette();
    palette.setColor(QPalette::Window, kDesktop);
    desktop.setPalette(palette);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    ASSERT_TRUE(ovtest::waitExposed(&desktop));

    BaseWnd owner;
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* modal) {
        auto* box = static_cast<MsgBox*>(modal);
        EXPECT_TRUE(ovtest::waitExposed(box));
        const QRect frame = box->frameGeometry();
        const QPoint caption = frame.topLeft() + QPoint(200, 20);
        // Wait until the server shows the painted box.
        ASSERT_TRUE(ovtest::waitFor([&] {
            return ovtest::grabScreen(QRect(caption, QSize(1, 1))).pixel(0, 0) == QColor("#2888e2").rgb();
        }));
        const QImage screen = ovtest::grabScreen(frame.adjusted(-24, -24, 24, 24));
        EXPECT_FALSE(ovtest::saveScreenshot(screen, "msgbox-x11").isEmpty());

        // The shadow band shows the desktop; the painted box starts 8 pixels in.
        const QPoint origin(24, 24);
        EXPECT_EQ(kDesktop.rgb(), screen.pixel(origin + QPoint(2, 2)));
        EXPECT_EQ(kDesktop.rgb(), screen.pixel(origin + QPoint(7, 100)));
        EXPECT_EQ(QColor("#2888e2").rgb(), screen.pixel(origin + QPoint(8, 8)));
        EXPECT_EQ(QColor("#ffffff").rgb(), screen.pixel(origin + QPoint(20, 100)));
        EXPECT_EQ(QColor("#f8f8f8").rgb(), screen.pixel(origin + QPoint(20, frame.height() - 10)));
        ovtest::clickOn(box->findChild<QPushButton*>("btnOK"));
    });
    EXPECT_EQ(1, owner.msgBox("提示", "确定要删除这条消息吗？删除后将无法恢复。", true));
    MsgBoxAnswerer::instance().suspend(false);
}

} // namespace

} // namespace msg_box_screenshot_test
