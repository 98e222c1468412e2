/*
 * Handles the pictures met while parsing pasted HTML. The base parser calls onImgSrc for a
 * picture; it finds or downloads the local file, adds an image tag to the text and, in body mode,
 * swaps the tag in a copy of the input. That copy grows behind m_cursor: replaceTag copies the
 * input up to a tag, writes the replacement and moves the cursor past it, and endBody adds the
 * rest.
 */
#include "richcore/rich/RichTextParser.h"

#include "common/util/FsOperations.h"
#include "richcore/image/ImageDownloader.h"
#include "richcore/image/ImageId.h"
#include "richcore/image/ParseSink.h"
#include "richcore/text/RichTags.h"

#include <cstring>
#include <string_view>

namespace {

bool isImgTag(std::string_view name)
{
    // Setting bit 0x20 folds ASCII capitals, so 'I' (0x49) becomes 'i' (0x69). The size check
    // covers input that ends right after "<".
    return name.size() == 3 && (name[0] | 0x20) == 'i' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'g';
}

} // namespace

RichTextParser::RichTextParser(const ParseSink& sink, const std::string& downloadFolder)
    : m_sink(sink), m_downloadFolder(downloadFolder)
{}

RichTextParser::~RichTextParser() = default;

bool RichTextParser::paragraphMode() const
{
    return true;
}

bool RichTextParser::startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string RichTextParser::localPath(const std::string& source)
{
    return startsWith(source, "file://") ? source.substr(7) : source;
}

void RichTextParser::onImgSrc(const char* tagStart, const std::string& src)
{
    if (src.empty())
        return;
    const std::string id = imageId(src);
    if (m_emoticonsOnly && !startsWith(src, ":/"))
        return;
    std::string path;
    // A picture seen before in this parse is neither downloaded nor reported again, but still gets
    // its tag in the output.
    auto known = m_images.find(id);
    if (known != m_images.end()) {
        path = known->second;
    } else if (!startsWith(src, "http://")) {
        path = localPath(src);
        // Paths with ":/" name resources inside the program, which the file system cannot find, so
        // they skip the check.
        if (!startsWith(path, ":/") && !OHelper::fs::exists(OHelper::fs::path(path))) {
            if (m_bodyMode)
                replaceTag(tagStart, ">", std::string());
            return;
        }
        m_sink.report(RichCore::kImagePath, path);
    } else {
        // Made at the first remote picture and kept, so later parses reuse its connections. It
        // reports saved pictures to the sink itself, which is why this branch does not.
        if (!m_downloader)
            m_downloader = std::make_unique<ImageDownloader>(m_downloadFolder, m_sink);
        if (!m_downloader->download(src, path))
            return;
    }
    m_images.emplace(id, path);
    m_text += RichTags::imageTag(path);
    if (m_bodyMode)
        replaceTag(tagStart, ">", RichTags::imageTag(path));
}

void RichTextParser::rebuild(const std::string& html, bool emoticonsOnly)
{
    m_emoticonsOnly = emoticonsOnly;
    parse(html.data(), html.size());
    m_images.clear();
    m_emoticonsOnly = false;
}

void RichTextParser::rewriteBody(const std::string& html)
{
    m_bodyMode = true;
    m_text.clear();
    m_body.clear();
    beginBody(html);
    parse(html.data(), html.size());
    endBody();
    m_images.clear();
    m_bodyMode = false;
}

void RichTextParser::beginBody(const std::string& input)
{
    // The cursor points into the input, so the string must stay unchanged until endBody, and parse
    // must run over the same buffer for tagStart to be comparable.
    m_cursor = input.data();
    m_inputEnd = input.data() + input.size();
}

void RichTextParser::endBody()
{
    appendInput(m_cursor, m_inputEnd);
    // Without a cursor replaceTag refuses every tag.
    m_cursor = nullptr;
    m_inputEnd = nullptr;
}

void RichTextParser::appendInput(const char* begin, const char* end)
{
    if (!m_imagesAsText) {
        m_body.append(begin, end);
        return;
    }
    const std::string_view input(begin, static_cast<size_t>(end - begin));
    size_t from = 0;
    for (size_t lt = input.find('<'); lt != std::string_view::npos; lt = input.find('<', lt + 1)) {
        // Only three letters are compared, so longer names that begin with them are caught too.
        // "a<img>b" comes out as "a&lt;img>b".
        if (!isImgTag(input.substr(lt + 1, 3)))
            continue;
        m_body.append(input.substr(from, lt - from));
        m_body += "&lt;";
        from = lt + 1;
    }
    m_body.append(input.substr(from));
}

bool RichTextParser::replaceTag(const char* tagStart, const char* marker, const std::string& replacement)
{
    // A tag that starts before the cursor has already been copied or replaced.
    if (!m_cursor || tagStart < m_cursor)
        return false;
    const std::string_view rest(tagStart, static_cast<size_t>(m_inputEnd - tagStart));
    // The marker must end the tag itself, at its first ">"; nothing past it is
    // searched, so a tag that keeps its form costs no scan of the rest.
    const std::string_view end(marker);
    const size_t gt = rest.find('>');
    // The size test keeps the unsigned subtraction from wrapping. For the marker "/>", "<br/>" has
    // its first ">" at 4 and matches from 3; "<br>" yields "r>" and is left alone.
    if (gt == std::string::npos || gt + 1 < end.size() || rest.substr(gt + 1 - end.size(), end.size()) != end)
        return false;
    appendInput(m_cursor, tagStart);
    m_body += replacement;
    m_cursor = tagStart + gt + 1;
    return true;
}
