#pragma once

#include "core/base/CoreExport.h"

#include <string>

// The program folder, which holds "config/app.cfg" and the page templates:
// the folder of the running executable unless set otherwise (tests, embedders).
ORVANCORE_API std::string ProgramDir();
// An empty text restores the executable's folder.
ORVANCORE_API void SetProgramDir(const std::string& dir);
