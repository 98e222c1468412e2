#pragma once

// Waits of widget tests, with the event loop running, bounded as the other
// tests' waits (testing/TestTime.h).

#include "testing/TestTime.h"

#include <QWidget>
#include <QtCore/qtestsupport_core.h>
#include <QtTest/qtestsystem.h>

namespace ovtest {

// Runs the event loop until condition holds or scaled(timeoutMs) has passed;
// true once it holds.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, scaled(timeoutMs));
}

// Waits until the window of widget is exposed on its screen.
inline bool waitExposed(QWidget* widget, int timeoutMs = 10000)
{
    return QTest::qWaitForWindowExposed(widget, scaled(timeoutMs));
}

// Waits until the window of widget is the active window.
inline bool waitActive(QWidget* widget, int timeoutMs = 10000)
{
    return QTest::qWaitForWindowActive(widget, scaled(timeoutMs));
}

} // namespace ovtest
