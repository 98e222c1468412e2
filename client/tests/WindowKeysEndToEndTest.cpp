// One key does one thing, on a virtual X display without a window manager,
// against the development server: Escape in the picture viewer over a chat,
// with the main window hidden in the tray, closes the viewer alone, and the
// program stays until the user quits it.
#include "client/tests/EndToEndSession.h"

#include "testing/gui/TrayHost.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace window_keys_end_to_end_test {
namespace {

using namespace e2e;

// Points of the single chat window (626x546 with its 8-pixel band): the
// picture button of its tool bar and its input.
const QPoint kPictureButton(61, 404);
const QPoint kInput(200, 440);
// The main window's close button, from its top right corner.
const QPoint kMainCloseFromTopRight(22, 20);
const QColor kPicture("#ff00ff");

// The first point of the window that shows the colour; (-1, -1) when none.
QPoint pointOfColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour.rgb())
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

class WindowKeysEndToEndTest : public EndToEndTest {
protected:
    // 张伟 signs in with a tray host running; the first sign-in's what's-new
    // window and reminder are closed, so that the main window stands alone.
    void signIn(Client& zhang, DesktopWindow& main)
    {
        ASSERT_TRUE(m_tray.start());
        ASSERT_NO_FATAL_FAILURE(signInAlone(zhang, "13800000001", main));
        ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(main));
    }

    // The single chat with 李娜, found by the search box.
    static DesktopWindow openChat(const DesktopWindow& main)
    {
        settledGrab(main);
        EXPECT_TRUE(DesktopDriver::activate(main));
        EXPECT_TRUE(DesktopDriver::click(main, kSearchRow));
        EXPECT_TRUE(DesktopDriver::type("lina"));
        settledGrab(main);
        EXPECT_TRUE(DesktopDriver::key("Return"));
        return DesktopDriver::waitForWindow(
            QStringLiteral("李娜"), [](const DesktopWindow&) { return true; }, kWaitMs);
    }

    // A picture chosen with the picture button and sent; the point of the
    // chat window where it shows.
    QPoint sendPicture(const DesktopWindow& chat)
    {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(kPicture);
        const QString path = QString::fromStdString(m_pictures.file("magenta.png"));
        EXPECT_TRUE(picture.save(path));
        EXPECT_TRUE(DesktopDriver::click(chat, kPictureButton));
        EXPECT_NO_FATAL_FAILURE(chooseInFileDialog(path));
        EXPECT_TRUE(DesktopDriver::activate(chat));
        EXPECT_TRUE(DesktopDriver::click(chat, kInput));
        EXPECT_TRUE(DesktopDriver::key("ctrl+Return"));
        QPoint shown(-1, -1);
        poll([&] { return (shown = pointOfColour(settledGrab(chat), kPicture)).x() >= 0; }, 200);
        return shown + QPoint(20, 20);
    }

    ovtest::TrayHost m_tray;
    ovtest::TempDir m_pictures;
};

TEST_F(WindowKeysEndToEndTest, escapeInThePictureViewerClosesOnlyTheViewerWhileTheMainWindowIsInTheTray)
{
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signIn(zhang, main));
    const DesktopWindow chat = openChat(main);
    ASSERT_TRUE(chat.valid()) << "no single chat window";
    const QPoint picture = sendPicture(chat);
    ASSERT_GE(picture.x(), 20) << "the picture sent does not show in the chat";

    // The main window goes to the tray.
    ASSERT_TRUE(DesktopDriver::click(
        main, QPoint(main.geometry.width() - kMainCloseFromTopRight.x(), kMainCloseFromTopRight.y())));
    ASSERT_TRUE(DesktopDriver::waitUntilGone(main, kWaitMs)) << "the main window did not go to the tray";

    const std::vector<unsigned long> before = DesktopDriver::programWindows(chat);
    ASSERT_TRUE(DesktopDriver::doubleClick(chat, picture));
    const DesktopWindow viewer = DesktopDriver::waitForNewWindow(chat, before, kWaitMs);
    ASSERT_TRUE(viewer.valid()) << "no picture viewer";
    EXPECT_TRUE(viewer.title.endsWith(".png")) << viewer.title.toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(viewer.geometry))
        << "viewer at " << viewer.geometry.x() << "," << viewer.geometry.y() << " " << viewer.geometry.width()
        << "x" << viewer.geometry.height();
    settledGrab(viewer);
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(viewer, kWaitMs)) << "the viewer has no keyboard";

    ASSERT_TRUE(DesktopDriver::key("Escape"));
    EXPECT_TRUE(DesktopDriver::waitUntilGone(viewer, kWaitMs)) << "Escape left the viewer open";
    EXPECT_FALSE(DesktopDriver::waitUntilGone(chat, 2000)) << "Escape in the viewer closed the chat";
    EXPECT_TRUE(zhang.running()) << "Escape in the viewer ended the program";
}

} // namespace
} // namespace window_keys_end_to_end_test
