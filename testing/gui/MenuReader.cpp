/*
 * Opens context menus with real clicks on the window and handles them through a ModalDriver, whose
 * callback runs while the menu is open. The driver is therefore created before the click, and its
 * callback leaves the outcome in local variables that are returned after it.
 */
#include "testing/gui/MenuReader.h"

#include "testing/gui/ModalDriver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <memory>

namespace ovtest {

ShownMenu clickAndReadMenu(QWidget* window, const QPoint& pos, Qt::MouseButton button)
{
    ShownMenu menu;
    std::unique_ptr<ModalDriver> driver;
    // Only a right click gets a driver, since a driver that finds no pop-up fails the test.
    if (button == Qt::RightButton) {
        driver = std::make_unique<ModalDriver>(ModalDriver::popup, [&](QWidget* shown) {
            menu.shown = true;
            for (QAction* action : shown->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                menu.visible << action->text();
                if (!action->isEnabled())
                    menu.disabled << action->text();
            }
            shown->close();
        });
    }
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, pos);
    return menu;
}

bool pickFromRowMenu(QAbstractItemView* view, const QModelIndex& index, const QString& entry,
                     const std::function<void()>& meanwhile)
{
    bool picked = false;
    // Scrolling comes first, because the row's rectangle is taken from its place in the viewport
    // after it.
    view->scrollTo(index);
    QWidget* window = view->window();
    // The click goes to the window, so the point is mapped from viewport to window coordinates.
    const QPoint pos = view->viewport()->mapTo(window, view->visualRect(index).center());
    ModalDriver driver(ModalDriver::popup, [&](QWidget* shown) {
        if (meanwhile)
            meanwhile();
        // A pop-up that is not a QMenu has no entries to try; it is closed and the result is
        // false.
        auto* menu = qobject_cast<QMenu*>(shown);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->isVisible() && action->isEnabled() && action->text() == entry) {
                picked = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                // No close here: the click on the entry dismisses the menu.
                return;
            }
        }
        shown->close();
    });
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    return picked;
}

QAction* menuAction(QWidget* widget, const QString& text)
{
    for (QMenu* menu : widget->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace ovtest
