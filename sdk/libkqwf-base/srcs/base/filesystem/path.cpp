/*
 * Keeps a path as a list of components plus an absolute flag, and builds text from them on demand.
 * Each constructor that takes text, UTF-16 included, ends in parse, which appends to the list and
 * so needs it empty. Name queries work on the text of the last component and wrap the result in a
 * new path, so it is parsed once more.
 */
#include "base/filesystem/path.h"

#include "base/utf/utf_convert.h"

namespace kqwf {
namespace filesystem {

path::path(const std::string& text)
{
    parse(text);
}

path::path(const char* text)
{
    parse(text ? std::string(text) : std::string());
}

path::path(const std::u16string& text)
{
    parse(utf16_to_utf8(text));
}

path::path(const char16_t* text)
{
    parse(text ? utf16_to_utf8(text) : std::string());
}

path& path::operator=(const path& other)
{
    if (this != &other) {
        // Assignment goes through the other's text and resets the format, while the defaulted copy
        // constructor copies the members as they are.
        m_format = native_format;
        // parse overwrites the absolute flag but only appends components, so the old ones must go
        // first.
        m_components.clear();
        parse(other.string());
    }
    return *this;
}

void path::parse(const std::string& text)
{
    m_absolute = !text.empty() && text[0] == '/';
    size_t start = 0;
    // The bound is inclusive because start may equal the size after a trailing slash; the piece is
    // then empty and dropped. "a/./b//c/" leaves a, b and c, while ".." is kept as a component.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (!piece.empty() && piece != ".")
            m_components.push_back(piece);
        start = end + 1;
    }
}

path& path::operator/=(const path& other)
{
    if (!empty() && other.m_absolute)
        return *this;
    // An empty path takes the other's root as well, so that an absolute path
    // appended to it keeps its meaning.
    if (empty())
        m_absolute = other.m_absolute;
    m_components.insert(m_components.end(), other.m_components.begin(), other.m_components.end());
    return *this;
}

path& path::operator/=(const std::string& text)
{
    return *this /= path(text);
}

path& path::operator/=(const char* text)
{
    return *this /= path(text);
}

std::string path::string() const
{
    std::string text = m_absolute ? "/" : "";
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (i > 0)
            text += '/';
        text += m_components[i];
    }
    return text;
}

std::u16string path::wstring() const
{
    return utf8_to_utf16(string());
}

path path::parent_path() const
{
    path parent;
    parent.m_absolute = m_absolute;
    if (m_components.empty()) {
        // An empty relative path answers "..", whereas the root is its own parent.
        if (!m_absolute)
            parent.m_components.push_back("..");
        return parent;
    }
    parent.m_components.assign(m_components.begin(), m_components.end() - 1);
    return parent;
}

bool path::has_parent_path() const
{
    return !parent_path().empty();
}

path path::filename() const
{
    if (m_components.empty())
        return path();
    return path(m_components.back());
}

path path::stem() const
{
    const std::string name = filename().string();
    const size_t dot = name.rfind('.');
    // The last dot decides: "x.tar.gz" gives "x.tar", and ".profile" gives an empty stem.
    return dot == std::string::npos ? path(name) : path(name.substr(0, dot));
}

path path::extension() const
{
    const std::string name = filename().string();
    const size_t dot = name.rfind('.');
    // A name that ends in a dot yields ".", which parse drops, so its extension is empty.
    return dot == std::string::npos ? path() : path(name.substr(dot));
}

bool path::has_extension() const
{
    return !extension().empty();
}

path operator/(const path& left, const path& right)
{
    path result(left);
    result /= right;
    return result;
}

}  // namespace filesystem
}  // namespace kqwf
