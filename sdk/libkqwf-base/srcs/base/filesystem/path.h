#pragma once

#include <string>
#include <vector>

namespace kqwf {
namespace filesystem {

// A parsed path: UTF-8 components, a format and an absolute flag. The native
// form is POSIX: "/" separates components and an absolute path starts with it.
class path {
public:
    enum format_type : int { native_format = 0, generic_format = 1 };

    path() = default;
    path(const std::string& text);        // NOLINT: implicit like a string
    path(const char* text);               // NOLINT
    path(const std::u16string& text);     // NOLINT
    path(const char16_t* text);           // NOLINT
    path(const path& other) = default;
    path& operator=(const path& other);

    path& operator/=(const path& other);
    path& operator/=(const std::string& text);
    path& operator/=(const char* text);

    void clear() { m_components.clear(); }
    bool empty() const { return m_components.empty(); }
    bool is_absolute() const { return m_absolute; }
    int format() const { return m_format; }
    const std::vector<std::string>& components() const { return m_components; }

    std::string string() const;
    std::u16string wstring() const;

    path parent_path() const;
    bool has_parent_path() const;
    path filename() const;
    path stem() const;
    path extension() const;
    bool has_extension() const;

private:
    void parse(const std::string& text);

    int m_format = native_format;
    std::vector<std::string> m_components;
    bool m_absolute = false;
};

path operator/(const path& left, const path& right);

}  // namespace filesystem
}  // namespace kqwf
