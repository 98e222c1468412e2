#pragma once

#include <string>

// Local file names made from remote ids and urls: kept when plain, else replaced,
// so that they cannot leave the folder they are put in.
class SafeFileName {
public:
    // The name when it is made of letters, digits, '-' and '_' only; else the
    // lower-case hex MD5 of it.
    static std::string Stem(const std::string& name);
    // A dot and up to 10 letters or digits, as given; anything else gives "".
    static std::string Extension(const std::string& ext);
};
