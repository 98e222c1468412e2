/*
 * Makes local file name parts by allow-list: input made of known characters or naming a known
 * image kind passes unchanged, and the rest is replaced by a hash or a default.
 */
#include "core/messaging/SafeFileName.h"

#include "common/util/CSMd5.h"

#include <cctype>

namespace {

bool IsPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string SafeFileName::Stem(const std::string& name)
{
    // Empty names and names above 128 characters are hashed too, which bounds the result's length.
    bool plain = !name.empty() && name.size() <= 128;
    for (char c : name)
        plain = plain && (IsPlain(c) || c == '-' || c == '_');
    return plain ? name : OHelper::Md5Lower(name);
}

std::string SafeFileName::ImageExtension(const std::string& ext)
{
    static const char* const kImageKinds[] = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    std::string kind = ext.size() > 1 && ext[0] == '.' ? ext.substr(1) : std::string();
    for (char& c : kind)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // ".PNG" matches as "png" but keeps its case; "png" without the dot gives ".png".
    for (const char* known : kImageKinds) {
        if (kind == known)
            return ext;
    }
    return ".png";
}
