#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <string>
#include <utility>
#include <vector>

namespace Orvan {

// One bulletin in decoded form; BulletinHtmlCodec turns it into the bulletin HTML and back.
// img_urls and img_paths are parallel by position.
struct BulletinMsgDetail {
    std::string groupname;
    std::string title;
    std::string text;
    std::string html;                                           // the page without the hidden bulletin block
    std::vector<std::pair<std::string, std::string>> faces;     // (emoticon id, name)
    std::vector<std::pair<std::string, std::string>> img_urls;  // (image id, server url)
    std::vector<std::pair<std::string, std::string>> img_paths; // (image id, local path)
    std::vector<FileInfo> files;
};

} // namespace Orvan
