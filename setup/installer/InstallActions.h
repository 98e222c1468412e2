#pragma once

#include <string>

// The installer's changes to the machine outside the package.

// Creates every missing folder of an absolute path ("/" appended when
// missing); false for an empty or relative path or when a folder cannot be made.
bool MakeDirectories(const std::string& path);
// A desktop entry at linkPath that starts target in its own folder.
bool CreateShortcut(const std::string& target, const std::string& linkPath);
// The start with the session: enabled writes the entry "Orvan" that starts
// "<install folder>Orvan", disabled deletes it.
void SetAutostart(const std::string& installFolder, bool enabled);
// Starts "<install folder>Orvan" as the invoking user, without waiting;
// false for a folder that is not absolute.
bool StartClient(const std::string& installFolder);
