// Draws the installer skin's pictures at build time: MakeInstallerPictures
// <folder> writes <folder>/Default/*.png.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "setup/dx/skin/SkinPaint.h"

using namespace skinpaint;

namespace {

// Frame colour of the empty check box and the edit field, which are painted as an outer shape with
// a smaller white one on top.
const Rgba kEdge{0.8, 0.82, 0.85, 1};
const Rgba kGrey{0.45, 0.48, 0.53, 1};

// A downward arrow over a tray: the install emblem, centred at (cx, cy).
std::function<bool(double, double)> installMark(double cx, double cy, double size)
{
    const auto arrow = upArrow(cx, cy - size * 0.08, size * 0.8);
    const auto tray = roundRect(cx - size * 0.42, cy + size * 0.38, cx + size * 0.42, cy + size * 0.5, 1);
    // upArrow points up, so each point is looked up at its mirror image about the arrow's own
    // centre line, cy - size * 0.08. With cy = 118 and size = 40 that line is 114.8, and y = 120
    // asks the arrow about 109.6. The shapes are captured by value because the returned function
    // outlives them.
    return [=](double x, double y) { return arrow(x, 2 * (cy - size * 0.08) - y) || tray(x, y); };
}

// The pages' banner: the theme colour from top to bottom, soft rings and the emblem.
Canvas banner()
{
    Canvas c(590, 260);
    // The shape ends 3 below the canvas, so its bottom corners are rounded out of sight and the
    // banner's lower edge stays square. Dividing by 259 makes the mix run from 0 in the first row
    // to 1 in the last.
    c.Fill(roundRect(0, 0, 590, 263, 3), [&](int, int y) { return mix(kTheme, kThemeDark, y / 259.0); });
    for (const auto& [x, y, r] :
         std::vector<std::tuple<double, double, double>>{{520, 40, 120}, {60, 240, 90}, {430, 270, 60}})
        c.Fill(circle(x, y, r), Rgba{1, 1, 1, 0.07});
    // Later fills cover earlier ones, so the order is halo, disc, emblem; the halo shows as a ring
    // 10 wide around the disc.
    c.Fill(circle(295, 118, 48), Rgba{1, 1, 1, 0.18});
    c.Fill(circle(295, 118, 38), kWhite);
    c.Fill(installMark(295, 118, 40), kTheme);
    return c;
}

// The close cross on a backdrop of the given strength, faint when disabled.
Canvas closeButton(double backdrop, double strength = 1)
{
    Canvas c(25, 23);
    if (backdrop > 0)
        c.Fill(roundRect(1, 1, 24, 22, 3), Rgba{1, 1, 1, backdrop});
    c.Fill(
        [](double x, double y) {
            const double u = x - 12.5, v = y - 11.5;
            // The two diagonals through the centre are u = v and u = -v; the limit of 5 on both
            // offsets cuts them to equal arms.
            return std::abs(u) <= 5 && std::abs(v) <= 5 && (std::abs(u - v) <= 1.1 || std::abs(u + v) <= 1.1);
        },
        Rgba{1, 1, 1, strength});
    return c;
}

Canvas checkBox(bool checked, bool hot)
{
    Canvas c(16, 16);
    if (checked) {
        c.Fill(roundRect(1, 1, 15, 15, 2.5), hot ? mix(kTheme, kWhite, 0.15) : kTheme);
        c.Fill(
            [](double x, double y) {
                // The short leg runs from (3.5, 8) down to (7, 11.5), the long one from there up
                // to (12.5, 6). The long leg's range starts at x = 6, so the two overlap at the
                // corner.
                const bool shortLeg = x >= 3.5 && x <= 7 && std::abs((y - 8) - (x - 3.5)) <= 1.2;
                const bool longLeg = x >= 6 && x <= 12.5 && std::abs((y - 11.5) + (x - 7)) <= 1.2;
                return shortLeg || longLeg;
            },
            kWhite);
    } else {
        c.Fill(roundRect(1, 1, 15, 15, 2.5), hot ? kTheme : kEdge);
        c.Fill(roundRect(2, 2, 14, 14, 1.5), kWhite);
    }
    return c;
}

Canvas editBackground()
{
    Canvas c(12, 12);
    c.Fill(roundRect(0, 0, 12, 12, 2), kEdge);
    c.Fill(roundRect(1, 1, 11, 11, 1.5), kWhite);
    return c;
}

// The message box: the window face with a caption band in the theme colour.
Canvas dialogBackground()
{
    Canvas c = background(80, 90);
    const auto face = roundRect(8, 8, 72, 82, 3);
    // The band is cut from the face itself, so it follows the rounded top corners. It covers rows
    // 8 to 43, which (y - 8) / 35 maps to 0 to 1.
    c.Fill([&](double x, double y) { return y < 44 && face(x, y); },
           [&](int, int y) { return mix(kTheme, kThemeDark, (y - 8) / 35.0); });
    return c;
}

Canvas warning()
{
    Canvas c(32, 32);
    c.Fill(circle(16, 16, 15), Rgba{0.96, 0.65, 0.14, 1});
    c.Fill(roundRect(14.3, 7, 17.7, 19, 1.6), kWhite);
    c.Fill(circle(16, 23.5, 2), kWhite);
    return c;
}

Canvas icon()
{
    Canvas c(32, 32);
    c.Fill(roundRect(1, 1, 31, 31, 7), [&](int, int y) { return mix(kTheme, kThemeDark, y / 31.0); });
    c.Fill(installMark(16, 16, 20), kWhite);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    Pictures pictures = SharedPictures();
    const Pictures own{
        {"dlg_bkg.png", dialogBackground()},
        {"banner.png", banner()},
        {"close_default.png", closeButton(0)},
        {"close_hot.png", closeButton(0.2)},
        {"close_down.png", closeButton(0.35)},
        {"close_disabled.png", closeButton(0, 0.4)},
        {"check_off.png", checkBox(false, false)},
        {"check_off_hot.png", checkBox(false, true)},
        {"check_on.png", checkBox(true, false)},
        {"check_on_hot.png", checkBox(true, true)},
        {"edit_bkg.png", editBackground()},
        {"warning.png", warning()},
        {"icon.png", icon()},
    };
    pictures.insert(pictures.end(), own.begin(), own.end());
    // The result becomes the exit status, which is how a build step learns of the outcome.
    return SavePictures(argc, argv, pictures);
}
