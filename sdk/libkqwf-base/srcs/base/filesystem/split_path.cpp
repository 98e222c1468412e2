/*
 * Cuts a path text into fixed-size, zero-terminated fields. The cut points are found in UTF-16,
 * then each piece is turned back into UTF-8 and shortened to its field by copyField.
 */
#include "base/filesystem/split_path.h"

#include "base/utf/utf_convert.h"

#include <cstring>

namespace kqwf {
namespace {

bool isSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Copies text into a field of size bytes, cutting at a character boundary.
void copyField(const std::string& text, char* field, size_t size)
{
    size_t n = text.size();
    if (n >= size) {
        n = size - 1;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte.
        // With three-byte characters and size 500, n goes from 499 to 498.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

SplitPath::SplitPath(const std::string& text)
{
    const std::u16string wide = utf8_to_utf16(text);
    size_t start = 0;
    if (wide.size() >= 2 && wide[1] == u':')
        start = 2;
    size_t nameStart = start;
    for (size_t i = start; i < wide.size(); ++i) {
        if (isSeparator(wide[i]))
            nameStart = i + 1;
    }
    size_t dot = wide.rfind(u'.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so the extension is empty.
    if (dot == std::u16string::npos || dot < nameStart)
        dot = wide.size();

    const std::string nameText = utf16_to_utf8(wide.substr(nameStart, dot - nameStart));
    const std::string extText = utf16_to_utf8(wide.substr(dot));
    copyField(utf16_to_utf8(wide.substr(0, start)), drive, sizeof(drive));
    copyField(utf16_to_utf8(wide.substr(start, nameStart - start)), dir, sizeof(dir));
    copyField(nameText, name, sizeof(name));
    copyField(extText, ext, sizeof(ext));
    // Joined from the fields as already cut, at most 499 + 49 bytes, which fits.
    if (name[0] != '\0')
        copyField(std::string(name) + ext, name_ext, sizeof(name_ext));
}

}  // namespace kqwf
