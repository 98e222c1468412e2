#pragma once

#include <string>

namespace setup {
class RegistryFile;
}

// One run of the installer: where an earlier installation lies, the folder
// the user confirmed, and whether the finish page was reached.
class InstallSession {
public:
    // The earlier installation: "InstallLocation" of the product's uninstall
    // key, else "InstallPath" of the old product key; values of 260
    // characters or more are not read.
    void FindPreviousLocation(const setup::RegistryFile& registry, const std::string& productCode);

    const std::string& PreviousLocation() const { return m_previous; }
    // Stored with a "/" at its end.
    void SetInstallFolder(const std::string& folder);
    const std::string& InstallFolder() const { return m_installFolder; }
    void SetFinished() { m_finished = true; }
    bool Finished() const { return m_finished; }
    // Set once the installation completed: only then the client starts.
    void SetInstalled() { m_installed = true; }
    bool Installed() const { return m_installed; }

private:
    std::string m_previous;
    std::string m_installFolder;
    bool m_finished = false;
    bool m_installed = false;
};
