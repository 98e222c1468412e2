/*
 * Turns UTF-8 text into pinyin by cutting it into pieces and looking up the 3-byte characters in a
 * generated table. forEachPiece does the cutting and passes pointers into the caller's string, so
 * bytes are copied only when a result is built. readingOfPiece rebuilds the code point and
 * firstReading finds its table entry. pinyinPiece then drops the tone digit, while PinyinOfChar
 * and PinyinTableEntry keep it.
 */
#include "common/util/OHelperPinyin.h"

#include "common/util/PinyinTable_p.h"

namespace OHelper {
namespace {

// Expects a lead of 0x80 to 0xFD, since forEachPiece handles ASCII, 0xFE and 0xFF itself. A stray
// continuation byte such as 0x85 passes the first test and counts as 2 bytes.
size_t pieceLength(unsigned char lead)
{
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// Calls f(piece start, piece length) for every piece of SplitUtf8Chars.
template <class F> void forEachPiece(const std::string& text, F&& f)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length;
        if (lead < 0x80) {
            length = 1;
            while (i + length < text.size() && static_cast<unsigned char>(text[i + length]) < 0x80)
                ++length;
        } else if (lead >= 0xFE) {
            ++i;
            continue;
        } else {
            length = pieceLength(lead);
        }
        // Without this, a character cut off at the end of the text would make f read past the
        // string.
        if (length > text.size() - i)
            length = text.size() - i;
        f(text.data() + i, length);
        i += length;
    }
}

// The first reading of the table entry, tone digit included; length 0 when
// there is none.
const char* firstReading(uint32_t codePoint, size_t& length)
{
    length = 0;
    if (codePoint < detail::kPinyinFirst || codePoint > detail::kPinyinLast)
        return nullptr;
    // The range test above keeps this index inside the offsets table; U+4E02 uses offset number 2.
    const char* entry = detail::kPinyinText + detail::kPinyinOffsets[codePoint - detail::kPinyinFirst];
    while (entry[length] != '\0' && entry[length] != ',')
        ++length;
    return entry;
}

// The reading of a 3-byte table character; nullptr for any other piece.
const char* readingOfPiece(const char* piece, size_t size, size_t& length)
{
    length = 0;
    if (size != 3)
        return nullptr;
    const auto b0 = static_cast<unsigned char>(piece[0]);
    const auto b1 = static_cast<unsigned char>(piece[1]);
    const auto b2 = static_cast<unsigned char>(piece[2]);
    // Three ASCII letters also form a 3-byte piece; this turns them away before their bits are
    // taken for a code point.
    if (b0 < 0xE0 || b0 > 0xF7)
        return nullptr;
    // E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
    const uint32_t codePoint = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    const char* reading = firstReading(codePoint, length);
    return length == 0 ? nullptr : reading;
}

// What GetPinyin appends for one piece: the reading without its tone digit,
// or the piece itself.
void pinyinPiece(const char* piece, size_t size, const char*& out, size_t& length)
{
    size_t readingLength = 0;
    if (const char* reading = readingOfPiece(piece, size, readingLength)) {
        out = reading;
        // The tone digit is the last byte, so "zhong4" with length 6 gives "zhong". A non-null
        // reading has at least one byte, so the subtraction cannot wrap.
        length = readingLength - 1;
        return;
    }
    out = piece;
    length = size;
}

} // namespace

std::vector<std::string> SplitUtf8Chars(const std::string& text)
{
    std::vector<std::string> pieces;
    forEachPiece(text, [&](const char* piece, size_t size) { pieces.emplace_back(piece, size); });
    return pieces;
}

std::string PinyinTableEntry(uint32_t codePoint)
{
    size_t length = 0;
    const char* reading = firstReading(codePoint, length);
    return reading ? std::string(reading, length) : std::string();
}

std::string PinyinOfChar(const std::string& piece, bool& converted)
{
    size_t length = 0;
    const char* reading = readingOfPiece(piece.data(), piece.size(), length);
    converted = reading != nullptr;
    return reading ? std::string(reading, length) : piece;
}

// out must be a different string from text, because the pieces point into text while out grows.
void GetPinyin(const std::string& text, std::string& out)
{
    forEachPiece(text, [&](const char* piece, size_t size) {
        const char* pinyin = nullptr;
        size_t length = 0;
        pinyinPiece(piece, size, pinyin, length);
        out.append(pinyin, length);
    });
}

void GetPinyinInitials(const std::string& text, std::string& out)
{
    out.clear();
    forEachPiece(text, [&](const char* piece, size_t size) {
        const char* pinyin = nullptr;
        size_t length = 0;
        pinyinPiece(piece, size, pinyin, length);
        // An ASCII run is one piece, so "QQ" followed by a character read "zhong4" gives "Qz".
        if (length != 0)
            out += pinyin[0];
    });
}

void GetPinyinAndInitials(const std::string& text, std::string& pinyin, std::string& initials)
{
    initials.clear();
    forEachPiece(text, [&](const char* piece, size_t size) {
        const char* reading = nullptr;
        size_t length = 0;
        pinyinPiece(piece, size, reading, length);
        pinyin.append(reading, length);
        if (length != 0)
            initials += reading[0];
    });
}

} // namespace OHelper
