#pragma once

#include <QStringList>
#include <Qt>

class QAction;
class QPoint;
class QWidget;

namespace ovtest {

// What a click opened as a pop-up menu: its visible entries, in order, and
// those of them that are disabled.
struct ShownMenu {
    bool shown = false;
    QStringList visible;
    QStringList disabled;
};

// Clicks a button at a point of the window; a menu that pops up is read and
// closed.
ShownMenu clickAndReadMenu(QWidget* window, const QPoint& pos, Qt::MouseButton button);

// The action with that text in any menu below the widget; null when none.
QAction* menuAction(QWidget* widget, const QString& text);

} // namespace ovtest
