#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit top-down pixel buffer; each pixel is (a << 24) | (r << 16) | (g << 8) | b,
// so its bytes in memory read blue, green, red, alpha.
struct dxBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    dxBitmap() = default;
    dxBitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

    bool IsNull() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint32_t dxPixel(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
inline uint8_t dxPixelA(uint32_t p)
{
    return p >> 24;
}
inline uint8_t dxPixelR(uint32_t p)
{
    return (p >> 16) & 0xFF;
}
inline uint8_t dxPixelG(uint32_t p)
{
    return (p >> 8) & 0xFF;
}
inline uint8_t dxPixelB(uint32_t p)
{
    return p & 0xFF;
}
