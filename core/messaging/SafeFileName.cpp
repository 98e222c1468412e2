#include "core/messaging/SafeFileName.h"

#include "common/util/CSMd5.h"

namespace {

bool IsPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string SafeFileName::Stem(const std::string& name)
{
    bool plain = !name.empty() && name.size() <= 128;
    for (char c : name)
        plain = plain && (IsPlain(c) || c == '-' || c == '_');
    return plain ? name : OHelper::Md5Lower(name);
}

std::string SafeFileName::Extension(const std::string& ext)
{
    if (ext.size() < 2 || ext.size() > 11 || ext[0] != '.')
        return std::string();
    for (size_t i = 1; i < ext.size(); ++i) {
        if (!IsPlain(ext[i]))
            return std::string();
    }
    return ext;
}
