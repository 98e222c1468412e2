// The screenshot hot key on a real X server (Xvfb): the key grabbed on the
// root window and pressed with xdotool, before and after the first login, the
// capture picked and ended as a user does, and the shortcut file read at the
// start only. Each case runs in a fresh process, from the program's start.
#include "client/app/GlobalHotKey.h"

#include "client/app/User.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "testing/FreshProcess.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace global_hot_key_x11_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const int kWaitMs = 10000;
const QColor kCard("#2bb673");
const QRect kCardRect(200, 150, 300, 200);

// Counts the key presses that reach the program; installed after the hot
// key, it sees each press just before the hot key does.
class KeyPressProbe : public QAbstractNativeEventFilter {
public:
    KeyPressProbe() { QAbstractEventDispatcher::instance()->installNativeEventFilter(this); }
    ~KeyPressProbe() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        presses += (static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80) == XCB_KEY_PRESS;
        return false;
    }
    int presses = 0;
};

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments) == 0;
}

// Presses the keys and waits until the program has seen the press.
bool pressKeys(const QString& keys)
{
    KeyPressProbe probe;
    return xdotool({"key", keys}) && ovtest::waitFor([&] { return probe.presses > 0; }, kWaitMs);
}

// Whether another X client may grab Ctrl+Alt of the key now (it releases it again).
bool otherClientCanGrab(KeySym symbol)
{
    static bool refused = false;
    Display* display = XOpenDisplay(nullptr);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    refused = false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XGrabKey(display, code, ControlMask | Mod1Mask, DefaultRootWindow(display), True, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return !refused;
}

QString shortcutFile()
{
    return QString::fromStdString(session->home()) + "/Documents/Orvan/Shortcut/shortcut.ini";
}

class GlobalHotKeyX11Test : public ::testing::Test {
protected:
    // The hot key as the program's start loads it; called in the fresh
    // process only: the test's own process grabs no key on the display.
    void start()
    {
        ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
        if (!GlobalHotKey::instance(false))
            GlobalHotKey::loadShortcut();
        hotKey = GlobalHotKey::instance(false);
        QObject::connect(hotKey, &GlobalHotKey::screenShotStart, &context, [this] { names << "start"; });
        QObject::connect(hotKey, &GlobalHotKey::screenShotCancelled, &context,
                         [this] { names << "cancelled"; });
        QObject::connect(hotKey, &GlobalHotKey::screenShotCompleted, &context,
                         [this] { names << "completed"; });
    }

    // Signs in and sets the session up as the first login's main window does.
    static void logIn()
    {
        if (User::instance(false) && User::instance(false)->inited)
            return;
        ASSERT_TRUE(session->signIn("13900002001", 42001, "周芷若"));
        User::instance(true)->init();
    }

    bool waitForCapture() const
    {
        ScreenCaptureWnd* wnd = ScreenCaptureWnd::screenCaptureWnd();
        return ovtest::waitFor([&] { return wnd->isVisible(); }, kWaitMs) && ovtest::waitExposed(wnd);
    }
    bool waitForSignals(const QStringList& expected) const
    {
        return ovtest::waitFor([&] { return names.size() >= expected.size(); }, kWaitMs) && names == expected;
    }

    GlobalHotKey* hotKey = nullptr;
    QObject context;
    QStringList names;
};

TEST_F(GlobalHotKeyX11Test, withoutAShortcutFileCtrlAltAIsGrabbed)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    ASSERT_FALSE(QFile::exists(shortcutFile()));
    const QMap<GlobalHotKey::HotKey, bool> expected{{GlobalHotKey::HotKey(3, 0x41), false}};
    EXPECT_EQ(expected, hotKey->registeredKeys());
    EXPECT_EQ(0x42, 3 ^ 0x41);
    EXPECT_FALSE(otherClientCanGrab(XK_a));
}

TEST_F(GlobalHotKeyX11Test, beforeTheFirstLoginTheKeyStartsNothing)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(ScreenCaptureWnd::screenCaptureWnd()->capturing());
}

TEST_F(GlobalHotKeyX11Test, afterLoginTheKeyPutsThePickedRegionOnTheClipboard)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    logIn();
    QWidget card;
    card.setWindowFlags(Qt::FramelessWindowHint);
    card.setStyleSheet(QString("background: %1;").arg(kCard.name()));
    card.setGeometry(kCardRect);
    card.show();
    ASSERT_TRUE(ovtest::waitExposed(&card));
    QApplication::clipboard()->setText("before");

    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    ASSERT_TRUE(waitForCapture());
    EXPECT_EQ(QStringList{"start"}, names);
    const QPoint from = kCardRect.topLeft() + QPoint(20, 20);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                         "mousemove", "260", "230", "mousemove", "300", "260", "mouseup", "1"}));
    ScreenCaptureWnd* wnd = ScreenCaptureWnd::screenCaptureWnd();
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd->selection() == QRect(from, QSize(80, 90)); }, kWaitMs))
        << wnd->selection().x() << "," << wnd->selection().y() << " " << wnd->selection().width();
    ASSERT_TRUE(xdotool({"key", "Return"}));

    ASSERT_TRUE(waitForSignals({"start", "completed"})) << names.join(",").toStdString();
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(QSize(80, 90), image.size());
    EXPECT_EQ(kCard.rgb(), image.pixel(40, 45));
}

TEST_F(GlobalHotKeyX11Test, cancellingEmitsOnlyCancelledAndLeavesTheClipboard)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    logIn();
    QApplication::clipboard()->setText("kept");
    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    ASSERT_TRUE(waitForCapture());
    ASSERT_TRUE(xdotool({"key", "Escape"}));

    ASSERT_TRUE(waitForSignals({"start", "cancelled"})) << names.join(",").toStdString();
    EXPECT_EQ(QString("kept"), QApplication::clipboard()->text());
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(GlobalHotKeyX11Test, aCaptureForAWindowRemembersIt)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    logIn();
    QWidget editor;
    hotKey->startScreenShotFor(&editor);
    EXPECT_EQ(&editor, hotKey->originWindow());
    ASSERT_TRUE(waitForCapture());
    // The hot key during a capture starts no second one.
    hotKey->startScreenShot();
    EXPECT_EQ(&editor, hotKey->originWindow());
    ScreenCaptureWnd::screenCaptureWnd()->cancel();
    EXPECT_EQ((QStringList{"start", "cancelled"}), names);
}

TEST_F(GlobalHotKeyX11Test, keysThatCannotBeGrabbedAreRefusedAndNotKept)
{
    if (!ovtest::inFreshProcess())
        return;
    start();
    Display* other = XOpenDisplay(nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_q), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    const QMap<GlobalHotKey::HotKey, bool> before = hotKey->registeredKeys();
    EXPECT_EQ(0, hotKey->registerShortcut(QKeySequence("Ctrl+Alt+Q"), false)); // held by another client
    EXPECT_EQ(0, hotKey->registerShortcut(QKeySequence("Ctrl+F5"), false));    // not a letter or digit
    EXPECT_EQ(0, hotKey->registerShortcut(QKeySequence("Ctrl+Alt+A"), false)); // registered already
    EXPECT_EQ(before, hotKey->registeredKeys());
    XCloseDisplay(other);
}

TEST_F(GlobalHotKeyX11Test, aNewShortcutTakesEffectAtTheNextStart)
{
    // It replaces the process's hot key.
    if (!ovtest::inFreshProcess())
        return;
    start();
    logIn();
    QSettings(shortcutFile(), QSettings::IniFormat).setValue("scrnShotShortCut", "Meta+Ctrl+B");
    const QMap<GlobalHotKey::HotKey, bool> running{{GlobalHotKey::HotKey(3, 0x41), false}};
    EXPECT_EQ(running, hotKey->registeredKeys());
    EXPECT_TRUE(otherClientCanGrab(XK_b));
    ASSERT_TRUE(pressKeys("ctrl+alt+a"));
    ASSERT_TRUE(waitForSignals({"start"}));
    ASSERT_TRUE(waitForCapture());
    ScreenCaptureWnd::screenCaptureWnd()->cancel();
    names.clear();

    // The next start: the old key is released, the new one grabbed without Meta.
    delete hotKey;
    EXPECT_TRUE(otherClientCanGrab(XK_a));
    GlobalHotKey::loadShortcut();
    hotKey = GlobalHotKey::instance(false);
    const QMap<GlobalHotKey::HotKey, bool> expected{{GlobalHotKey::HotKey(2, 0x42), false}};
    EXPECT_EQ(expected, hotKey->registeredKeys());
    QObject::connect(hotKey, &GlobalHotKey::screenShotStart, &context, [this] { names << "start"; });

    // With Caps Lock on the key still fires.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(pressKeys("ctrl+b"));
    EXPECT_TRUE(waitForSignals({"start"}));
    ASSERT_TRUE(waitForCapture());
    ScreenCaptureWnd::screenCaptureWnd()->cancel();
    EXPECT_TRUE(xdotool({"key", "Caps_Lock"}));
}

} // namespace

} // namespace global_hot_key_x11_test
