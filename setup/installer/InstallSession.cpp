/*
 * Looks up where an earlier installation lies and keeps the folder chosen for the new one. The
 * lookup starts from an empty result, so a repeated search cannot return an older answer.
 */
#include "setup/installer/InstallSession.h"

#include "setup/platform/LegacyInstall.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"

namespace {

constexpr size_t kMaxPathValue = 259;

} // namespace

void InstallSession::FindPreviousLocation(const setup::RegistryFile& registry, const std::string& productCode)
{
    m_previous.clear();
    const std::string key = std::string(setup::LocalPackageInstaller::kUninstallKey) + "\\" + productCode;
    // An existing uninstall key settles the search: even when it yields no InstallLocation, the
    // old product key is not consulted.
    if (registry.KeyExists(setup::RegHive::LocalMachine, key)) {
        registry.ReadString(setup::RegHive::LocalMachine, key, "InstallLocation", m_previous, kMaxPathValue);
        return;
    }
    registry.ReadString(setup::RegHive::CurrentUser, setup::kLegacyProductKey, setup::kLegacyInstallPathValue,
                        m_previous, kMaxPathValue);
}

void InstallSession::SetInstallFolder(const std::string& folder)
{
    m_installFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}
