#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ovtest {

// Acts on a modal dialog or pop-up menu from a timer while the code under
// test runs its loop: find is polled until it gives a visible widget, then
// act runs on it once. Nothing appearing within the time-out (scaled as the
// waits of testing/TestTime.h), or the widget still open that long after act,
// fails the test, and whatever modal widget or pop-up is open is then hidden
// so its loop ends. Declare it before the call that opens the loop; its end
// fails the test when act never ran.
class ModalDriver {
public:
    using Find = std::function<QWidget*()>;
    using Act = std::function<void(QWidget*)>;

    ModalDriver(Find find, Act act, int timeoutMs = 5000);
    ~ModalDriver();

    bool acted() const { return m_acted; }

    // Finders: the active modal dialog, the active pop-up.
    static QWidget* modal();
    static QWidget* popup();

private:
    void poll();
    void endLoop(const char* why);

    Find m_find;
    Act m_act;
    int m_timeoutMs;
    QTimer m_timer;
    qint64 m_started = 0;
    bool m_acted = false;
    QPointer<QWidget> m_target;
};

} // namespace ovtest
