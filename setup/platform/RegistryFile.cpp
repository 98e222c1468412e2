/*
 * Keeps registry-like keys and their string values in one text file. Each lookup or change loads
 * the whole file into sections, and a change then writes all of them back, so the object itself
 * holds nothing but the path. Sections keep their order in the file and are found without letter
 * case, while value names are sorted and compared exactly. Names and values pass through escape on
 * saving and unescape on loading, so these two must stay inverse; section names are written as
 * they are, which is why WriteString checks the key first.
 */
#include "setup/platform/RegistryFile.h"

#include "common/util/OHelperString.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/SetupFiles.h"
#include "setup/platform/UserFolders.h"

#include <sstream>

namespace setup {
namespace {

// Names and values keep "\", line breaks and (in names) "=" escaped.
std::string escape(const std::string& text, bool name)
{
    // As a name, a=b\c becomes a\=b\\c. In a value "=" can stay, because a line is split at its
    // first unescaped one.
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '=' && name)
            out += "\\=";
        else
            out += c;
    }
    return out;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A single backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any character other than n and r stands for itself, which covers both "\\" and "\=".
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The end of an escaped name: the first "=" without a backslash.
size_t nameEnd(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        // Skips the escaped character too: in a\=b=c the result is 4, and in a\\=c it is 3, since
        // there the second backslash is the escaped one.
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

bool validKey(const std::string& key)
{
    // A key path must fit on one header line and must not close the bracket early.
    return key.find_first_of("\r\n]") == std::string::npos;
}

} // namespace

std::string RegistryFile::DefaultPath()
{
    const std::string config = UserConfigFolder();
    // With an empty path, loading finds no sections and saving fails.
    return config.empty() ? std::string() : config + "/orvan/registry.ini";
}

RegistryFile::RegistryFile(std::string path) : m_path(std::move(path)) {}

std::string RegistryFile::SectionName(RegHive hive, const std::string& key)
{
    return std::string(hive == RegHive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") + "\\" +
           key;
}

RegistryFile::Sections::iterator RegistryFile::Find(Sections& sections, const std::string& name)
{
    const std::string wanted = OHelper::ToLower(name);
    for (auto it = sections.begin(); it != sections.end(); ++it)
        if (OHelper::ToLower(it->first) == wanted)
            return it;
    return sections.end();
}

RegistryFile::Sections RegistryFile::Load() const
{
    Sections sections;
    std::string text;
    // A file that does not exist yet reads as an empty registry, so the first write can create it.
    if (!ReadFileText(m_path, text))
        return sections;
    std::istringstream in(text);
    std::string line;
    Values* current = nullptr;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            auto it = Find(sections, name);
            // A repeated header, even in other letter case, continues the first section of that
            // name; for a repeated value name the later line wins.
            if (it == sections.end())
                it = sections.insert(sections.end(), {name, Values()});
            // An insert may move the sections in memory, so the pointer is taken anew after each
            // header.
            current = &it->second;
            continue;
        }
        const size_t eq = nameEnd(line);
        // Lines before the first header or without a separating "=" are dropped, and so are gone
        // after the next save.
        if (current && eq != std::string::npos)
            (*current)[unescape(line.substr(0, eq))] = unescape(line.substr(eq + 1));
    }
    return sections;
}

bool RegistryFile::Save(const Sections& sections) const
{
    // The file is the invoking user's, also when root writes it for them.
    AsInvokingUser asUser;
    // MakeDirs takes the file's path and makes only the folders before its last "/". This and the
    // replacement both have to happen while asUser exists.
    if (m_path.empty() || !MakeDirs(m_path))
        return false;
    std::string text;
    for (const auto& [name, values] : sections) {
        text += "[" + name + "]\n";
        for (const auto& [valueName, value] : values)
            text += escape(valueName, true) + "=" + escape(value, false) + "\n";
    }
    return ReplaceFile(m_path, text.data(), text.size(), 0600);
}

bool RegistryFile::KeyExists(RegHive hive, const std::string& key) const
{
    Sections sections = Load();
    return Find(sections, SectionName(hive, key)) != sections.end();
}

bool RegistryFile::ReadString(RegHive hive, const std::string& key, const std::string& name,
                              std::string& value, size_t maxLength) const
{
    Sections sections = Load();
    const auto it = Find(sections, SectionName(hive, key));
    if (it == sections.end())
        return false;
    const auto found = it->second.find(name);
    // The limit applies to the unescaped value; on failure the caller's value stays untouched.
    if (found == it->second.end() || found->second.size() > maxLength)
        return false;
    value = found->second;
    return true;
}

bool RegistryFile::WriteString(RegHive hive, const std::string& key, const std::string& name,
                               const std::string& value)
{
    if (!validKey(key))
        return false;
    Sections sections = Load();
    const std::string section = SectionName(hive, key);
    auto it = Find(sections, section);
    // A new section goes to the end and keeps the spelling of this first write; later writes in
    // other letter case do not change it.
    if (it == sections.end())
        it = sections.insert(sections.end(), {section, Values()});
    it->second[name] = value;
    return Save(sections);
}

bool RegistryFile::DeleteValue(RegHive hive, const std::string& key, const std::string& name)
{
    Sections sections = Load();
    const auto it = Find(sections, SectionName(hive, key));
    // When nothing was erased, the file is not rewritten.
    if (it == sections.end() || it->second.erase(name) == 0)
        return false;
    return Save(sections);
}

bool RegistryFile::DeleteKey(RegHive hive, const std::string& key, const std::string& subKey)
{
    if (subKey.empty())
        return false;
    Sections sections = Load();
    const std::string section = SectionName(hive, key + "\\" + subKey);
    const auto it = Find(sections, section);
    if (it == sections.end())
        return false;
    // The closing "\" limits the match to real sub-keys: for "orvan" it finds "orvan\setup", but
    // neither "orvan2" nor the key itself.
    const std::string prefix = OHelper::ToLower(section) + "\\";
    for (const auto& other : sections)
        if (OHelper::ToLower(other.first).compare(0, prefix.size(), prefix) == 0)
            return false;
    sections.erase(it);
    return Save(sections);
}

} // namespace setup
