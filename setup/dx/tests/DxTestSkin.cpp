/*
 * Builds complete skin packages from code, so a test needs no prepared pictures or archives.
 * Layouts and styles are XML strings, pictures are computed pixel by pixel and encoded as PNG, and
 * StandardEntries joins them under the names by which they refer to each other. Zip turns such a
 * list into archive bytes; a test can add its own entries to the list first. Apart from the window
 * background, each picture is one flat colour, so a single painted pixel can show which face was
 * drawn.
 */
#include "setup/dx/tests/DxTestSkin.h"

#include "testing/TempDir.h"
#include "testing/upgrade/ZipBuilder.h"

#include <stb/stb_image_write.h>

#include <stdexcept>

namespace dxtest {

// The extern declaration in the header gives these constants external linkage; without it a const
// at namespace scope would be visible in this file alone. All of them are opaque, which Stored
// relies on.
const Rgba kUp{40, 100, 220, 255};
const Rgba kOver{40, 180, 90, 255};
const Rgba kDown{200, 40, 40, 255};
const Rgba kDisabled{150, 150, 150, 255};
const Rgba kFocus{230, 200, 30, 255};
const Rgba kPage[3] = {{250, 250, 250, 255}, {235, 240, 250, 255}, {250, 240, 230, 255}};
const Rgba kBar{30, 140, 240, 255};
const Rgba kTrack{220, 224, 230, 255};
const Rgba kCheckOff{210, 210, 210, 255};
// Same colour as kBar, so a pixel of this value does not tell a checked icon from a progress bar.
const Rgba kCheckOn{30, 140, 240, 255};

// Packs the channels as they are, without premultiplying. The result equals a painted pixel only
// for alpha 255, where straight and premultiplied values agree.
uint32_t Stored(Rgba c)
{
    return dxPixel(c.a, c.r, c.g, c.b);
}

namespace {

void append(void* context, void* data, int size)
{
    // The context is the output string that Png passes in; appending keeps the result right
    // however many pieces the encoder delivers.
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// At 400 x 300, the border of 8 and padding of 10 on each side leave a content area of 364 x 264.
// The tab control fills that width, and x="-100" puts Cancel at 364 - 100 = 264. The tabs end at
// 90 + 150 = 240, just above the link at 264 - 20 = 244.
std::string layoutMainWnd()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window initSize="400,300" layered="1" shadowRect="8,8,8,8" style="wnd_bkgnd" border="8,8,8,8">
  <Canvas id="100" padding="10,10,10,10">
    <Button id="1001" x="0" y="0" width="100" height="30" text="确定" tooltip="Apply"/>
    <Button id="1002" x="-100" y="0" width="100" height="30" text="Cancel"/>
    <CheckBox id="1003" x="0" y="40" width="120" height="20" text="Start"/>
    <RadioButton id="1004" x="130" y="40" width="80" height="20" style="checkbox" text="One"/>
    <ProgressCtrl id="1005" x="0" y="70" width="200" height="6" style="progressbar"/>
    <Label id="1006" x="210" y="64" width="150" height="20" text="正在下载更新" color="#333333"/>
    <LinkButton id="1008" x="0" y="-20" width="80" height="20" text="Details"/>
    <TabControl id="1010" x="0" y="90" width="364" height="150" tabHeight="24" tabOffset="4">
      <TabItem width="80" text="General"><Canvas style="page0"/></TabItem>
      <TabItem width="80" text="Network"><Canvas style="page1"><Button id="2001" x="10" y="10" width="90" height="26" text="Test"/></Canvas></TabItem>
      <TabItem width="80" text="About"><Canvas style="page2"/></TabItem>
    </TabControl>
  </Canvas>
</Window>
)";
}

// Negative offsets count from the far edge: in a content width of 300, OK covers 120 to 190 and
// Cancel 200 to 270.
std::string layoutMsgbox()
{
    return R"(<Window initSize="300,160" style="wnd_bkgnd">
  <Canvas>
    <Label id="1" x="20" y="20" width="260" height="60" text="Message"/>
    <Button id="2" x="-180" y="-40" width="70" height="26" text="OK"/>
    <Button id="3" x="-100" y="-40" width="70" height="26" text="Cancel"/>
  </Canvas>
</Window>
)";
}

// Both arguments go into the XML unescaped, so props must be a ready list of quoted attributes.
std::string style(const std::string& type, const std::string& props)
{
    return "<Style><Config type=\"" + type + "\"><Prop " + props + "/></Config></Style>";
}

// A window background: an 8-pixel soft margin around a white face.
std::string windowPicture()
{
    return Png(24, 24, [](int x, int y) {
        // Distance to the nearest edge, from 0 on the rim to 11 in the middle. Alpha climbs from
        // 10 at d = 0 to 66 at d = 7, then jumps to 255, which leaves an opaque 8 x 8 centre. The
        // margin must match the scaleGrid of "wnd_bkgnd", or the soft rim would be stretched with
        // the face.
        const int d = std::min(std::min(x, y), std::min(23 - x, 23 - y));
        if (d >= 8)
            return Rgba{255, 255, 255, 255};
        return Rgba{0, 0, 0, static_cast<uint8_t>(10 + d * 8)};
    });
}

} // namespace

// Calls pixel once for each position, row by row from the top, and expects straight alpha in the
// result. Throws when the encoder fails, so a test never goes on with an empty picture.
std::string Png(int w, int h, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<unsigned char> raw(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = pixel(x, y);
            // Four bytes per pixel in rows without gaps: with w = 10, pixel (3, 2) starts at (2 *
            // 10 + 3) * 4 = 92. The row stride of w * 4 given to the encoder depends on this.
            unsigned char* p = &raw[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::string out;
    if (!stbi_write_png_to_func(append, &out, w, h, 4, raw.data(), w * 4))
        throw std::runtime_error("PNG not written");
    return out;
}

std::string SolidPng(int w, int h, Rgba color)
{
    return Png(w, h, [color](int, int) { return color; });
}

std::string PngOf(const dxBitmap& bitmap)
{
    return Png(bitmap.width, bitmap.height, [&bitmap](int x, int y) {
        const uint32_t p = bitmap.At(x, y);
        const uint32_t a = dxPixelA(p);
        auto straight = [a](uint32_t c) {
            // Undoes the premultiplication, rounding down: 100 at alpha 128 gives 199, though it
            // may have started as 200. Alpha 0 yields 0 instead of a division by zero, and the cap
            // keeps a channel larger than its alpha from wrapping in the byte.
            return static_cast<uint8_t>(a ? std::min<uint32_t>(255, c * 255 / a) : 0);
        };
        return Rgba{straight(dxPixelR(p)), straight(dxPixelG(p)), straight(dxPixelB(p)),
                    static_cast<uint8_t>(a)};
    });
}

std::string Zip(const Entries& entries)
{
    // The archive is written to a file and read back; the bytes are in the returned string before
    // dir is destroyed.
    ovtest::TempDir dir;
    const std::string path = dir.file("skin.zip");
    if (!ovtest::writeZip(path, entries))
        throw std::runtime_error("zip not written");
    return ovtest::readFile(path);
}

Entries StandardEntries()
{
    // The names are the links: a style attribute in a layout names a style entry, and a path in a
    // style names a picture entry, so renaming one means changing both.
    return {
        {"main_wnd", layoutMainWnd()},
        {"msgbox", layoutMsgbox()},
        {"button",
         style("Button", "upSkin=\"img/btn_up.png\" overSkin=\"img/btn_over.png\" "
                         "downSkin=\"img/btn_down.png\" disabledSkin=\"img/btn_disabled.png\" "
                         "focusSkin=\"img/btn_focus.png\" textColor=\"#FFFFFF\" scaleGrid=\"2,2,2,2\" "
                         "downOffset=\"1\"")},
        {"checkbox", style("CheckButton", "upIcon=\"img/check_off.png\" checkedUpIcon=\"img/check_on.png\" "
                                          "textColor=\"#202020\" iconGap=\"6\"")},
        {"progressbar", style("ProgressCtrl", "bkgndSkin=\"img/track.png\" foregndSkin=\"img/bar.png\" "
                                              "scaleGrid=\"2,0,2,0\"")},
        {"page0", style("Background", "img=\"img/page0.png\"")},
        {"page1", style("Background", "img=\"img/page1.png\"")},
        {"page2", style("Background", "img=\"img/page2.png\"")},
        {"wnd_bkgnd", style("Background", "img=\"img/wnd.png\" scaleGrid=\"8,8,8,8\"")},
        {"img/", ""},
        {"img/btn_up.png", SolidPng(8, 8, kUp)},
        {"img/btn_over.png", SolidPng(8, 8, kOver)},
        {"img/btn_down.png", SolidPng(8, 8, kDown)},
        {"img/btn_disabled.png", SolidPng(8, 8, kDisabled)},
        {"img/btn_focus.png", SolidPng(8, 8, kFocus)},
        {"img/check_off.png", SolidPng(12, 12, kCheckOff)},
        {"img/check_on.png", SolidPng(12, 12, kCheckOn)},
        {"img/track.png", SolidPng(10, 6, kTrack)},
        {"img/bar.png", SolidPng(10, 6, kBar)},
        {"img/page0.png", SolidPng(4, 4, kPage[0])},
        {"img/page1.png", SolidPng(4, 4, kPage[1])},
        {"img/page2.png", SolidPng(4, 4, kPage[2])},
        {"img/wnd.png", windowPicture()},
    };
}

std::string StandardSkin()
{
    return Zip(StandardEntries());
}

} // namespace dxtest
