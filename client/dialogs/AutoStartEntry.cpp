/*
 * Manages a desktop entry file in the user's autostart folder; the file's presence alone is the
 * on/off state. Writing, testing and removing share one path function, so they must be given the
 * same name to meet the same file.
 */
#include "client/dialogs/AutoStartEntry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AutoStartEntry {

QString entryPath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" + name +
           ".desktop";
}

bool exists(const QString& name)
{
    // Tests only for the file; the program path written in it is not compared.
    return QFile::exists(entryPath(name));
}

QString execArgument(const QString& programPath)
{
    // Inside double quotes '"', '`', '$' and '\' take a backslash; then the
    // string value escapes every backslash once more, and '%' is doubled.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    // Must follow the loop, whose own backslashes need doubling too: a$b becomes a\$b there and
    // a\\$b here, and a single backslash ends up as four.
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

bool write(const QString& name, const QString& programPath)
{
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (programPath.contains('\n') || programPath.contains('\r'))
        return false;
    const QString path = entryPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The two-argument arg() fills both places in one pass, so a "%1" within the program path is
    // not replaced by the name.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(name, execArgument(programPath));
    return file.write(entry.toUtf8()) >= 0;
}

void remove(const QString& name)
{
    QFile::remove(entryPath(name));
}

} // namespace AutoStartEntry
