#pragma once

#include <string>

namespace setup {

// Shortcuts and the start with the session as XDG desktop entries.

// The program path as the one quoted argument of an entry's Exec key.
std::string DesktopExecArgument(const std::string& program);
// Writes an application entry at linkPath that starts program in workFolder,
// named after the link's file name; executable by its owner, as desktops ask
// for a trusted launcher. False for a path with a line break or when the
// file cannot be written.
bool WriteDesktopEntry(const std::string& linkPath, const std::string& program,
                       const std::string& workFolder);
// "<XDG config home>/autostart/<name>.desktop".
std::string AutostartEntryPath(const std::string& name);

} // namespace setup
