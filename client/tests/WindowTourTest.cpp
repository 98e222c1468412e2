// The windows a user meets, on a virtual X display without a compositing
// manager, as the screen shows them over a plain desktop: each is kept in
// build/screenshots (tour-*.png) for review (scripts/screenshots.sh), and the
// skinned windows show the desktop, not a black or shadow band, around their
// painted part.
#include "client/tests/EndToEndSession.h"

#include "testing/gui/Screenshots.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace window_tour_test {
namespace {

using namespace e2e;

const QColor kDesktop("#dfe4ea");
// The width of the skinned windows' shadow band.
const int kBand = 8;

// Points of the main window (as main-window.png shows it): the tool buttons
// at its foot counted from its bottom left and bottom right, its first
// session row (午餐小分队).
const int kToolsFromBottom = 34;
const int kSettingsX = 33;
const int kMsgMgrFromRight = 65;
const QPoint kFirstSession(140, 222);
// Points of the settings window: the second tab, and the rows of the basic
// page's list.
const QPoint kSecureTab(152, 50);
const QPoint kFilesRow(68, 237);
const QPoint kShortcutRow(62, 309);
// The second row of the group chat's member list (李娜).
const QPoint kSecondMember(496, 129);
// The picture and card buttons of a chat window's tool bar.
const QPoint kPictureButton(61, 404);
const QPoint kCardButton(172, 404);

// A plain desktop under the program's windows (no window manager draws one).
class Backdrop {
public:
    Backdrop()
    {
        m_desktop.setAutoFillBackground(true);
        QPalette palette = m_desktop.palette();
        palette.setColor(QPalette::Window, kDesktop);
        m_desktop.setPalette(palette);
        m_desktop.setWindowFlags(Qt::FramelessWindowHint);
        m_desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_desktop.show();
    }
    bool shown() { return QTest::qWaitForWindowExposed(&m_desktop, ovtest::scaled(kWaitMs)); }

private:
    QWidget m_desktop;
};

// The backdrop repaints what a closed or moved window uncovered (the test's
// waits run no event loop), then the screen around the window is read.
QImage screenAround(const QRect& area)
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    return ovtest::grabScreen(area);
}

DesktopWindow waitForTitle(const QString& title)
{
    return DesktopDriver::waitForWindow(
        title, [](const DesktopWindow&) { return true; }, kWaitMs);
}

// The window once painted, as the screen shows it with a margin of desktop.
void keepOnScreen(const DesktopWindow& window, const QString& name)
{
    settledGrab(window);
    const QImage screen = screenAround(window.geometry.adjusted(-24, -24, 24, 24));
    EXPECT_FALSE(ovtest::saveScreenshot(screen, "tour-" + name).isEmpty()) << name.toStdString();
}

// The points of the window's band, where no other window lies behind it,
// that do not show the desktop.
int bandNotDesktop(const DesktopWindow& window, const QRect& behind = QRect())
{
    const QRect frame = window.geometry;
    const QImage screen = screenAround(frame);
    int wrong = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const bool band =
                x < kBand || y < kBand || x >= screen.width() - kBand || y >= screen.height() - kBand;
            if (band && !behind.contains(frame.topLeft() + QPoint(x, y)) &&
                screen.pixel(x, y) != kDesktop.rgb())
                ++wrong;
        }
    }
    return wrong;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

// The points of the upper window's band that the screen shows black where
// the window beneath (its painted part, as it shows itself) or the desktop is
// not black: a band that is cut away shows what lies behind it.
int blackBandOver(const DesktopWindow& upper, const DesktopWindow& lower)
{
    const QImage screen = screenAround(upper.geometry);
    const QImage beneath = DesktopDriver::grab(lower);
    const QRect painted = lower.geometry.adjusted(kBand, kBand, -kBand, -kBand);
    int black = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const bool band =
                x < kBand || y < kBand || x >= screen.width() - kBand || y >= screen.height() - kBand;
            if (!band || !isBlack(screen.pixel(x, y)))
                continue;
            const QPoint at = upper.geometry.topLeft() + QPoint(x, y);
            const QRgb behind =
                painted.contains(at) ? beneath.pixel(at - lower.geometry.topLeft()) : kDesktop.rgb();
            black += isBlack(behind) ? 0 : 1;
        }
    }
    return black;
}

// Closes the window as a window manager would and waits until it is gone.
void closeWindow(const DesktopWindow& window)
{
    ASSERT_TRUE(DesktopDriver::requestClose(window));
    ASSERT_TRUE(DesktopDriver::waitUntilGone(window, kWaitMs)) << window.title.toStdString();
}

class WindowTourTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_TRUE(m_backdrop.shown());
    }

    // 张伟 signs in; the first sign-in's what's-new window and the unread
    // reminder are kept and closed, so that the main window stands alone.
    void signIn(Client& zhang, DesktopWindow& main)
    {
        ASSERT_NO_FATAL_FAILURE(zhang.start());
        const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
        ASSERT_TRUE(logIn.valid()) << "no login window";
        keepOnScreen(logIn, "login");
        EXPECT_EQ(0, bandNotDesktop(logIn));
        ASSERT_NO_FATAL_FAILURE(zhang.signIn(logIn, "13800000001", "orvan123"));
        main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
        ASSERT_TRUE(main.valid()) << "no main window after signing in";
        for (const char* title : {"新功能介绍", "提醒"}) {
            const DesktopWindow shown = waitForTitle(QString::fromUtf8(title));
            ASSERT_TRUE(shown.valid()) << title;
            keepOnScreen(shown, title == std::string("提醒") ? "reminder" : "whats-new");
            ASSERT_NO_FATAL_FAILURE(closeWindow(shown));
        }
        keepOnScreen(main, "main");
        EXPECT_EQ(0, bandNotDesktop(main));
    }

    // The window of that title, which the last click opened, moved beside the
    // main window and kept; it shows the desktop around it.
    static DesktopWindow opened(const DesktopWindow& main, const QString& title, const char* name)
    {
        DesktopWindow window = waitForTitle(title);
        EXPECT_TRUE(window.valid()) << "no window " << title.toStdString();
        if (!window.valid() || !DesktopDriver::move(window, QPoint(24, 24)))
            return DesktopWindow();
        keepOnScreen(window, name);
        EXPECT_EQ(0, bandNotDesktop(window, main.geometry)) << name;
        return window;
    }

    static QPoint tool(const DesktopWindow& main, int x, bool fromRight = false)
    {
        return QPoint(fromRight ? main.geometry.width() - x : x, main.geometry.height() - kToolsFromBottom);
    }

    Backdrop m_backdrop;
};

TEST_F(WindowTourTest, aChatWindowBesideAndOverTheMainWindowShowsTheDesktopAroundIt)
{
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signIn(zhang, main));

    ASSERT_TRUE(DesktopDriver::activate(main));
    ASSERT_TRUE(DesktopDriver::click(main, kSearchRow));
    ASSERT_TRUE(DesktopDriver::type("lina"));
    settledGrab(main);
    ASSERT_TRUE(DesktopDriver::key("Return"));
    DesktopWindow chat = opened(main, QStringLiteral("李娜"), "chat-single");
    ASSERT_TRUE(chat.valid());
    ASSERT_FALSE(chat.geometry.intersects(main.geometry));

    // Over the main window's left part: the band where the desktop lies behind.
    ASSERT_TRUE(DesktopDriver::move(chat, QPoint(main.geometry.left() + 100 - chat.geometry.width(), 24)));
    settledGrab(chat);
    EXPECT_FALSE(
        ovtest::saveScreenshot(screenAround(main.geometry.united(chat.geometry)), "tour-chat-over-main")
            .isEmpty());
    EXPECT_EQ(0, bandNotDesktop(chat, main.geometry));
    EXPECT_EQ(0, blackBandOver(chat, main)) << "black band of the chat over the main window";
    // The main window raised over it.
    ASSERT_TRUE(DesktopDriver::raise(main));
    settledGrab(main);
    EXPECT_FALSE(
        ovtest::saveScreenshot(screenAround(main.geometry.united(chat.geometry)), "tour-main-over-chat")
            .isEmpty());
    EXPECT_EQ(0, bandNotDesktop(main, chat.geometry));
    EXPECT_EQ(0, blackBandOver(main, chat)) << "black band of the main window over the chat";
    ASSERT_TRUE(DesktopDriver::raise(chat));

    // The card picker, a dialog over the chat.
    ASSERT_TRUE(DesktopDriver::click(chat, kCardButton));
    const DesktopWindow cards = waitForTitle(QStringLiteral("选择要发送的名片"));
    ASSERT_TRUE(cards.valid()) << "no card picker";
    settledGrab(cards);
    EXPECT_FALSE(
        ovtest::saveScreenshot(screenAround(cards.geometry.united(chat.geometry)), "tour-dialog-over-chat")
            .isEmpty());
    EXPECT_EQ(0, blackBandOver(cards, chat)) << "black band of the dialog over the chat";
    ASSERT_NO_FATAL_FAILURE(closeWindow(cards));

    // The file dialog of the picture button speaks Chinese.
    ASSERT_TRUE(DesktopDriver::click(chat, kPictureButton));
    const DesktopWindow files = waitForTitle(QStringLiteral("选择文件"));
    ASSERT_TRUE(files.valid()) << "no file dialog titled 选择文件";
    keepOnScreen(files, "file-dialog");
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(files, kWaitMs)) << "the file dialog has no keyboard";
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    EXPECT_TRUE(DesktopDriver::waitUntilGone(files, kWaitMs));
    EXPECT_TRUE(zhang.running());
}

TEST_F(WindowTourTest, theGroupChatMessageManagerAndSettingsPagesAreKept)
{
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signIn(zhang, main));

    ASSERT_TRUE(DesktopDriver::doubleClick(main, kFirstSession));
    const DesktopWindow group = opened(main, QStringLiteral("午餐小分队"), "chat-group");
    ASSERT_TRUE(group.valid());
    // "@ TA" on a member's menu, a text after the mention, sent.
    const std::vector<unsigned long> shown = DesktopDriver::programWindows(group);
    ASSERT_TRUE(DesktopDriver::activate(group));
    ASSERT_TRUE(DesktopDriver::rightClick(group, kSecondMember));
    ASSERT_TRUE(DesktopDriver::waitForMoreWindows(group, shown, kWaitMs)) << "no member menu";
    for (const char* key : {"Down", "Down", "Down", "Return"})
        ASSERT_TRUE(DesktopDriver::key(key));
    ASSERT_TRUE(DesktopDriver::type(QStringLiteral("see you at noon")));
    ASSERT_TRUE(DesktopDriver::key("ctrl+Return"));
    keepOnScreen(group, "chat-group-mention");
    ASSERT_NO_FATAL_FAILURE(closeWindow(group));
    ASSERT_TRUE(DesktopDriver::click(main, tool(main, kMsgMgrFromRight, true)));
    ASSERT_NO_FATAL_FAILURE(closeWindow(opened(main, QStringLiteral("消息管理器"), "message-manager")));

    ASSERT_TRUE(DesktopDriver::click(main, tool(main, kSettingsX)));
    const DesktopWindow settings = opened(main, QStringLiteral("系统设置"), "settings-basic");
    ASSERT_TRUE(settings.valid());
    for (const auto& page :
         {std::make_pair(kFilesRow, "settings-files"), std::make_pair(kShortcutRow, "settings-shortcuts"),
          std::make_pair(kSecureTab, "settings-secure")}) {
        const QImage before = settledGrab(settings);
        ASSERT_TRUE(DesktopDriver::click(settings, page.first));
        waitForChange(settings, before);
        keepOnScreen(settings, page.second);
    }
    EXPECT_TRUE(zhang.running());
}

} // namespace
} // namespace window_tour_test
