/*
 * Copies one file with QFile; only the target's separators are normalised, so the equality test
 * compares plain text, not resolved paths.
 */
#include "client/framework/CopyFileTo.h"

#include <QFile>
#include <QString>

bool copyFileTo(const QString& source, const QString& target, bool overwrite)
{
    QString to = target;
    to.replace('\\', '/');
    if (source == to)
        return true;
    if (!QFile::exists(source))
        return false;
    if (overwrite && QFile::exists(to))
        QFile::remove(to);
    return QFile::copy(source, to);
}
