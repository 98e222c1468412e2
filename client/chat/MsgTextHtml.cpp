#include "client/chat/MsgTextHtml.h"

#include "richcore/rich/RichCore.h"

namespace {

// The replacement of a byte that HTML would read otherwise; null for none.
const char* entityOf(char byte)
{
    switch (byte) {
    case '\n':
        return "<br>";
    case ' ':
        return "&nbsp;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

// Scans the text byte by byte. A "[" marks a possible emoticon code (a later
// "[" moves the mark, an escaped byte drops it); at "]" a known name replaces
// the code with its image fragment while pictures are left; later codes stay
// as typed.
QString convert(const std::string& text, bool escape, int& pictures)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::string::size_type markIn = std::string::npos;
    std::string::size_type markOut = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (const char* entity = entityOf(byte)) {
            markIn = std::string::npos;
            if (escape) {
                out += entity;
                continue;
            }
        }
        if (byte == '[') {
            markIn = i;
            markOut = out.size();
        } else if (byte == ']' && markIn != std::string::npos && pictures > 0) {
            const std::string fragment = RichCore::EChPathFromName(text.substr(markIn + 1, i - markIn - 1));
            markIn = std::string::npos;
            if (!fragment.empty()) {
                --pictures;
                out.replace(markOut, std::string::npos, fragment);
                continue;
            }
        }
        out += byte;
    }
    return QString::fromStdString(out);
}

} // namespace

QString plainTextToHtml(const std::string& text)
{
    int pictures = kOutsidePictureCap;
    return convert(text, true, pictures);
}

QString plainTextToHtml(const std::string& text, int& pictures)
{
    return convert(text, true, pictures);
}

QString emoticonCodesToHtml(const std::string& text)
{
    int pictures = kOutsidePictureCap;
    return convert(text, false, pictures);
}
