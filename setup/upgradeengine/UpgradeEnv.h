#pragma once

#include <string>

namespace setup {
class IPackageInstaller;
}

// Where the engine works.
struct UpgradeEnv {
    std::string programFolder; // the updater's folder, ending with "/"
    std::string selfPath;      // the updater's own program file
    setup::IPackageInstaller* packageInstaller = nullptr;

    // The running program's file and folder.
    static UpgradeEnv ForRunningProgram();
};

// The user's folders (XDG), at the time of the call.
std::string UserDocumentsFolder();
std::string UserDataFolder();

// The updater's keys of config/app.cfg in the program folder.
struct UpgradeSettings {
    // "update_allow_http": downloads over plain http are refused unless true.
    bool allowHttp = false;
    // "update_start_packages": false refuses to start a downloaded install
    // program (one that is no MSI package).
    bool startPackages = true;
    // "update_public_key": when set (PEM), a package is installed only when
    // its detached signature, "<package URL>.sig", verifies with this key.
    std::string publicKey;

    static UpgradeSettings Read(const std::string& programFolder);
};
