/*
 * Converts editor documents to a stored form, in which pictures and emoticons are id tags, and
 * back to displayable HTML. Each conversion runs start, parse and finish; in between, the parser
 * calls onImgSrc for tags with a source and onImgId for tags with an id. m_restore tells the two
 * directions apart, and a null m_cursor means that only text is wanted. Text, body and lists
 * survive finish, so that they can be read until the next start.
 */
#include "richcore/rich/RichTextParser_VKQ.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperString.h"
#include "richcore/image/ImageId.h"
#include "richcore/text/EmoticonCache.h"
#include "richcore/text/LeadingNumber.h"
#include "richcore/text/RichTags.h"

#include <climits>

namespace {

const char kHeadStart[] = "<div id=\"title_div\">";

// An id that a picture's id tag may carry unreplaced: letters and digits.
bool isPictureId(const std::string& value)
{
    return !value.empty() && value.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
}

} // namespace

RichTextParser_VKQ::RichTextParser_VKQ(const ParseSink& sink, const std::string& downloadFolder,
                                       const EmoticonCache& table)
    : RichTextParser(sink, downloadFolder), m_table(table)
{}

RichTextParser_VKQ::~RichTextParser_VKQ() = default;

bool RichTextParser_VKQ::paragraphMode() const
{
    return false;
}

void RichTextParser_VKQ::setHead(const std::string& title, const std::string& sender, const std::string& date)
{
    m_title = title;
    m_sender = sender;
    m_date = date;
}

void RichTextParser_VKQ::onImgSrc(const char* tagStart, const std::string& src)
{
    // A stored body names its pictures by id only; a source in it is text.
    if (src.empty() || m_restore)
        return;
    std::string source = src;
    // The id is hashed from the source, and "a&amp;b" and "a&b" hash differently, so the escaped
    // form is undone first.
    OHelper::ReplaceAll(source, "&amp;", "&");
    std::string placeholder;
    const bool known =
        startsWith(source, ":/") ? emoticonId(source, placeholder) : pictureId(source, placeholder);
    // convertToText sets no cursor; the lookup above still matters there, as it adds the
    // emoticon's text.
    if (known && m_cursor)
        replaceTag(tagStart, "/>", RichTags::idTag(placeholder));
}

bool RichTextParser_VKQ::pictureId(const std::string& source, std::string& placeholder)
{
    const std::string id = imageId(source);
    std::string path;
    auto known = m_images.find(id);
    if (known != m_images.end()) {
        path = known->second;
    } else {
        path = localPath(source);
        if (!OHelper::fs::exists(OHelper::fs::path(path)))
            return false;
        m_images.emplace(id, path);
    }
    // Outside the branch on purpose of the list: a picture used twice is checked on disk once but
    // listed twice.
    m_imageList.emplace_back(id, path);
    placeholder = id;
    return true;
}

bool RichTextParser_VKQ::emoticonId(const std::string& source, std::string& placeholder)
{
    const std::string name = OHelper::fs::path(source).filename().string();
    const long long number = leadingNumber(name.c_str(), INT_MAX);
    // File names count from 1 and the table from 0, so a leading number of 5 reads index 4. The
    // bounds keep zero out and make the cast to int lossless.
    const EMOSTRUCT* record =
        number > 0 && number <= INT_MAX ? m_table.getEmoByIndex(static_cast<int>(number - 1)) : nullptr;
    if (!record)
        return false;
    const std::string bracket = RichTags::bracketForm(record->text);
    m_text += bracket;
    placeholder = record->text;
    // The text gets the bracket form at each use, while insert reports success only for an id not
    // yet seen, so the list names each emoticon once.
    if (m_listedEmoticons.insert(record->id).second)
        m_emoticonList.emplace_back(record->text, bracket);
    return true;
}

void RichTextParser_VKQ::onImgId(const char* tagStart, const std::string& value)
{
    // Emoticon names are tried first, so a value that matches one is not treated as a picture id.
    const std::string emoticon = m_table.getPathFromName(value);
    if (!emoticon.empty()) {
        if (m_restore)
            replaceTag(tagStart, "/>", emoticon);
        else
            m_text += emoticon;
        return;
    }
    if (!m_restore)
        return;
    auto known = m_images.find(value);
    if (known != m_images.end())
        replaceTag(tagStart, "/>", RichTags::imageTag(known->second));
    else if (isPictureId(value))
        replaceTag(tagStart, "/>", RichTags::idTag(value));
}

void RichTextParser_VKQ::start(bool restoreMode)
{
    // m_images is left alone here because restore fills it before calling start.
    m_text.clear();
    m_body.clear();
    m_emoticonList.clear();
    m_imageList.clear();
    m_cursor = nullptr;
    m_restore = restoreMode;
    m_imagesAsText = restoreMode;
}

void RichTextParser_VKQ::finish()
{
    m_images.clear();
    m_listedEmoticons.clear();
    m_restore = false;
    m_imagesAsText = false;
}

void RichTextParser_VKQ::convertDocument(const std::string& html)
{
    start(false);
    // A document without a body element is taken whole as the body's content.
    size_t begin = html.find("<body");
    if (begin == std::string::npos) {
        m_body = "<body>";
        begin = 0;
    }
    size_t end = html.rfind("</body>");
    // Also covers a closing tag that stands before the opening one; the content then runs to the
    // end of the input.
    if (end == std::string::npos || end < begin)
        end = html.size();
    const std::string part = html.substr(begin, end - begin);
    beginBody(part);
    parse(part.data(), part.size());
    endBody();
    m_body += "</body>";
    // Inserted after parsing, so the head is not itself searched for pictures. The closing tag was
    // appended just before, so a ">" is always found; after a bare "<body>" the head goes in at 6.
    m_body.insert(m_body.find('>') + 1, RichTags::headBlock(m_title, m_sender, m_date));
    finish();
}

void RichTextParser_VKQ::convertToText(const std::string& body)
{
    start(false);
    // No beginBody, so replaceTag does nothing and only the text is built.
    parse(body.data(), body.size());
    finish();
}

void RichTextParser_VKQ::restore(const std::string& body, const RichCore::TextPairs& images)
{
    for (const auto& image : images)
        m_images.emplace(image.first, image.second);
    start(true);
    std::string copy = body;
    const size_t head = copy.find(kHeadStart);
    if (head != std::string::npos) {
        const size_t close = copy.find("</div>", head);
        // Cuts through the first "</div>" after the head, whose six characters are included: head
        // 6 and close 40 remove 40 characters. This must precede beginBody, which takes pointers
        // into the copy.
        if (close != std::string::npos)
            copy.erase(head, close + 6 - head);
    }
    beginBody(copy);
    parse(copy.data(), copy.size());
    endBody();
    finish();
}
