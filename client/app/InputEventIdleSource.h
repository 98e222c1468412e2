#pragma once

#include "client/app/IdleSource.h"

#include <QObject>

#include <cstdint>

// Idle time from the last keyboard, mouse, wheel, touch or tablet event that
// any object of this program received (an application-wide event filter), on
// the program's tick clock. Until the first input it counts from its creation.
class InputEventIdleSource : public QObject, public IdleSource {
public:
    InputEventIdleSource();
    ~InputEventIdleSource() override;

    uint32_t idleMs() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int64_t m_lastInputMs;
};
