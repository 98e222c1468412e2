#pragma once

#include "richcore/text/EmoticonCache.h"

#include <string>

// The work browsers' own emoticon table, apart from the one inside RichCore:
// one for the process, read from "emo.dat" in the common folder on first use
// and never reloaded (the folder is not per account).
struct LWEmoticonCache : public EmoticonCache {
    explicit LWEmoticonCache(const std::string& path);

    // The one table, made on the first call from any thread; callers never
    // free it. It lives until the program exits.
    static EmoticonCache* instance();
};
