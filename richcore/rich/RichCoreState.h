#pragma once

#include "richcore/image/ParseSink.h"

#include <memory>
#include <mutex>
#include <string>

class EmoticonCache;
class HtmlParser;
class RichTextParser;
class RichTextParser_VKQ;

// What the exported functions share for the life of the process: the parsers
// and table made by Init, the stored callback, the download folder and the
// parser whose results GetText and GetBody read.
//
// A paste may be parsed on any thread, as its pictures download: the shared
// rich-text parser and its sink are held by pasteMutex for a whole body-mode
// parse; everything else is held by mutex for a moment only (pasteMutex is
// always taken first).
struct RichCoreState {
    RichCoreState();
    ~RichCoreState();

    static RichCoreState& instance();

    bool initialised() const { return richParser != nullptr; }

    std::mutex pasteMutex;
    ParseSink pasteSink;
    std::mutex mutex;
    ParseSink sink;
    std::string downloadFolder;
    // The shared rich-text parser's results, as GetText and GetBody read them.
    std::string pasteText;
    std::string pasteBody;
    std::unique_ptr<EmoticonCache> table;
    std::unique_ptr<RichTextParser> richParser;
    std::unique_ptr<RichTextParser_VKQ> editorParser;
    const HtmlParser* lastParser = nullptr;
};
