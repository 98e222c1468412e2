#pragma once

#include "setup/platform/IPackageInstaller.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace setup {

class InstallTransaction;
class RegistryFile;
struct PackageFile;

// The package installer of this platform: puts a package's files out of its
// cabinets into TARGETDIR by the Directory table, reports progress in the
// installer's text form ("1: 0 2: <total> 3: 0", then "1: 2 2: <bytes>" per
// file) and records the product under its uninstall key, so that removing it
// deletes the files it installed.
// An install is all or nothing: the target folder is checked first
// (CheckInstallTarget), the files are staged beside it and swapped in with
// the replaced ones kept aside, and any failure or cancel puts everything
// back. Installing over the recorded installation of the same product in the
// same folder removes, after success, only the files the new one does not
// have; a record naming another folder is not acted on. The files in
// "config/" are the user's: only what they lack is added (InstalledSettings).
class LocalPackageInstaller : public IPackageInstaller {
public:
    static constexpr unsigned kErrorInvalidParameter = 87;
    static constexpr unsigned kErrorUserExit = 1602;
    static constexpr unsigned kErrorInstallFailure = 1603;
    static constexpr unsigned kErrorUnknownProduct = 1605;
    static constexpr unsigned kErrorPackageOpen = 1619;
    static constexpr unsigned kErrorCommandLine = 1639;
    // The uninstall keys, under the machine hive.
    static constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    explicit LocalPackageInstaller(RegistryFile& registry);

    // A file the package replaces stays as keepAs in the folder (the running
    // updater's own program).
    void KeepReplaced(const std::string& path, const std::string& keepAs)
    {
        m_keep.emplace_back(path, keepAs);
    }

    void SetInternalUi(int uiLevel) override { m_uiLevel = uiLevel; }
    void SetExternalUi(UiHandler handler, uint32_t messageFilter, void* context) override;
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override;
    unsigned ConfigureProduct(const std::string& productCode, int installLevel, int installState) override;

    // "NAME=value NAME="quoted value"": the properties by upper-case name;
    // false for text that is no such list.
    static bool ParseCommandLine(const std::string& commandLine,
                                 std::map<std::string, std::string>& properties);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
    static bool IsProductCode(const std::string& code);

private:
    // A product's record: its folder (ending with "/") and its files in it.
    struct InstalledProduct {
        std::string location;
        std::vector<std::string> files;
    };

    // The handler's answer; kIdOk without a handler or when the filter drops it.
    int Report(uint32_t type, const std::string& text);
    unsigned Fail(const std::string& text, unsigned code);
    unsigned StageFiles(InstallTransaction& transaction, const std::vector<PackageFile>& files,
                        const std::map<std::string, std::string>& contents);
    bool ReadRecord(const std::string& code, InstalledProduct& product) const;
    bool WriteRecord(const std::string& code, const InstalledProduct& product);
    static void RemoveFiles(const std::string& location, const std::vector<std::string>& files);

    RegistryFile& m_registry;
    int m_uiLevel = msi::kUiLevelDefault;
    UiHandler m_handler = nullptr;
    uint32_t m_filter = 0;
    void* m_context = nullptr;
    std::vector<std::pair<std::string, std::string>> m_keep;
};

} // namespace setup
