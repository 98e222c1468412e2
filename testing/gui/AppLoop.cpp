/*
 * Two single-shot timers drive one event loop: the first runs the step, the second ends the loop
 * at the limit.
 */
#include "testing/gui/AppLoop.h"

#include <QApplication>
#include <QTimer>

namespace ovtest {

int runAppLoop(const std::function<void()>& step, int boundMs)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, step);
    start.start(0);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    bound.start(boundMs);
    const int result = QApplication::exec();
    // Deletions still pending when the loop ends are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace ovtest
