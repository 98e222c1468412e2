#include "client/app/EdgeDock.h"

namespace EdgeDock {

namespace {

const int kTouch = 2;
const int kVisible = 10;
const int kBeyond = 15;

// With two screens the window's own screen is measured; its x is 0 on the
// primary screen.
bool measuredOffPrimary(Screens& screens)
{
    if (screens.count != 2)
        return false;
    screens.storedWidth = screens.windowScreen.width();
    return screens.windowScreen.x() != 0;
}

Edge twoScreenEdge(const QRect& window, Screens& screens)
{
    screens.storedWidth = screens.windowScreen.width();
    const int sx = screens.windowScreen.x();
    const int width = screens.storedWidth;
    // Only an outer side of the desktop docks: no screen may lie beyond it.
    if ((sx < 0 && window.x() < sx - kTouch) || (sx == 0 && window.x() < kTouch && screens.screen1X > 0))
        return Left;
    const int right = window.x() + window.width();
    if ((sx == 0 && right > width - kTouch && screens.screen1X < 0) || (sx > 0 && right > sx + width - kTouch))
        return Right;
    return window.y() < kTouch ? Top : None;
}

} // namespace

Edge edgeFor(const QRect& window, Screens& screens)
{
    if (screens.count == 2)
        return twoScreenEdge(window, screens);
    if (window.x() < kTouch)
        return Left;
    if (window.x() + window.width() > screens.storedWidth - kTouch)
        return Right;
    return window.y() < kTouch ? Top : None;
}

QPoint hiddenPos(Edge edge, const QRect& window, Screens& screens)
{
    const int sx = screens.windowScreen.x();
    switch (edge) {
    case Top:
        return {window.x(), kVisible - window.height()};
    case Left:
        if (screens.count == 2 && sx != 0)
            return {sx - window.width() + kVisible, window.y()};
        return {kVisible - window.width(), window.y()};
    case Right:
        if (measuredOffPrimary(screens))
            return {sx + screens.storedWidth - kVisible, window.y()};
        return {screens.storedWidth - kVisible, window.y()};
    case None:
        break;
    }
    return window.topLeft();
}

QPoint shownPos(Edge edge, const QRect& window, Screens& screens)
{
    const int sx = screens.windowScreen.x();
    switch (edge) {
    case Top:
        return {window.x(), -kBeyond};
    case Left:
        return {screens.count == 2 && sx != 0 ? sx - kBeyond : -kBeyond, window.y()};
    case Right:
        // The window's screen is measured, unless more than two screens make
        // the desktop wider than it: then it comes back by the width it hid by.
        if (screens.count < 3)
            screens.storedWidth = screens.windowScreen.width();
        if (screens.count == 2 && sx != 0)
            return {sx + screens.storedWidth - window.width() + kBeyond, window.y()};
        return {screens.storedWidth - window.width() + kBeyond, window.y()};
    case None:
        break;
    }
    return window.topLeft();
}

} // namespace EdgeDock
