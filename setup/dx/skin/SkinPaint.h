/*
 * Paints small RGBA pictures in memory and writes them out as PNG files. A shape is a predicate on
 * continuous coordinates; Fill turns it into coverage per pixel and blends a colour in by that
 * amount. The picture functions stack such fills from back to front, so the order of their calls
 * decides what stays visible. The finished canvases travel as name and canvas pairs to the saving
 * step, which reports failure through its return value.
 */
#pragma once

// Drawing for the build-time tools that make the setup programs' skin
// pictures: straight-alpha canvases, shapes antialiased by 4 x 4 subsamples,
// the theme colours and the pictures both skins share. The including tool
// defines STB_IMAGE_WRITE_IMPLEMENTATION once.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace skinpaint {

struct Rgba {
    double r, g, b, a; // 0..1, straight alpha
};

constexpr Rgba kTheme{0x28 / 255.0, 0x88 / 255.0, 0xe2 / 255.0, 1};
constexpr Rgba kThemeDark{0x1c / 255.0, 0x6a / 255.0, 0xb8 / 255.0, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

class Canvas {
public:
    // Starts fully transparent. Pixels lie row by row, so (x, y) is at y * w + x.
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}

    // Source-over with the coverage of inside(x, y) at each pixel.
    void Fill(const std::function<bool(double, double)>& inside, const std::function<Rgba(int, int)>& colour)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                int hits = 0;
                // The sample points sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. A
                // vertical edge at 7.5 takes in two of the four columns of pixel 7, which gives 8
                // hits of 16 and half coverage.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                // Pixels the shape misses are skipped, so colour is asked just for touched pixels,
                // once each and with whole pixel coordinates.
                if (hits)
                    Blend(x, y, colour(x, y), hits / 16.0);
            }
    }
    void Fill(const std::function<bool(double, double)>& inside, Rgba c)
    {
        Fill(inside, [c](int, int) { return c; });
    }
    // Replaces the pixel without blending. The caller keeps x and y inside the canvas, as the
    // index is not checked.
    void Set(int x, int y, Rgba c) { m_px[static_cast<size_t>(y) * m_w + x] = c; }
    bool Save(const std::string& path) const
    {
        std::vector<unsigned char> raw;
        // Emits r, g, b, a per pixel in row order, the layout that four components and a stride of
        // m_w * 4 describe. Clamping comes before the conversion to a byte; an alpha of 0.22
        // becomes 56.
        for (const Rgba& c : m_px)
            for (double v : {c.r, c.g, c.b, c.a})
                raw.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
        return stbi_write_png(path.c_str(), m_w, m_h, 4, raw.data(), m_w * 4) != 0;
    }
    int W() const { return m_w; }
    int H() const { return m_h; }

private:
    void Blend(int x, int y, Rgba s, double coverage)
    {
        // Straight alpha needs the colours weighted by their alphas and then divided by the
        // resulting alpha. White at half coverage over opaque black gives sa 0.5, a 1 and grey
        // 0.5; over a clear pixel it stays white with alpha 0.5.
        Rgba& d = m_px[static_cast<size_t>(y) * m_w + x];
        const double sa = s.a * coverage;
        const double a = sa + d.a * (1 - sa);
        // With source and target both clear there is no colour to compute, and the divisions below
        // would be by zero.
        if (a <= 0)
            return;
        d.r = (s.r * sa + d.r * d.a * (1 - sa)) / a;
        d.g = (s.g * sa + d.g * d.a * (1 - sa)) / a;
        d.b = (s.b * sa + d.b * d.a * (1 - sa)) / a;
        d.a = a;
    }

    int m_w, m_h;
    std::vector<Rgba> m_px;
};

inline std::function<bool(double, double)> roundRect(double l, double t, double r, double b, double radius)
{
    return [=](double x, double y) {
        if (x < l || x > r || y < t || y > b)
            return false;
        // The nearest point of the rectangle shrunk by radius. Along the straight sides the
        // distance to it is at most radius anyway, so the test below cuts just the corners. The
        // radius may be at most half the shorter side, since std::clamp needs its lower bound not
        // above the upper one.
        const double cx = std::clamp(x, l + radius, r - radius);
        const double cy = std::clamp(y, t + radius, b - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

inline std::function<bool(double, double)> circle(double cx, double cy, double radius)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

// An upward arrow: a triangle head over a stem, centred at cx, spanning size.
inline std::function<bool(double, double)> upArrow(double cx, double cy, double size)
{
    return [=](double x, double y) {
        // The head takes the upper 45 percent. For size 10 at cy 0 it runs from -5 to -0.5,
        // widening to 4.2 each side of cx, and the stem goes on to 5 with 1.4 each side.
        const double top = cy - size / 2, mid = cy - size / 2 + size * 0.45, bottom = cy + size / 2;
        if (y >= top && y <= mid) {
            const double half = (y - top) / (mid - top) * size * 0.42;
            return std::abs(x - cx) <= half;
        }
        return y > mid && y <= bottom && std::abs(x - cx) <= size * 0.14;
    };
}

// Linear in each channel, alpha included: t 0 gives a and t 1 gives b. t is not clamped.
inline Rgba mix(Rgba a, Rgba b, double t)
{
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A window face: an 8-pixel soft shadow round a white face with a light edge.
inline Canvas background(int w, int h)
{
    Canvas c(w, h);
    for (int y = 0; y < c.H(); ++y)
        for (int x = 0; x < c.W(); ++x) {
            // Distance from the pixel centre to the face, which is inset by 8; zero when level
            // with it. Column 7 is 0.5 away and gets alpha of about 0.19, column 0 is 7.5 away and
            // gets almost none, and corners 8 or more away stay clear.
            const double dx = std::max({8.0 - x - 0.5, x + 0.5 - (c.W() - 8.0), 0.0});
            const double dy = std::max({8.0 - y - 0.5, y + 0.5 - (c.H() - 8.0), 0.0});
            const double d = std::sqrt(dx * dx + dy * dy);
            const double a = d >= 8 ? 0 : 0.22 * std::pow(1 - d / 8, 2);
            c.Set(x, y, Rgba{0, 0, 0, a});
        }
    // The grey shape reaches half a pixel beyond the white one, so painting white second leaves
    // the grey as a thin rim.
    c.Fill(roundRect(7.5, 7.5, c.W() - 7.5, c.H() - 7.5, 3), Rgba{0.85, 0.86, 0.88, 1});
    c.Fill(roundRect(8, 8, c.W() - 8, c.H() - 8, 3), kWhite);
    return c;
}

inline Canvas minButton(double backdrop)
{
    Canvas c(25, 23);
    // The backdrop goes in before the dash so that the dash stays on top. Zero leaves the button
    // clear around it.
    if (backdrop > 0)
        c.Fill(roundRect(1, 1, 24, 22, 3), Rgba{1, 1, 1, backdrop});
    c.Fill(roundRect(7.5, 11, 17.5, 12.5, 0.5), kWhite);
    return c;
}

inline Canvas bar(Rgba colour)
{
    Canvas c(10, 5);
    c.Fill(roundRect(0, 0, 10, 5, 2.5), colour);
    return c;
}

inline Canvas button(Rgba colour)
{
    Canvas c(12, 24);
    c.Fill(roundRect(0, 0, 12, 24, 3), colour);
    return c;
}

using Pictures = std::vector<std::pair<std::string, Canvas>>;

// The pictures both skins draw alike: the window face, the minimise button,
// the progress bar and the push buttons.
inline Pictures SharedPictures()
{
    return {
        {"main_bkg.png", background(80, 90)},
        {"min_default.png", minButton(0)},
        {"min_hot.png", minButton(0.2)},
        {"min_down.png", minButton(0.35)},
        {"bar_bkgnd.png", bar(Rgba{0.9, 0.91, 0.93, 1})},
        {"bar_foregnd.png", bar(kTheme)},
        {"btn_up.png", button(kTheme)},
        {"btn_hot.png", button(mix(kTheme, kWhite, 0.15))},
        {"btn_down.png", button(kThemeDark)},
        {"btn_disabled.png", button(Rgba{0.75, 0.77, 0.8, 1})},
    };
}

// Writes each picture to <folder>/Default/<name>; the tool's exit code.
inline int SavePictures(int argc, char** argv, const Pictures& pictures)
{
    // Returns 2 for wrong usage and 1 at the first picture that fails, leaving those before it on
    // disk. The Default folder has to exist already, because stbi_write_png creates no
    // directories.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/Default/";
    for (const auto& [name, canvas] : pictures)
        if (!canvas.Save(dir + name)) {
            std::fprintf(stderr, "%s: %s not written\n", argv[0], (dir + name).c_str());
            return 1;
        }
    return 0;
}

} // namespace skinpaint
