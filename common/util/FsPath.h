#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace OHelper {
namespace fs {

// A parsed path: its type (separator style), its components and an absolute
// flag. Parsing splits at slashes and backslashes, drops empty and "." parts
// and keeps "..". Path operations never fail.
class path {
public:
    enum type_t { windows_type = 0, posix_type = 1, native_type = posix_type };
    // Tag of the constructors that take GBK (code page 936) text.
    struct locale_text_t {};
    static constexpr locale_text_t locale_text{};
    // The component that stands for the two leading backslashes of a network path.
    static const char* const root_component;

    path();
    path(const char* text, int type = native_type);
    path(const std::string& text, int type = native_type);
    path(const wchar_t* text, int type = native_type);
    path(const std::wstring& text, int type = native_type);
    path(locale_text_t, const char* text, int type = native_type);
    path(locale_text_t, const std::string& text, int type = native_type);

    // Reparse with this path's type.
    path& operator=(const char* text);
    path& operator=(const std::string& text);
    // The joined text parsed again as the given type.
    path reparsed(int type) const;

    int type() const { return m_type; }
    bool is_absolute() const { return m_absolute; }
    bool empty() const { return m_components.empty(); }
    size_t component_count() const { return m_components.size(); }
    const std::vector<std::string>& components() const { return m_components; }

    // Joined with the path's own separator / with slashes.
    std::string string() const;
    std::string posix_string() const;
    std::wstring wstring() const;
    std::wstring native_wstring() const;

    path parent_path() const;
    path filename() const;
    path extension() const;
    path stem() const;
    path first_component() const;
    path last_component() const;
    path& replace_extension(const std::string& extension = std::string());
    path& remove_filename();

    // Appends other's components when this path is empty or other is relative.
    path& operator/=(const path& other);
    path& operator/=(const std::string& other);
    path& operator/=(const char* other);

    // Components only, byte-wise; type and absolute flag take no part.
    friend bool operator==(const path& a, const path& b) { return a.m_components == b.m_components; }
    friend bool operator!=(const path& a, const path& b) { return !(a == b); }
    friend bool operator<(const path& a, const path& b) { return a.m_components < b.m_components; }
    friend bool operator>(const path& a, const path& b) { return b < a; }
    friend bool operator<=(const path& a, const path& b) { return !(b < a); }
    friend bool operator>=(const path& a, const path& b) { return !(a < b); }

private:
    void parse(const std::string& text, int type);
    std::string join(int type) const;
    path single(const std::string& component) const;
    bool lastIsRoot() const;

    int m_type = native_type;
    std::vector<std::string> m_components;
    bool m_absolute = false;
};

} // namespace fs
} // namespace OHelper
