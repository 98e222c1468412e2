#pragma once

#include <QPoint>
#include <QRect>

// The rules of docking a window at the screen edges: which edge a window
// touches, where it slides to when it hides (10 pixels stay visible) and
// where it comes back to (15 pixels beyond the edge). Pure: the window and
// the screens come in as rectangles and numbers.
namespace EdgeDock {

enum Edge { None = 0, Top = 1, Right = 2, Left = 4 };

// The desktop as the rules see it.
struct Screens {
    // The desktop's number of screens.
    int count = 1;
    // The screen that holds the window.
    QRect windowScreen;
    // The x of screen 1 (the second screen), read with two screens.
    int screen1X = 0;
    // The stored screen width: the desktop's width until a rule measures
    // the window's screen, which replaces it.
    int storedWidth = 0;
};

// The edge the window touches, None for none.
Edge edgeFor(const QRect& window, Screens& screens);
// Where the window's top left goes to hide at the edge.
QPoint hiddenPos(Edge edge, const QRect& window, Screens& screens);
// Where the window's top left goes to come back from the edge.
QPoint shownPos(Edge edge, const QRect& window, Screens& screens);

} // namespace EdgeDock
