/*
 * Watches the X event stream for registered key combinations and starts a screen capture whose
 * image ends up on the clipboard. Registering grabs a key and stores it under the same kind of
 * pair that a key press is later translated to, so one map lookup decides whether a press counts.
 * The hot key and the direct calls meet in one start routine, which remembers the window,
 * announces the start and connects the capture's end to the completion slot. The constructor
 * attaches the event filter to the current thread's dispatcher, so the application object must
 * exist by then.
 */
#include "client/app/GlobalHotKey.h"

#include "client/app/User.h"
#include "client/app/X11KeyGrab.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/framework/UserFolders.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QSettings>

namespace {

GlobalHotKey* g_hotKey = nullptr;

// The first login's main window has set the session up; before it (and
// between a switch of account and the next login) there is none.
bool hasMainWindow()
{
    const User* user = User::instance(false);
    return user && user->inited;
}

} // namespace

GlobalHotKey* GlobalHotKey::instance(bool create)
{
    if (!g_hotKey && create)
        g_hotKey = new GlobalHotKey();
    return g_hotKey;
}

GlobalHotKey::GlobalHotKey() : m_grab(new X11KeyGrab())
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        m_grab->ungrab(it.key());
    if (g_hotKey == this)
        g_hotKey = nullptr;
}

QString GlobalHotKey::shortcutFile()
{
    return QString::fromStdString(productSubDir("Shortcut", true).string()) + "/shortcut.ini";
}

void GlobalHotKey::loadShortcut()
{
    GlobalHotKey* hotKey = instance(true);
    QString text = QSettings(shortcutFile(), QSettings::IniFormat).value("scrnShotShortCut").toString();
    // Covers a missing file, a missing entry and an empty one. The default is translatable because
    // NativeText below expects key names in the user's language.
    if (text.isEmpty())
        text = tr("Ctrl+Alt+A");
    hotKey->registerShortcut(QKeySequence::fromString(text, QKeySequence::NativeText), false);
}

GlobalHotKey::HotKey GlobalHotKey::hotKeyOf(const QKeySequence& sequence)
{
    // Qt packs a combination into one int, modifiers in the high bits and the key in the low ones.
    // Ctrl+Alt+A gives flags 2 | 1 = 3 and key 0x41, hence the pair (3, 0x41).
    const int combination = sequence.isEmpty() ? 0 : sequence[0];
    const int modifiers = combination & int(Qt::KeyboardModifierMask);
    int flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= X11KeyGrab::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= X11KeyGrab::kControl;
    if (modifiers & Qt::AltModifier)
        flags |= X11KeyGrab::kAlt;
    // Meta is cut from the key without setting a flag, so Meta+Ctrl+A and Ctrl+A give the same
    // pair.
    const int mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return HotKey(flags, combination & ~mask);
}

int GlobalHotKey::registerShortcut(const QKeySequence& sequence, bool suspended)
{
    if (sequence.isEmpty())
        return 0;
    // A key registered already is refused like one that another program holds.
    const HotKey key = hotKeyOf(sequence);
    // The map is asked first, so a duplicate never reaches the grab. Only grabbed keys enter the
    // map, which the destructor relies on when it releases them.
    if (m_keys.contains(key) || !m_grab->grab(key))
        return 0;
    m_keys.insert(key, suspended);
    return 1;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    HotKey key;
    if (eventType != "xcb_generic_event_t" || !m_grab->pressedKey(message, key))
        return false;
    return onHotKey(key.first, key.second);
}

bool GlobalHotKey::onHotKey(int flags, int key)
{
    const auto it = m_keys.constFind(HotKey(flags, key));
    // A suspended key stays grabbed, but its press starts nothing; returning false leaves the
    // event to Qt.
    if (it == m_keys.cend() || it.value())
        return false;
    startScreenShot();
    return true;
}

QWidget* GlobalHotKey::originWindow() const
{
    return m_origin;
}

void GlobalHotKey::startScreenShot()
{
    // The active window is null while another program has the focus; the capture starts all the
    // same, without an origin.
    startCapture(QApplication::activeWindow());
}

void GlobalHotKey::startScreenShotFor(QWidget* window)
{
    startCapture(window);
}

void GlobalHotKey::startCapture(QWidget* origin)
{
    if (!hasMainWindow())
        return;
    ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd();
    // One capture at a time: each start has exactly one end.
    if (capture && capture->capturing())
        return;
    // Set before the signal, so that its receivers can already ask for the origin window. The
    // pointer turns null by itself if that window is deleted during the capture.
    m_origin = origin;
    emit screenShotStart();
    if (!capture)
        return;
    // Connected before the capture is shown, so that its end finds the slot listening.
    capture->connectTo(this, "slotScrnShotCompleted(const QImage&, bool)");
    capture->showFullDesktop(true);
}

void GlobalHotKey::slotScrnShotCompleted(QImage image, bool finished)
{
    if (!finished) {
        emit screenShotCancelled();
        return;
    }
    auto* data = new QMimeData();
    data->setImageData(image);
    // The clipboard takes ownership of the data, so it is not deleted here. It is filled before
    // the signal, so receivers can paste at once.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    emit screenShotCompleted();
}
