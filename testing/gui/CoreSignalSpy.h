#pragma once

#include "testing/gui/Waits.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace ovtest {

// A QSignalSpy for the core client's signals. The core emits them from its
// own threads, where a QSignalSpy is called directly: a test that has seen
// the first of two quick emissions may free its spy while the second is still
// calling it. This one records each emission in its own thread (queued there
// from another thread, directly from its own), so a freed spy is never called
// and the list is only touched by the test. Read it as QSignalSpy's list.
// Each receiver of an emission from another thread gets its own queued call:
// a window's reaction may be seen before the spy has its entry, so a test
// waits on the spy itself (waitForFirst) before reading it.
class CoreSignalSpy : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Sender, typename... Args>
    CoreSignalSpy(const Sender* sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(args)...}); });
    }

    // Waits at most timeoutMs for one more emission; true when it came.
    bool wait(int timeoutMs = 5000)
    {
        const int before = size();
        return ovtest::waitFor([&] { return size() > before; }, timeoutMs);
    }

    // True at once when an emission is recorded, else waits at most timeoutMs
    // for the first.
    bool waitForFirst(int timeoutMs = 5000) { return !isEmpty() || wait(timeoutMs); }
};

} // namespace ovtest
