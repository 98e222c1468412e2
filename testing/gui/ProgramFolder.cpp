/*
 * Fills a folder with what the program needs to run, taken from the build folder. installProgram
 * does the whole job through the two copy functions and stops at the first failure, leaving what
 * was already placed.
 */
#include "testing/gui/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace ovtest {

QString buildFolder()
{
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    return QString::fromLocal8Bit(binary ? binary : ".");
}

bool copyTemplateDatabases(const QString& folder)
{
    const QString bin = buildFolder() + "/bin";
    for (const QString& db : QDir(bin).entryList({"*.db3"}, QDir::Files)) {
        // QFile::copy does not overwrite, so a database already in the folder ends the copy with
        // false. A build without databases counts as success.
        if (!QFile::copy(bin + "/" + db, folder + "/" + db))
            return false;
    }
    return true;
}

bool copyPageTemplates(const QString& folder)
{
    const QString from = buildFolder() + "/bin/templates";
    const QString to = folder + "/templates";
    const QStringList pages = QDir(from).entryList(QDir::Files);
    // Without page templates there is nothing to copy, and no "templates" folder is made.
    if (pages.isEmpty())
        return true;
    if (!QDir(to).exists() && !QDir().mkpath(to))
        return false;
    for (const QString& page : pages) {
        if (!QFile::copy(from + "/" + page, to + "/" + page))
            return false;
    }
    return true;
}

bool installProgram(const QString& folder, const QString& programPath, bool withPacks)
{
    const QString bin = buildFolder() + "/bin";
    const QString program = folder + "/Orvan";
    // The copy comes first, as the permissions are set on the new file.
    if (!QFile::copy(buildFolder() + "/" + programPath, program) ||
        !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    if (!copyTemplateDatabases(folder) || !copyPageTemplates(folder) || !QDir(folder).mkpath("config"))
        return false;
    if (!withPacks)
        return true;
    for (const char* packed : {"Resource", "translation"}) {
        // Links, not copies: a write through them would change the build's own packs.
        if (!QFile::link(bin + "/" + packed, folder + "/" + packed))
            return false;
    }
    return true;
}

} // namespace ovtest
