#pragma once

#include <functional>
#include <string>
#include <vector>

namespace setup {

class RegistryFile;

// What older installations of the client left behind, and its removal, shared
// by the installer and the updater.

// The 16 files of older installations, relative to their folder, in the order
// they are deleted.
const std::vector<std::string>& LegacyFiles();
// The old product key of the user's hive and its value naming the old folder.
constexpr const char* kLegacyProductKey = "Software\\Orvan";
constexpr const char* kLegacyInstallPathValue = "InstallPath";

// Called for each file deleted or not: its path and 0 or the errno.
using DeleteReport = std::function<void(const std::string& path, int error)>;
// Deletes each name from folder ("/" appended when missing), walking below
// it without following a link; folders stay and failures are only reported.
void DeleteFilesIn(const std::string& folder, const std::vector<std::string>& names,
                   const DeleteReport& report = DeleteReport());
// The old folder from the user's hive, ending with "/"; false when the value
// is missing, empty or 260 characters or longer.
bool ReadLegacyInstallPath(const RegistryFile& registry, std::string& folder);
// Deletes the key "Orvan" under the machine's uninstall key and under the
// user's "Software" (a key with sub-keys stays).
void RemoveLegacyKeys(RegistryFile& registry);

// The shortcuts: "<desktop>/Orvan.desktop", and "<programs>/Orvan/Orvan.desktop"
// in the menu's programs folder.
std::string DesktopShortcutPath();
std::string ProgramsShortcutPath();
// Deletes the programs shortcut and its folder when that is empty, and the
// desktop shortcut, as the invoking user; an entry that starts a program in
// keepFolder (ending with "/") is the current installation's and stays.
void DeleteLegacyShortcuts(const std::string& keepFolder = std::string());

// The clean-up of older installations that the installer and the updater
// share, run once the new installation is in place.
struct LegacyCleanup {
    // The installed package: its files leave an older folder.
    std::string package;
    // Where it was installed: its files there are the new ones and stay.
    std::string installFolder;
    // Each file deleted or not: 'd' an old name (LegacyFiles), 'm' a package file.
    std::function<void(char kind, const std::string& path, int error)> report;
    // Called with an older folder before anything in it is deleted.
    std::function<void(const std::string& folder)> beforeDelete;
};
// For previousFolder and the folder of the user's old product key (each once,
// when it is a folder): the old names, then the package's files (but the
// user's settings) unless it is the install folder; then the old keys and the
// shortcuts that start no program of the install folder. The folders come
// from files the user writes: they are cleaned with that user's rights.
void RemoveLegacyInstall(RegistryFile& registry, const std::string& previousFolder,
                         const LegacyCleanup& cleanup);

} // namespace setup
