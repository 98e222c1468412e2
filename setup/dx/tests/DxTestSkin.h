#pragma once

#include "setup/dx/dxBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Skin packages made by the tests: PNGs written with stb_image_write, zips with minizip.
namespace dxtest {

struct Rgba {
    uint8_t r, g, b, a;
};

std::string Png(int w, int h, const std::function<Rgba(int x, int y)>& pixel);
std::string SolidPng(int w, int h, Rgba color);
// The bitmap as a PNG (premultiplied pixels turned back to straight alpha).
std::string PngOf(const dxBitmap& bitmap);

// Entries (name, bytes) in order; a name ending in "/" is a folder.
using Entries = std::vector<std::pair<std::string, std::string>>;
std::string Zip(const Entries& entries);

// The test skin: layouts "main_wnd" and "msgbox", styles "button", "checkbox",
// "progressbar", page and window backgrounds, and their pictures.
Entries StandardEntries();
std::string StandardSkin();

// Solid colours of the button style's faces, as stored pixels.
uint32_t Stored(Rgba color);
extern const Rgba kUp, kOver, kDown, kDisabled, kFocus, kPage[3], kBar, kTrack, kCheckOff, kCheckOn;

} // namespace dxtest
