#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace ovtest {

// A top-level window of another program on the test's X display.
struct DesktopWindow {
    unsigned long id = 0;
    QString title;
    QRect geometry;

    bool valid() const { return id != 0; }
};

// Drives other programs on the X display the test runs on (xvfb-run), with
// real input through the X server's test extension (xdotool): finding their
// windows, clicking, typing, pressing keys and taking pictures of them.
class DesktopDriver {
public:
    using Match = std::function<bool(const DesktopWindow&)>;

    // The mapped windows whose title is exactly this.
    static std::vector<DesktopWindow> windows(const QString& title);
    // The first such window that matches, once one appears; invalid after the time-out.
    static DesktopWindow waitForWindow(const QString& title, const Match& match, int timeoutMs);
    // True once the window is no longer mapped.
    static bool waitUntilGone(const DesktopWindow& window, int timeoutMs);
    // The ids of the mapped windows of the program that shows window, its
    // pop-up menus included.
    static std::vector<unsigned long> programWindows(const DesktopWindow& window);
    // True once the program that shows window maps one more window than the
    // ids in before (a pop-up menu it opens, a dialog).
    static bool waitForMoreWindows(const DesktopWindow& window, const std::vector<unsigned long>& before,
                                   int timeoutMs);
    // The first such window, with its title and place; invalid after the time-out.
    static DesktopWindow waitForNewWindow(const DesktopWindow& window,
                                          const std::vector<unsigned long>& before, int timeoutMs);

    // Puts the window above the others (no window manager runs on the
    // test's display, so a click does not raise it).
    static bool raise(const DesktopWindow& window);
    // Raises the window and gives it the keyboard, as a click-to-focus window
    // manager does when a user clicks it: what is typed next goes there, not
    // to a window another program activated last.
    static bool activate(const DesktopWindow& window);
    // True once the window has the keyboard: a program gives a window it
    // opens the keyboard itself, some time after it is mapped.
    static bool waitForKeyboard(const DesktopWindow& window, int timeoutMs);
    // Moves the window's top left corner to that point of the screen.
    static bool move(DesktopWindow& window, const QPoint& topLeft);
    // The close a window manager asks for (Alt+F4, the title bar's button):
    // WM_DELETE_WINDOW sent to the window.
    static bool requestClose(const DesktopWindow& window);
    // A left click at a point of the window.
    static bool click(const DesktopWindow& window, const QPoint& at);
    // A double click there, as a user opens a list's row.
    static bool doubleClick(const DesktopWindow& window, const QPoint& at);
    // A right click there (context menus).
    static bool rightClick(const DesktopWindow& window, const QPoint& at);
    // Typed as keystrokes into the focused field.
    static bool type(const QString& text);
    // Keys by their X names, "Return", "Escape", "ctrl+a".
    static bool key(const QString& keys);

    // The window as the screen shows it; null when it cannot be grabbed.
    static QImage grab(const DesktopWindow& window);
    // The window once it shows more than next to nothing: a program maps its
    // window before it paints it. The last picture taken after the time-out.
    static QImage grabPainted(const DesktopWindow& window, int timeoutMs);
    // A picture that shows next to nothing: null, or one colour on nearly
    // every pixel, or a handful of colours.
    static bool isBlank(const QImage& image);
};

} // namespace ovtest
