// Draws the updater skin's pictures at build time: MakeSkinPictures <folder>
// writes <folder>/Default/*.png.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "setup/dx/skin/SkinPaint.h"

using namespace skinpaint;

namespace {

// The banner: the theme colour from top to bottom, soft rings and the emblem.
Canvas logo()
{
    Canvas c(420, 190);
    c.Fill(roundRect(0, 0, 420, 190, 3), [&](int, int y) { return mix(kTheme, kThemeDark, y / 189.0); });
    for (const auto& [x, y, r] :
         std::vector<std::tuple<double, double, double>>{{370, 30, 90}, {40, 170, 70}, {320, 200, 50}})
        c.Fill(circle(x, y, r), Rgba{1, 1, 1, 0.07});
    c.Fill(circle(210, 76, 38), Rgba{1, 1, 1, 0.18});
    c.Fill(circle(210, 76, 30), kWhite);
    c.Fill(upArrow(210, 76, 34), kTheme);
    c.Fill(roundRect(0, 0, 420, 1, 0), Rgba{1, 1, 1, 0.25});
    return c;
}

Canvas icon()
{
    Canvas c(32, 32);
    c.Fill(roundRect(1, 1, 31, 31, 7), [&](int, int y) { return mix(kTheme, kThemeDark, y / 31.0); });
    c.Fill(upArrow(16, 16, 20), kWhite);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    Pictures pictures = SharedPictures();
    pictures.push_back({"logo.png", logo()});
    pictures.push_back({"icon.png", icon()});
    return SavePictures(argc, argv, pictures);
}
