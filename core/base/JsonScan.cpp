/*
 * Checks JSON text with a pair of pointers: each reading step returns the position past what it
 * accepted, or null, and a null travels up until Document answers false. Value chooses by the
 * first character, and Container calls back into Value one level deeper for its elements. Before
 * each element Container asks Enter, which a derived walk overrides to name the element's place or
 * to read it itself.
 */
#include "core/base/JsonScan.h"

#include "base/json/json_limits.h"

#include <cstring>
#include <sstream>

namespace JsonScan {

// Ties the header's constant to the SDK's limit: if that changes, the build stops here instead of
// the two readers disagreeing.
static_assert(kMaxDepth == static_cast<int>(kqwf::JsonLimits{}.depth), "the nesting the reader takes");

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past the reader's white space (no comments).
const char* skipBlanks(const char* p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

// Reads one comment. A line comment may end with the text, but a block comment must be closed;
// anything else starting with a slash gives null.
const char* skipComment(const char* p, const char* end)
{
    if (end - p < 2 || p[0] != '/')
        return nullptr;
    if (p[1] == '/') {
        p += 2;
        while (p != end) {
            const char c = *p++;
            if (c == '\n')
                break;
            if (c == '\r') {
                if (p != end && *p == '\n')
                    ++p;
                break;
            }
        }
        return p;
    }
    if (p[1] != '*')
        return nullptr;
    for (p += 2; end - p >= 2; ++p) {
        if (p[0] == '*' && p[1] == '/')
            return p + 2;
    }
    return nullptr;
}

// Compares a prefix and ignores what follows: "truex" stops at x, which Container then refuses as
// neither comma nor close.
const char* literal(const char* p, const char* end, const char* word)
{
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(end - p) < length || std::memcmp(p, word, length) != 0)
        return nullptr;
    return p + length;
}

// The reader's number: its token, then its value read as an integer or, for
// any other form, by a stream as a double.
const char* number(const char* p, const char* end)
{
    // Value has already checked the first character, a sign or a digit.
    const char* q = p + 1;
    if ((*p == '-' || *p == '+') && q != end && *q == 'I')
        return nullptr;
    while (q != end && isDigit(*q))
        ++q;
    if (q != end && *q == '.') {
        ++q;
        while (q != end && isDigit(*q))
            ++q;
    }
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q != end && (*q == '+' || *q == '-'))
            ++q;
        while (q != end && isDigit(*q))
            ++q;
    }
    // Just the minus is stepped over. "-12" therefore counts as an integer, while the plus in "+5"
    // fails the digit test and sends the token to the stream.
    const char* digits = *p == '-' ? p + 1 : p;
    bool integral = true;
    for (const char* c = digits; c != q && integral; ++c)
        integral = isDigit(*c);
    if (integral)
        return q;
    // The stream refuses what the loose token scan let through, such as "1e" without exponent
    // digits or "1e999", which is too large for a double.
    std::istringstream stream(std::string(p, q));
    double value = 0;
    return stream >> value ? q : nullptr;
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unicodeEscape(const char*& p, const char* end, unsigned& unit)
{
    if (end - p < 4)
        return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(*p++);
        if (digit < 0)
            return false;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// Splits the code into six-bit groups behind a lead byte. For 0xE9 the top part is 3 and the low
// six bits are 0x29, giving C3 A9.
void appendUtf8(std::string& out, unsigned code)
{
    if (code <= 0x7F) {
        out += static_cast<char>(code);
    } else if (code <= 0x7FF) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The escapes of a string's content [p, end); false on one the reader refuses.
bool decode(const char* p, const char* end, std::string* out)
{
    while (p != end) {
        const char c = *p++;
        if (c != '\\') {
            if (out)
                *out += c;
            continue;
        }
        if (p == end)
            return false;
        const char escape = *p++;
        const char* plain = std::strchr("\"/\\bfnrt", escape);
        // strchr also finds the terminating zero, so a zero byte after the backslash has to be
        // excluded.
        if (escape != 0 && plain) {
            if (out)
                *out += "\"/\\\b\f\n\r\t"[plain - "\"/\\bfnrt"];
            continue;
        }
        if (escape != 'u')
            return false;
        unsigned code = 0;
        if (!unicodeEscape(p, end, code))
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end - p < 6 || *p++ != '\\' || *p++ != 'u')
                return false;
            unsigned low = 0;
            if (!unicodeEscape(p, end, low))
                return false;
            // Each half gives ten bits. For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code & 0x3FF) << 10) + (low & 0x3FF);
        }
        if (out)
            appendUtf8(*out, code);
    }
    return true;
}

} // namespace

const char* SkipSpace(const char* p, const char* end)
{
    // Blanks and comments may alternate, so it loops until neither is next.
    for (;;) {
        p = skipBlanks(p, end);
        if (p == end || *p != '/')
            return p;
        p = skipComment(p, end);
        if (!p)
            return nullptr;
    }
}

const char* ReadString(const char* p, const char* end, std::string* out)
{
    if (p == end || *p != '"')
        return nullptr;
    const char* q = p + 1;
    // Finds the closing quote before decoding. The character after a backslash is jumped over, so
    // an escaped quote does not end the string.
    for (;;) {
        if (q == end)
            return nullptr;
        const char c = *q++;
        if (c == '"')
            break;
        if (c == '\\' && q != end)
            ++q;
    }
    // Cleared before decoding, so after a failure *out may hold part of the string.
    if (out)
        out->clear();
    return decode(p + 1, q - 1, out) ? q : nullptr;
}

const char* SkipValue(const char* p, const char* end, int depth)
{
    // The base walk's Enter takes nothing, so the value is just checked.
    Walk walk;
    return walk.Value(p, end, Walk::kAnywhere, depth);
}

bool Walk::Document(const char* begin, const char* end, int place)
{
    if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    const char* p = SkipSpace(begin, end);
    return p && Value(p, end, place, 1) != nullptr;
}

int Walk::Enter(int, const std::string*, const char*, const char*, int, const char**)
{
    return kAnywhere;
}

const char* Walk::Value(const char* p, const char* end, int place, int depth)
{
    if (p == end)
        return nullptr;
    switch (*p) {
    case '{':
    case '[':
        // The limit counts containers alone: the 64th nested one passes, the 65th is refused, and
        // a number inside the 64th is still read. It also bounds the recursion.
        return depth > kMaxDepth ? nullptr : Container(p, end, place, depth);
    case '"':
        return ReadString(p, end, nullptr);
    case 't':
        return literal(p, end, "true");
    case 'f':
        return literal(p, end, "false");
    case 'n':
        return literal(p, end, "null");
    case '-':
    case '+':
        return number(p, end);
    default:
        return isDigit(*p) ? number(p, end) : nullptr;
    }
}

const char* Walk::Container(const char* p, const char* end, int place, int depth)
{
    const bool object = *p == '{';
    const char close = object ? '}' : ']';
    // One buffer serves all names of this object, so Enter must copy a name it wants to keep.
    std::string key;
    ++p;
    for (;;) {
        // Before an element only blanks may stand where the array closes
        // (a comment there is taken for a missing value).
        p = object ? SkipSpace(p, end) : skipBlanks(p, end);
        if (!p || p == end)
            return nullptr;
        // Reached at the start and again after each comma, which is how both "[]" and "[1,]" are
        // accepted.
        if (*p == close)
            return p + 1;
        if (object) {
            // Only blanks between a name and its colon.
            p = ReadString(p, end, &key);
            p = p ? skipBlanks(p, end) : nullptr;
            if (!p || p == end || *p != ':')
                return nullptr;
            ++p;
        }
        p = SkipSpace(p, end);
        if (!p || p == end)
            return nullptr;
        // Stays null unless Enter sets it, so answering kTaken without a position rejects the
        // document.
        const char* after = nullptr;
        const int inner = Enter(place, object ? &key : nullptr, p, end, depth + 1, &after);
        p = inner == kTaken ? after : Value(p, end, inner, depth + 1);
        p = p ? SkipSpace(p, end) : nullptr;
        if (!p || p == end)
            return nullptr;
        if (*p == close)
            return p + 1;
        if (*p != ',')
            return nullptr;
        ++p;
    }
}

} // namespace JsonScan
