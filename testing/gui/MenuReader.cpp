#include "testing/gui/MenuReader.h"

#include "testing/gui/ModalDriver.h"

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
