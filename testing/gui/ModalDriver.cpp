/*
 * A repeating timer polls in two phases: until a visible widget is found and acted on, then until
 * that widget has closed. Each phase has its own full time limit, and endLoop reports a failure
 * when one runs out.
 */
#include "testing/gui/ModalDriver.h"

#include "testing/TestTime.h"

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

namespace ovtest {

ModalDriver::ModalDriver(Find find, Act act, int timeoutMs)
    : m_find(std::move(find)), m_act(std::move(act)), m_timeoutMs(ovtest::scaled(timeoutMs))
{
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalDriver::~ModalDriver()
{
    if (!m_acted)
        ADD_FAILURE() << "no modal dialog or pop-up to act on appeared";
}

QWidget* ModalDriver::modal()
{
    return QApplication::activeModalWidget();
}

QWidget* ModalDriver::popup()
{
    return QApplication::activePopupWidget();
}

void ModalDriver::poll()
{
    const bool late = QDateTime::currentMSecsSinceEpoch() - m_started > m_timeoutMs;
    if (!m_acted) {
        QWidget* widget = m_find();
        if (widget && widget->isVisible()) {
            // Set before act runs: act may spin an event loop of its own, and a poll from there
            // must not act twice.
            m_acted = true;
            m_target = widget;
            m_started = QDateTime::currentMSecsSinceEpoch();
            m_act(widget);
        } else if (late) {
            endLoop("nothing to act on appeared in time");
        }
        return;
    }
    // The pointer turns null when the widget is deleted, which counts as closed.
    if (!m_target || !m_target->isVisible())
        m_timer.stop();
    else if (late)
        endLoop("the widget acted on did not close");
}

void ModalDriver::endLoop(const char* why)
{
    m_timer.stop();
    ADD_FAILURE() << "modal driver: " << why;
    // The same widget may be listed twice; hiding it again does nothing.
    for (QWidget* open : {m_target.data(), modal(), popup()}) {
        if (open)
            open->hide();
    }
}

} // namespace ovtest
