#pragma once

#include <Qt>

class QPoint;
class QWidget;

namespace ovtest {

// Mouse input as the platform delivers it: through the top-level window, so
// presses grab, moves carry the held buttons and double clicks are made from
// two presses. Points are in the window's own coordinates unless named global.

// A click on the centre of a widget (a button of a form, a line edit).
void clickOn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// A double click of the left button at a point of the window, released after.
void doubleClickAt(QWidget* window, const QPoint& pos);
// The cursor moved there with no button held (hover).
void hoverAt(QWidget* window, const QPoint& pos);
// A drag with the left button from a point of the window to a global point.
void pressAt(QWidget* window, const QPoint& pos);
void moveTo(QWidget* window, const QPoint& global);
void releaseAt(QWidget* window, const QPoint& global);

} // namespace ovtest
