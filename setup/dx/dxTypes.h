#pragma once

#include <cstdint>

// A rectangle in window client coordinates; right and bottom are exclusive.
struct dxRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Intersects(const dxRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom &&
               o.top < bottom;
    }
    dxRect Intersected(const dxRect& o) const
    {
        dxRect r{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                 bottom < o.bottom ? bottom : o.bottom};
        return r.IsEmpty() ? dxRect{} : r;
    }
    bool operator==(const dxRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const dxRect& o) const { return !(*this == o); }
};

// A colour value as the skin writes it: 0x00BBGGRR.
using dxColor = uint32_t;

inline uint8_t dxRed(dxColor c)
{
    return c & 0xFF;
}
inline uint8_t dxGreen(dxColor c)
{
    return (c >> 8) & 0xFF;
}
inline uint8_t dxBlue(dxColor c)
{
    return (c >> 16) & 0xFF;
}

// Mouse events that windows and compound controls hand to controls.
enum dxEventCode {
    dxEvtMove = 1,
    dxEvtHover = 2,
    dxEvtLeave = 3,
    dxEvtEnter = 4,
    dxEvtWheel = 5,
    dxEvtButtonDown = 6,
    dxEvtButtonUp = 7,
    dxEvtDoubleClick = 8,
};

struct dxEvent {
    int code = 0;
    int x = 0;
    int y = 0;
    intptr_t extra = 0;
};

// Control state bits.
enum : uint8_t {
    dxStateHovered = 0x01,
    dxStatePressed = 0x02,
    dxStateChecked = 0x04,
    dxStateCapture = 0x10,
    dxStateDisabled = 0x20,
};

// Control flag bits.
enum : uint32_t {
    dxFlagVisible = 0x1,
    dxFlagCenterH = 0x200,
    dxFlagCenterV = 0x2000,
};

// Notification ids.
enum : int {
    dxNotifyClick = 0,
    dxNotifySelChanged = 6,
};

// Cursors the toolkit asks its window for.
enum class dxCursor { None, Arrow, Hand };
