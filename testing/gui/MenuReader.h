#pragma once

#include <QStringList>
#include <Qt>

#include <functional>

class QAbstractItemView;
class QAction;
class QModelIndex;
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

// Right-clicks the row of the view as the user does (scrolled into sight,
// through its window); in the menu that pops up, runs meanwhile (what happens
// while the menu is open), then clicks the visible, enabled entry with that
// text. False when no menu or no such entry showed.
bool pickFromRowMenu(QAbstractItemView* view, const QModelIndex& index, const QString& entry,
                     const std::function<void()>& meanwhile = {});

// The action with that text in any menu below the widget; null when none.
QAction* menuAction(QWidget* widget, const QString& text);

} // namespace ovtest
