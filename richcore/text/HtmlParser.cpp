/*
 * Scans HTML in one pass: each turn of the loop in parse copies the text before the next tag to
 * the output, then gives the tag to the markup, closing-tag or opening-tag step, which returns
 * where the next text begins. A null from a step means that the input ended inside it, and the
 * scan stops there. Scan holds the state of one call, while the text output and the script flag
 * are members of the parser. Attributes of image tags reach the virtual hooks during the
 * opening-tag step, with a pointer to their tag.
 */
#include "richcore/text/HtmlParser.h"

#include "richcore/text/RichTags.h"

#include <cstring>
#include <set>
#include <string_view>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The colon keeps a prefixed name whole: "p:x" is read as one name and does not match the block
// tag "p".
bool isNameChar(char c)
{
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a left trim removes.
bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// The first c in [p, end), or null.
const char* find(const char* p, const char* end, char c)
{
    // The test comes first because a negative distance would turn into a huge size_t.
    return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) : nullptr;
}

// "<" followed by a letter (not inside a script), "/" or "!"; end when none.
const char* findTagStart(const char* p, const char* end, bool inScript)
{
    // A "<" in the last byte starts no tag, so p[1] can be read below without a further check.
    for (; (p = find(p, end, '<')) != nullptr && p + 1 < end; ++p) {
        char c = p[1];
        if (c == '/' || c == '!' || (!inScript && isLetter(c)))
            return p;
    }
    return end;
}

std::string readName(const char*& p, const char* end)
{
    const char* begin = p;
    while (p < end && isNameChar(*p))
        ++p;
    return std::string(begin, p);
}

// A prefix test, not equality: "IMGx" matches "img". The keyword must be given in lower case,
// since only the name is folded.
bool startsWithNoCase(const std::string& name, const char* keyword)
{
    size_t n = std::strlen(keyword);
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(name[i]) != keyword[i])
            return false;
    return true;
}

bool isBlockTag(const std::string& name)
{
    static const std::set<std::string> blocks = {"br", "p", "div", "h1", "h2", "h3", "h4", "h5", "h6"};
    std::string lowered(name);
    for (char& c : lowered)
        c = lower(c);
    return blocks.count(lowered) != 0;
}

// A value up to white space or ">".
std::string readBareValue(const char*& p, const char* end)
{
    const char* begin = p;
    while (p < end && !isSpace(*p) && *p != '>')
        ++p;
    std::string value(begin, p);
    p = skipSpace(p, end);
    return value;
}

} // namespace

struct HtmlParser::Scan {
    const char* end;
    bool inStyle = false;
    bool paragraphOpen = false;
    size_t paragraphEnd = 0;     // length of the text output after the last paragraph template
    bool noCommentClose = false; // no "-->" is left in the input
};

HtmlParser::HtmlParser() = default;

HtmlParser::~HtmlParser() = default;

void HtmlParser::onImgSrc(const char*, const std::string&) {}

void HtmlParser::onImgId(const char*, const std::string&) {}

bool HtmlParser::paragraphMode() const
{
    return false;
}

void HtmlParser::leftTrim(std::string& text)
{
    // Counting first and erasing once moves the remaining text a single time.
    size_t n = 0;
    while (n < text.size() && isTrimmed(text[n]))
        ++n;
    text.erase(0, n);
}

void HtmlParser::parse(const char* data, size_t length)
{
    Scan scan{data + length};
    // This flag is a member and outlives a call, so a script left open by the last input must not
    // swallow this one. The other flags start fresh in Scan.
    m_inScript = false;
    const char* segment = data;
    for (;;) {
        const char* tag = findTagStart(segment, scan.end, m_inScript);
        if (!m_inScript && !scan.inStyle)
            appendSegment(segment, tag);
        // Must come before the look at tag[1], which would lie past the input.
        if (tag == scan.end)
            return;
        const char* next;
        if (tag[1] == '!')
            next = skipMarkup(tag, scan);
        else if (tag[1] == '/')
            next = closeTag(tag, scan);
        else
            next = openTag(tag, scan);
        if (!next)
            return;
        segment = next;
    }
}

void HtmlParser::appendSegment(const char* begin, const char* end)
{
    while (begin < end && isTrimmed(*begin))
        ++begin;
    const std::string_view segment(begin, static_cast<size_t>(end > begin ? end - begin : 0));
    size_t from = 0;
    // Copies the runs between angle brackets and writes each bracket as a reference: "a > b" gives
    // "a &gt; b".
    for (size_t at; (at = segment.find_first_of("<>", from)) != std::string_view::npos; from = at + 1) {
        m_text.append(segment, from, at - from);
        m_text += segment[at] == '<' ? "&lt;" : "&gt;";
    }
    m_text.append(segment, from, std::string_view::npos);
}

// Comments and declarations; null when the input ends inside one. A comment
// ends at its first "-->", else at its first ">"; once no "-->" is left, the
// comments after it do not search the rest of the input again.
const char* HtmlParser::skipMarkup(const char* tag, Scan& scan) const
{
    const char* p = tag + 2;
    // With fewer than two bytes after "<!" a comment cannot be told from a declaration.
    if (scan.end - p < 2)
        return nullptr;
    if (p[0] == '-' && p[1] == '-') {
        // Without any ">" there can be no "-->" either, so the comment runs to the end of the
        // input.
        const char* first = find(tag + 4, scan.end, '>');
        if (!first)
            return nullptr;
        if (!scan.noCommentClose) {
            // The search starts at the opening dashes, so these can also close the comment:
            // "<!-->" ends at its own ">".
            const std::string_view rest(p, static_cast<size_t>(scan.end - p));
            const size_t close = rest.find("-->");
            if (close != std::string_view::npos)
                return p + close + 3;
            scan.noCommentClose = true;
        }
        return first + 1;
    }
    const char* gt = find(p, scan.end, '>');
    return gt ? gt + 1 : nullptr;
}

const char* HtmlParser::closeTag(const char* tag, Scan& scan)
{
    const char* p = skipSpace(tag + 2, scan.end);
    std::string name = readName(p, scan.end);
    if (m_inScript && startsWithNoCase(name, "script"))
        m_inScript = false;
    else if (scan.inStyle && startsWithNoCase(name, "style"))
        scan.inStyle = false;
    // Whichever block closes first ends the paragraph, even if another one opened it. The later
    // closing tags of nested blocks find the flag cleared and write nothing.
    if (scan.paragraphOpen && isBlockTag(name)) {
        m_text += "</p>";
        scan.paragraphOpen = false;
    }
    const char* gt = find(p, scan.end, '>');
    return gt ? gt + 1 : nullptr;
}

const char* HtmlParser::openTag(const char* tag, Scan& scan)
{
    const char* p = tag + 1;
    std::string name = readName(p, scan.end);
    // Stays null for other tags, which keeps their attributes away from the hooks.
    const char* imgStart = nullptr;
    if (startsWithNoCase(name, "img")) {
        imgStart = tag;
    } else if (isBlockTag(name) && paragraphMode()) {
        // A block opened in a paragraph that is still empty shares it.
        if (!scan.paragraphOpen || m_text.size() != scan.paragraphEnd) {
            m_text += RichTags::kParagraph;
            scan.paragraphEnd = m_text.size();
        }
        scan.paragraphOpen = true;
    }
    p = readAttributes(p, scan.end, imgStart);
    if (startsWithNoCase(name, "script"))
        m_inScript = true;
    else if (startsWithNoCase(name, "style"))
        scan.inStyle = true;
    // For a tag cut off by the end of the input the attributes were already reported; returning
    // the end lets the loop finish in its next turn.
    return p < scan.end ? p + 1 : scan.end;
}

// Reads attributes up to ">" or the end; returns where it stopped.
const char* HtmlParser::readAttributes(const char* p, const char* end, const char* imgStart)
{
    while (p < end && *p != '>') {
        const char* nameStart = p;
        // The name may come out empty, at white space or a lone "="; the steps below still move
        // past that character, so the loop goes on.
        while (p < end && !isSpace(*p) && *p != '=' && *p != '>')
            ++p;
        std::string name(nameStart, p);
        p = skipSpace(p, end);
        if (p >= end || *p != '=')
            continue;
        p = skipSpace(p + 1, end);
        std::string value;
        // A closed quote may contain ">" or spaces. When no matching quote follows in the whole
        // input, the opening one is skipped and the value is read as if unquoted.
        const char* close = p < end && (*p == '"' || *p == '\'') ? find(p + 1, end, *p) : nullptr;
        if (close) {
            value.assign(p + 1, close);
            p = close; // read next as a name without value
        } else {
            if (p < end && (*p == '"' || *p == '\''))
                ++p;
            value = readBareValue(p, end);
        }
        // The attributes of other tags are still walked, so that the ">" in title="a>b" does not
        // end the tag early.
        if (!imgStart)
            continue;
        if (name == "src")
            onImgSrc(imgStart, value);
        else if (name == "id")
            onImgId(imgStart, value);
    }
    return p;
}
