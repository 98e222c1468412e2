#pragma once

#include <QList>
#include <QPair>

#include <cstdint>

// System-wide keys on X11: a passive grab of the key on the root window for
// each combination of the lock keys (Caps Lock, Num Lock), so the key fires
// whatever their state. Keys are the hot key's (modifier flags, key code)
// pairs: shift 4, control 2, alt 1; letters and digits only. Only the xcb
// platform grabs; the offscreen platform and Wayland refuse. GUI thread.
class X11KeyGrab {
public:
    using HotKey = QPair<int, int>;
    // The modifier flags of a hot key.
    static constexpr int kShift = 4;
    static constexpr int kControl = 2;
    static constexpr int kAlt = 1;

    X11KeyGrab();
    // Releases every grab while the X connection is still there.
    ~X11KeyGrab();

    // True when the key is grabbed now; false when the platform cannot grab,
    // the key is not a letter or digit, or another client holds it.
    bool grab(const HotKey& key);
    void ungrab(const HotKey& key);
    // The grabbed key that an xcb event of the GUI's connection presses;
    // false for any other event.
    bool pressedKey(const void* xcbEvent, HotKey& key) const;

private:
    struct Grab {
        HotKey key;
        uint8_t keycode;
        uint16_t modifiers;
    };
    bool grabVariants(const Grab& grab) const;
    void ungrabVariants(const Grab& grab) const;
    QList<uint16_t> lockVariants() const;

    QList<Grab> m_grabs;
    uint16_t m_numLockMask = 0;
};
