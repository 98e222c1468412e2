#pragma once

#include "client/app/IdleSource.h"

#include <memory>

// Idle time from the X server's screen-saver extension: input anywhere on the
// display counts. Holds its own connection to the display.
class X11IdleSource : public IdleSource {
public:
    // A source on the display (null: $DISPLAY); null when the display cannot
    // be opened or lacks the extension.
    static std::unique_ptr<X11IdleSource> open(const char* displayName);
    ~X11IdleSource() override;

    uint32_t idleMs() override;

private:
    struct Impl;
    explicit X11IdleSource(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};
