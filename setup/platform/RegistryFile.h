#pragma once

#include <map>
#include <string>
#include <vector>

namespace setup {

// The two registry hives the setup programs use.
enum class RegHive { CurrentUser, LocalMachine };

// The registry of the setup programs: one key/value file that keeps the same
// key paths ("Software\Orvan") per hive, one "[<hive>\<key>]" section per key
// with "name=value" lines. Key paths compare without letter case; every
// change is written to a new file that replaces the old one.
class RegistryFile {
public:
    // "<XDG config home>/orvan/registry.ini".
    static std::string DefaultPath();

    explicit RegistryFile(std::string path = DefaultPath());

    const std::string& Path() const { return m_path; }
    bool KeyExists(RegHive hive, const std::string& key) const;
    // False for a missing key or value, or one longer than maxLength bytes.
    bool ReadString(RegHive hive, const std::string& key, const std::string& name, std::string& value,
                    size_t maxLength) const;
    // Creates the key when needed. False for a key path with a line break or
    // "]", or when the file cannot be written.
    bool WriteString(RegHive hive, const std::string& key, const std::string& name, const std::string& value);
    // False when the value or its key is missing.
    bool DeleteValue(RegHive hive, const std::string& key, const std::string& name);
    // Deletes key\subKey with its values; false when it is missing or still has sub-keys.
    bool DeleteKey(RegHive hive, const std::string& key, const std::string& subKey);

private:
    using Values = std::map<std::string, std::string>;
    // Section name as written -> values; looked up without letter case.
    using Sections = std::vector<std::pair<std::string, Values>>;

    Sections Load() const;
    bool Save(const Sections& sections) const;
    static std::string SectionName(RegHive hive, const std::string& key);
    static Sections::iterator Find(Sections& sections, const std::string& name);

    std::string m_path;
};

} // namespace setup
