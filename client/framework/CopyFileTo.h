#pragma once

class QString;

// Copies the file; every "\" of the target becomes "/". Equal paths succeed
// without copying, a missing source fails; with overwrite an existing target
// is removed first, without it an existing target makes the copy fail.
bool copyFileTo(const QString& source, const QString& target, bool overwrite);
