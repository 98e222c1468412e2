#pragma once

#include "setup/dx/IRescObject.h"
#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxTypes.h"

#include <cstddef>
#include <cstdint>

class dxDC;

// Scale-grid margins in image pixels: left, top, right, bottom; all 0 stretches.
struct dxScaleGrid {
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t right = 0;
    uint8_t bottom = 0;

    bool IsZero() const { return !left && !top && !right && !bottom; }
};

// A skin picture, decoded once into premultiplied 32-bit pixels.
class Image : public IRescObject {
public:
    // Largest picture a skin may hold, in pixels per side.
    static constexpr int kMaxSide = 4096;

    // Decodes a PNG (or another format the decoder knows) from memory. False, and
    // no pixels, when it does not decode or is larger than the limits.
    bool Load(const unsigned char* bytes, size_t size);

    // Draws (0, 0, sw, sh) of the image into (x, y, w, h). False without pixels.
    bool Draw(dxDC& dc, int x, int y, int w, int h, int sw, int sh) const;
    void DrawInto(dxDC& dc, const dxRect& rect) const;
    void DrawScaleGrid(dxDC& dc, const dxRect& rect, const dxScaleGrid& grid) const;
    // DrawScaleGrid when any margin is set, else DrawInto.
    void DrawWithGrid(dxDC& dc, const dxRect& rect, const dxScaleGrid& grid) const;

    int Width() const { return m_bitmap.width; }
    int Height() const { return m_bitmap.height; }
    bool HasAlpha() const { return m_hasAlpha; }
    bool IsNull() const { return m_bitmap.IsNull(); }
    const dxBitmap& Bitmap() const { return m_bitmap; }

private:
    bool DrawPiece(dxDC& dc, const dxRect& dst, const dxRect& src) const;

    dxBitmap m_bitmap;
    bool m_hasAlpha = false;
};
