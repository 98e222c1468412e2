#pragma once

#include <string>

// Local file names made from remote ids and urls: kept when plain, else replaced,
// so that they cannot leave the folder they are put in.
class SafeFileName {
public:
    // The name when it is made of letters, digits, '-' and '_' only; else the
    // lower-case hex MD5 of it.
    static std::string Stem(const std::string& name);
    // The extension of an image as given when it names a kind of image (png,
    // jpg, jpeg, gif, bmp, webp, in any case); anything else gives ".png".
    static std::string ImageExtension(const std::string& ext);
};
