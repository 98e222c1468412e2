#pragma once

#include "common/util/FsPath.h"

class QString;

// The per-user folder tree under the documents folder: the product folder,
// named after the program's internal name, and its shared sub-folders.

// <documents>/<product>/<sub> ("Shortcut", "Common", ...), created when asked
// and missing; a failure to create is not reported.
OHelper::fs::path productSubDir(const QString& sub, bool create);
