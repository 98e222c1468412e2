#pragma once

#include <QString>

// Start with the session: an XDG autostart entry
// (<config home>/autostart/<name>.desktop) that runs the program.
namespace AutoStartEntry {

QString entryPath(const QString& name);
bool exists(const QString& name);
// Writes the entry for the program; false when it cannot be written or the
// path cannot be expressed in an entry (a line break).
bool write(const QString& name, const QString& programPath);
void remove(const QString& name);
// The program path as one quoted argument of an entry's Exec key.
QString execArgument(const QString& programPath);

} // namespace AutoStartEntry
