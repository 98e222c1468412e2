#pragma once

#include "richcore/text/TextParser.h"

#include <map>
#include <memory>
#include <string>

class ImageDownloader;
struct ParseSink;

// Turns HTML pasted into the chat input into Qt-flavoured HTML whose pictures
// are local files: rebuild makes new HTML (text, paragraphs, image tags),
// rewriteBody replaces each picture's tag in the input instead. Remote
// pictures are downloaded first; each local picture is reported to the sink.
class RichTextParser : public TextParser {
public:
    // Both are read during each parse and must outlive the parser.
    RichTextParser(const ParseSink& sink, const std::string& downloadFolder);
    ~RichTextParser() override;

    void onImgSrc(const char* tagStart, const std::string& src) override;
    bool paragraphMode() const override;

    // Result in text(): pictures that are not emoticon resources are left out
    // when emoticonsOnly is set.
    void rebuild(const std::string& html, bool emoticonsOnly);
    // Result in body(): missing local pictures are cut out, failed downloads
    // stay as they were.
    void rewriteBody(const std::string& html);

protected:
    // "file://" taken off a source; the rest is a local path.
    static std::string localPath(const std::string& source);
    static bool startsWith(const std::string& text, const char* prefix);

    // Body building: starts copying the input to the body output.
    void beginBody(const std::string& input);
    // Copies the rest of the input and stops.
    void endBody();
    // Replaces the tag from tagStart through the marker that ends it (">" or
    // "/>"). False, and the tag stays, when it was replaced already or its
    // first ">" does not end the marker.
    bool replaceTag(const char* tagStart, const char* marker, const std::string& replacement);
    // Appends input to the body output; with m_imagesAsText every "<img" in
    // it is written as text, so that only replacements add pictures.
    void appendInput(const char* begin, const char* end);

    const ParseSink& m_sink;
    const std::string& m_downloadFolder;
    // Image id → local path: pictures handled in the current parse.
    std::map<std::string, std::string> m_images;
    bool m_imagesAsText = false;

private:
    std::unique_ptr<ImageDownloader> m_downloader;
    bool m_bodyMode = false;
    bool m_emoticonsOnly = false;
};
