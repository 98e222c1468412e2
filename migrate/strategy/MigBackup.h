#pragma once

#include <string>

// The copies of an account's databases in <account>/databasebackup.
namespace MigBackup {

// A whole SQLite database: a regular file (never a link) whose size is the
// page count its header gives, that passes PRAGMA quick_check.
bool IsComplete(const std::string& path);

// <account>/databasebackup/<backupName>, a copy of <account>/<file> taken
// through SQLite (a hot journal rolled back, a write-ahead log included),
// written under a temporary name, flushed and renamed. A complete copy of
// that name is kept; an incomplete one is replaced. The backup folder is made
// when missing and never reached through a link. True when a complete copy is
// there.
bool Make(const std::string& accountFolder, const std::string& file, const std::string& backupName);

} // namespace MigBackup
