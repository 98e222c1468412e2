#pragma once

#include "core/base/CoreExport.h"
#include "core/cms/OSUserPathsApi.h"

#include <string>

// The folder table filled from the XDG base and user directories of the
// environment at the time of each call ($HOME, $XDG_*_HOME, user-dirs.dirs).
ORVANCORE_API OSUserPathsApi XdgUserPathsApi();

// One "XDG_<name>_DIR" of user-dirs.dirs, else $HOME/<fallback>; "" without $HOME.
ORVANCORE_API std::string XdgUserDir(const std::string& name, const std::string& fallback);
