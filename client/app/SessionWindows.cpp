#include "client/app/SessionWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

void closeSessionWindows()
{
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->parentWidget() && widget->testAttribute(Qt::WA_DeleteOnClose))
            windows.emplace_back(widget);
    }
    // One may take others with it: each is looked at again before it goes.
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        window->hide();
        delete window.data();
    }
}
