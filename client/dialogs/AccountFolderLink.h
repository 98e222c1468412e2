#pragma once

#include <QString>

// After the account's mobile number changed: the account folder named after
// the new number becomes a link to the old one, so the history stays. Only
// the folder's own name has the old number replaced. An empty folder at the
// new path gives way; a non-empty one or any other entry is kept and no link
// is made. The new path; empty when nothing was linked.
QString linkAccountFolder(const QString& oldFolder, const QString& oldNumber, const QString& newNumber);
