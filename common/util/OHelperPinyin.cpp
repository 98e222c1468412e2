#include "common/util/OHelperPinyin.h"

#include "common/util/PinyinTable_p.h"

namespace OHelper {
namespace {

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

// What GetPinyin appends for one piece.
std::string pinyinPiece(const std::string& piece)
{
    bool converted = false;
    std::string reading = PinyinOfChar(piece, converted);
    if (converted)
        reading.pop_back();
    return reading;
}

} // namespace

std::vector<std::string> SplitUtf8Chars(const std::string& text)
{
    std::vector<std::string> pieces;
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
        if (length > text.size() - i)
            length = text.size() - i;
        pieces.push_back(text.substr(i, length));
        i += length;
    }
    return pieces;
}

std::string PinyinTableEntry(uint32_t codePoint)
{
    if (codePoint < detail::kPinyinFirst || codePoint > detail::kPinyinLast)
        return {};
    const std::string entry(detail::kPinyinText + detail::kPinyinOffsets[codePoint - detail::kPinyinFirst]);
    return entry.substr(0, entry.find(','));
}

std::string PinyinOfChar(const std::string& piece, bool& converted)
{
    converted = false;
    if (piece.size() != 3)
        return piece;
    const auto b0 = static_cast<unsigned char>(piece[0]);
    const auto b1 = static_cast<unsigned char>(piece[1]);
    const auto b2 = static_cast<unsigned char>(piece[2]);
    if (b0 < 0xE0 || b0 > 0xF7)
        return piece;
    const uint32_t codePoint = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    std::string reading = PinyinTableEntry(codePoint);
    if (reading.empty())
        return piece;
    converted = true;
    return reading;
}

void GetPinyin(const std::string& text, std::string& out)
{
    for (const std::string& piece : SplitUtf8Chars(text))
        out += pinyinPiece(piece);
}

void GetPinyinInitials(const std::string& text, std::string& out)
{
    out.clear();
    for (const std::string& piece : SplitUtf8Chars(text)) {
        const std::string pinyin = pinyinPiece(piece);
        if (!pinyin.empty())
            out += pinyin[0];
    }
}

} // namespace OHelper
