#pragma once

#include <string>

namespace setup {

// The user's folders that the setup programs write to, from the environment
// at the time of the call (XDG); "" when $HOME is unknown too.
std::string UserConfigFolder();       // $XDG_CONFIG_HOME
std::string UserDataFolder();         // $XDG_DATA_HOME (the application data)
std::string UserDesktopFolder();      // XDG_DESKTOP_DIR
std::string UserApplicationsFolder(); // the menu's programs: <data>/applications
// Programs installed for the machine: "/opt" for root, else "$HOME/.local/opt".
std::string ProgramFilesFolder();

} // namespace setup
