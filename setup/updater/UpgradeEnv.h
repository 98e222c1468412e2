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
