#pragma once

#include "core/messaging/BulletinMsgDetail.h"

#include <functional>
#include <string>

// The bulletin HTML: the page up to its first "</body>", then a hidden block with the
// bulletin's structured data as JSON, then "</body>".
class BulletinHtmlCodec {
public:
    // Local path of a bulletin image from its id and its url's extension (with the dot).
    using ImagePathFn = std::function<std::string(const std::string& image_id, const std::string& ext)>;

    // Empty text (and an error line) when the page has no "</body>".
    static std::string Encode(const Orvan::BulletinMsgDetail& detail);
    // Never fails: what cannot be found stays empty.
    static Orvan::BulletinMsgDetail Decode(const std::string& html_code, const ImagePathFn& image_path);
};
