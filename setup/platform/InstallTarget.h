#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Whether a folder can take an installation, checked before anything of an
// older one is touched.
enum class TargetCheck {
    kOk,
    kNotAbsolute,  // empty or relative
    kQuote,        // a '"' in the name: the install command line cannot carry it
    kCannotCreate, // the folder cannot be made
    kLink,         // the folder is a link
    kOwner,        // root would write into a folder of a third user
    kNotWritable,  // a test file cannot be written in it
    kNoRoom,       // its file system has less free room than the package needs
};

// Makes the folder when missing, writes and removes a test file in it and
// compares the file system's free room with neededBytes. The folder itself
// must be no link, and root installs only into one of its own or of the
// user it acts for.
TargetCheck CheckInstallTarget(const std::string& folder, int64_t neededBytes);
// A short English text for logs and error messages.
const char* TargetCheckText(TargetCheck check);

} // namespace setup
