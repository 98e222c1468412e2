#pragma once

#include <string>

namespace setup {

class InstallTransaction;

// The files of the program folder that a user or a deployment edits (every
// file in "config/": app.cfg with the servers, the CA and the update key,
// appcfg.json with the environment) are theirs: an install or an update
// writes one only when it is missing, or adds the members it lacks.

bool IsSettingsFile(const std::string& path);

// installed with the members of shipped it lacks added after its own (its
// text, comments and order kept where they can be), when both are JSON
// objects and installed lacks any; false when installed stays as it is.
bool MergeSettingsText(const std::string& installed, const std::string& shipped, std::string& merged);

// Stages shipped for path when the folder has nothing there, the merge when
// the folder's file takes members from it (mode and owner kept), and nothing
// otherwise: a link or anything else there is left as it is. False when
// staging fails.
bool StageSettingsFile(InstallTransaction& transaction, const std::string& path, const std::string& shipped,
                       unsigned mode);

} // namespace setup
