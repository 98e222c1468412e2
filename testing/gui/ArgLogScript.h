#pragma once

#include <QString>
#include <QStringList>

namespace ovtest {

// A stand-in for a helper program that the GUI starts (ovupd, faultsend): a
// script that writes its arguments, one a line, to "<folder>/<name>.args".
void installArgLogScript(const QString& folder, const QString& name);

// The arguments that the stand-in was started with, waiting up to timeoutMs
// for it to run; empty when it did not.
QStringList waitForArgLog(const QString& folder, const QString& name, int timeoutMs);

// Whether the stand-in ran (its log exists) right now.
bool argLogExists(const QString& folder, const QString& name);

} // namespace ovtest
