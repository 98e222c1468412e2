/*
 * Turns path text into a list of components plus an absolute flag, and joins that list back into
 * text in either separator style. Text given to a constructor or an assignment goes through parse,
 * wide and GBK text being converted to UTF-8 first, and text results come out of join. The
 * operations in between edit or copy the component list without touching the disk, so a path need
 * not exist.
 */
#include "common/util/FsPath.h"

#include "common/util/OHelperString.h"
#include "common/util/Utf_p.h"

#include <iconv.h>

namespace OHelper {
namespace fs {
namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Returns the text unchanged when iconv offers no such conversion, so the caller still gets a
// path.
std::string gbkToUtf8(const std::string& text)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    // Three output bytes for each input byte leave room for the longest result, so the loop has no
    // case for a full buffer.
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = &out[0];
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // On failure iconv leaves in and inLeft at the sequence it could not convert and keeps the
        // output before it, so the loop resumes one byte further on.
        if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            break;
        // Skip a byte that does not convert.
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

// Compared by content with components, so it must stay a text that splitting at separators cannot
// yield.
const char* const path::root_component = "\\\\";

path::path() = default;

path::path(const char* text, int type)
{
    parse(text ? text : "", type);
}

path::path(const std::string& text, int type)
{
    parse(text, type);
}

path::path(const wchar_t* text, int type)
{
    parse(detail::WideToUtf8(text ? text : L""), type);
}

path::path(const std::wstring& text, int type)
{
    parse(detail::WideToUtf8(text), type);
}

path::path(locale_text_t, const char* text, int type)
{
    parse(gbkToUtf8(text ? text : ""), type);
}

path::path(locale_text_t, const std::string& text, int type)
{
    parse(gbkToUtf8(text), type);
}

// Keeps the separator style the path already had; a null pointer empties the path.
path& path::operator=(const char* text)
{
    parse(text ? text : "", m_type);
    return *this;
}

path& path::operator=(const std::string& text)
{
    parse(text, m_type);
    return *this;
}

path path::reparsed(int type) const
{
    return path(string(), type);
}

// Replaces type, components and flag together. Both slash kinds split the text whatever the type;
// the type only decides what counts as absolute.
void path::parse(const std::string& text, int type)
{
    m_type = type;
    m_components = Split(text, "/\\");
    if (type == posix_type) {
        m_absolute = !text.empty() && text[0] == '/';
        return;
    }
    // A drive or two leading separators make a Windows path absolute. Splitting loses those
    // separators, so the root component is put in front: \\srv\share becomes three components, the
    // root, srv and share.
    m_absolute = text.size() > 1 && text[1] == ':';
    if (!m_absolute && text.size() > 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        m_absolute = true;
        m_components.insert(m_components.begin(), root_component);
    }
}

// The leading slash of a POSIX path lives only in m_absolute, so it is added here: /a/b is stored
// as a and b plus the flag.
std::string path::join(int type) const
{
    // An absolute POSIX path without components is the file-system root.
    if (m_components.empty())
        return type == posix_type && m_absolute ? "/" : "";
    const char separator = type == windows_type ? '\\' : '/';
    const bool rootFirst = m_components.front() == root_component;
    std::string text;
    if (type == posix_type && m_absolute && !rootFirst)
        text += '/';
    for (size_t i = 0; i < m_components.size(); ++i) {
        // The root component already ends in backslashes, so no separator follows it; otherwise
        // \\srv would gain a third one.
        if (i > 0 && !(i == 1 && rootFirst))
            text += separator;
        text += m_components[i];
    }
    return text;
}

std::string path::string() const
{
    return join(m_type);
}

std::string path::posix_string() const
{
    return join(posix_type);
}

std::wstring path::wstring() const
{
    return detail::Utf8ToWide(string());
}

std::wstring path::native_wstring() const
{
    return detail::Utf8ToWide(join(native_type));
}

// Builds the result without parsing, so the component is taken as it is. The result has this
// path's type but is never absolute.
path path::single(const std::string& component) const
{
    path p;
    p.m_type = m_type;
    if (!component.empty())
        p.m_components.push_back(component);
    return p;
}

bool path::lastIsRoot() const
{
    return !m_components.empty() && m_components.back() == root_component;
}

// Drops the last component and keeps the flag, so /a gives / and a gives an empty path. An empty
// relative path gives "..", while the parent of / is an empty relative path.
path path::parent_path() const
{
    if (m_components.empty())
        return m_absolute ? single("") : single("..");
    path p(*this);
    p.m_components.pop_back();
    return p;
}

// The network root and a last component with a colon, such as the drive C:, yield an empty path.
path path::filename() const
{
    if (m_components.empty() || lastIsRoot() || m_components.back().find(':') != std::string::npos)
        return single("");
    return single(m_components.back());
}

// Cuts at the last dot, which stays with the extension: a.tar.gz gives .gz here and a.tar from
// stem. A name such as .profile is all extension and has an empty stem.
path path::extension() const
{
    const std::string name = filename().string();
    const auto dot = name.rfind('.');
    return single(dot == std::string::npos ? "" : name.substr(dot));
}

path path::stem() const
{
    const std::string name = filename().string();
    const auto dot = name.rfind('.');
    return single(dot == std::string::npos ? name : name.substr(0, dot));
}

path path::first_component() const
{
    return single(m_components.empty() ? "" : m_components.front());
}

path path::last_component() const
{
    return single(m_components.empty() ? "" : m_components.back());
}

path& path::replace_extension(const std::string& extension)
{
    if (m_components.empty() || lastIsRoot())
        return *this;
    std::string& name = m_components.back();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (!extension.empty()) {
        if (extension[0] != '.')
            name += '.';
        name += extension;
    }
    return *this;
}

path& path::remove_filename()
{
    if (!m_components.empty())
        m_components.pop_back();
    return *this;
}

// An absolute right side is ignored, not substituted, once this path has components. This path's
// type is kept.
path& path::operator/=(const path& other)
{
    if (!m_components.empty() && other.m_absolute)
        return *this;
    if (m_components.empty())
        m_absolute = m_absolute || other.m_absolute; // "" / "/x" keeps the POSIX root
    m_components.insert(m_components.end(), other.m_components.begin(), other.m_components.end());
    return *this;
}

path& path::operator/=(const std::string& other)
{
    return *this /= path(other, m_type);
}

path& path::operator/=(const char* other)
{
    return *this /= path(other, m_type);
}

} // namespace fs
} // namespace OHelper
