#include "common/util/XmlDepth.h"

#include <cstring>
#include <string_view>

namespace {

// Past the first occurrence of the marker at or after p; end when none.
const char* pastMarker(const char* p, const char* end, std::string_view marker)
{
    const std::string_view rest(p, static_cast<size_t>(end - p));
    const size_t at = rest.find(marker);
    return at == std::string_view::npos ? end : p + at + marker.size();
}

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    return static_cast<size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The closing quote of the quoted text that starts at p; end when none.
const char* closingQuote(const char* p, const char* end)
{
    const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
    return close ? static_cast<const char*>(close) : end;
}

// Past the ">" of a declaration, over quoted texts and a bracketed internal subset.
const char* pastDeclaration(const char* p, const char* end)
{
    int brackets = 0;
    for (; p < end; ++p) {
        if (*p == '"' || *p == '\'') {
            p = closingQuote(p, end);
            if (p == end)
                return end;
        } else if (*p == '[') {
            ++brackets;
        } else if (*p == ']' && brackets > 0) {
            --brackets;
        } else if (*p == '>' && brackets == 0) {
            return p + 1;
        }
    }
    return end;
}

// Past the ">" of a tag, over quoted attribute values; selfClosing tells "/>".
const char* pastTag(const char* p, const char* end, bool& selfClosing)
{
    for (; p < end; ++p) {
        if (*p == '"' || *p == '\'') {
            p = closingQuote(p, end);
            if (p == end)
                return end;
        } else if (*p == '>') {
            selfClosing = p[-1] == '/';
            return p + 1;
        }
    }
    return end;
}

} // namespace

bool xmlNestsWithin(const char* text, size_t length, int maxDepth)
{
    const char* p = text;
    const char* const end = text + length;
    int depth = 0;
    while (p < end) {
        const void* open = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (!open)
            return true;
        p = static_cast<const char*>(open) + 1;
        if (startsWith(p, end, "?")) {
            p = pastMarker(p, end, "?>");
        } else if (startsWith(p, end, "!--")) {
            p = pastMarker(p + 3, end, "-->");
        } else if (startsWith(p, end, "![CDATA[")) {
            p = pastMarker(p, end, "]]>");
        } else if (startsWith(p, end, "!")) {
            p = pastDeclaration(p, end);
        } else if (startsWith(p, end, "/")) {
            depth -= depth > 0 ? 1 : 0;
            p = pastDeclaration(p, end);
        } else {
            bool selfClosing = false;
            p = pastTag(p, end, selfClosing);
            if (!selfClosing && ++depth > maxDepth)
                return false;
        }
    }
    return true;
}
