#pragma once

#include <QString>

namespace ovtest {

// A program folder as the installer leaves it, for tests that run the GUI
// program as a process: the program file copied from the build (programPath,
// relative to the build folder), the template databases and an empty
// "config" folder. With packs, "Resource" and "translation" of bin/ too.
// False when something could not be put in place.
bool installProgram(const QString& folder, const QString& programPath, bool withPacks);

// Copies the template databases that the build puts beside the programs into
// a program folder; false when one could not be copied.
bool copyTemplateDatabases(const QString& folder);
// Copies the page templates that the build puts in bin/templates (the
// daily-log page) into the program folder's "templates"; false when one could
// not be copied.
bool copyPageTemplates(const QString& folder);

// The build folder that ctest names (ORVAN_TEST_BINARY_DIR), else ".".
QString buildFolder();

} // namespace ovtest
