#pragma once

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <memory>

class QImage;
class QKeySequence;
class QWidget;
class X11KeyGrab;

// The screenshot hot key, registered system-wide once per process from the
// user's "shortcut.ini" (default Ctrl+Alt+A), and the screen capture that it
// and the screenshot buttons start: the captured image goes to the clipboard.
// Keys are kept as (modifier flags, key code) pairs with the flags shift 4,
// control 2, alt 1; the Meta key takes no part; a key's id is flags XOR key.
// GUI thread.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using HotKey = QPair<int, int>;

    // Created on the first call that allows it; lives until the process ends.
    static GlobalHotKey* instance(bool create);
    // Releases the keys; the next instance() call with create starts afresh.
    ~GlobalHotKey() override;

    // The user's "shortcut.ini", which keeps the screenshot key's text under
    // "scrnShotShortCut".
    static QString shortcutFile();
    // Reads and registers the screenshot key; once, while the application starts.
    static void loadShortcut();
    // The hot key of the sequence's first combination.
    static HotKey hotKeyOf(const QKeySequence& sequence);
    // Registers the first combination of the sequence; non-zero on success,
    // 0 when the sequence is empty or the platform refuses the key.
    int registerShortcut(const QKeySequence& sequence, bool suspended);
    // The registered keys and whether each is suspended.
    const QMap<HotKey, bool>& registeredKeys() const { return m_keys; }

    // A press of a registered, not suspended key starts a capture; true then.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
    bool onHotKey(int flags, int key);

    // Start a capture of the whole desktop for the active window, or for the
    // given one: nothing before the first login's main window. Then
    // screenShotStart(), and at the end screenShotCompleted() with the image
    // on the clipboard or screenShotCancelled().
    void startScreenShot();
    void startScreenShotFor(QWidget* window);
    // The window of the last capture, until the next one starts.
    QWidget* originWindow() const;

signals:
    void screenShotStart();
    void screenShotCancelled();
    void screenShotCompleted();

public slots:
    void slotScrnShotCompleted(QImage image, bool finished);

private:
    GlobalHotKey();
    void startCapture(QWidget* origin);

    QMap<HotKey, bool> m_keys;
    QPointer<QWidget> m_origin;
    std::unique_ptr<X11KeyGrab> m_grab;
};
