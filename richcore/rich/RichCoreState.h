#pragma once

#include "richcore/image/ParseSink.h"

#include <memory>
#include <string>

class EmoticonCache;
class HtmlParser;
class RichTextParser;
class RichTextParser_VKQ;

// What the exported functions share for the life of the process: the parsers
// and table made by Init, the stored callback, the download folder and the
// parser whose results GetText and GetBody read.
struct RichCoreState {
    RichCoreState();
    ~RichCoreState();

    static RichCoreState& instance();

    bool initialised() const { return richParser != nullptr; }

    ParseSink sink;
    std::string downloadFolder;
    std::unique_ptr<EmoticonCache> table;
    std::unique_ptr<RichTextParser> richParser;
    std::unique_ptr<RichTextParser_VKQ> editorParser;
    const HtmlParser* lastParser = nullptr;
};
