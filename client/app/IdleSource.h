#pragma once

#include <cstdint>
#include <memory>

// Where the session's idle check learns how long the user has not touched
// keyboard or mouse. GUI thread.
class IdleSource {
public:
    virtual ~IdleSource();
    // Milliseconds since the last keyboard or mouse input.
    virtual uint32_t idleMs() = 0;
};

// The process's source, chosen on first use: the X screen-saver extension on
// X11 (input anywhere on the display), else the last input that an
// application-wide event filter saw (input into this program's windows).
IdleSource& idleSource();
// Replaces the process's source (tests); null goes back to the choice above.
void setIdleSource(std::unique_ptr<IdleSource> source);
