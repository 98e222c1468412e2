#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pinyin of Chinese text by plain table lookup: one reading per character, the
// first one the table lists, no word context.
namespace OHelper {

// Pieces by lead byte: a run of ASCII stays one piece; other pieces take the
// length their lead byte announces (cut at the end of the text); 0xFE and
// 0xFF are skipped.
std::vector<std::string> SplitUtf8Chars(const std::string& text);

// The first reading with its tone digit ("zhong4"); "" outside U+4E00..U+9FA5
// or when the table has no reading.
std::string PinyinTableEntry(uint32_t codePoint);

// The first reading of a 3-byte piece in the table, with converted set; any
// other piece unchanged, with converted clear.
std::string PinyinOfChar(const std::string& piece, bool& converted);

// Appends the readings without tone digits; other pieces unchanged.
void GetPinyin(const std::string& text, std::string& out);
// Clears out, then appends the first byte of what GetPinyin appends per piece.
void GetPinyinInitials(const std::string& text, std::string& out);
// Both in one pass: appends to pinyin as GetPinyin does, and sets initials as
// GetPinyinInitials does.
void GetPinyinAndInitials(const std::string& text, std::string& pinyin, std::string& initials);

} // namespace OHelper
