#pragma once

#include <QApplication>
#include <QWidget>

#include <vector>

namespace ovtest {

// The application's top-level windows of that class, in the order Qt lists them.
template <class T> std::vector<T*> topLevels()
{
    std::vector<T*> found;
    for (QWidget* wnd : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<T*>(wnd))
            found.push_back(typed);
    }
    return found;
}

// The last shown top-level window of that class, or null.
template <class T> T* shownTopLevel()
{
    T* shown = nullptr;
    for (T* wnd : topLevels<T>()) {
        if (wnd->isVisible())
            shown = wnd;
    }
    return shown;
}

} // namespace ovtest
