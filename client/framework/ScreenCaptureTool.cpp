/*
 * Keeps one string, the folder of the last save, in an INI file under the account's folder; init()
 * chooses that file and has to run first, since before it, and after an empty root, reads give an
 * empty string and writes do nothing.
 */
#include "client/framework/ScreenCaptureTool.h"

#include <QDir>
#include <QSettings>

namespace {

QString g_settingsFile;

const char kSaveFolderKey[] = "saveFolder";

} // namespace

void ScreenCaptureTool::init(const std::string& accountRoot)
{
    g_settingsFile = accountRoot.empty()
                         ? QString()
                         : QDir(QString::fromStdString(accountRoot)).filePath(QStringLiteral("screencapture.ini"));
}

QString ScreenCaptureTool::settingsFile()
{
    return g_settingsFile;
}

QString ScreenCaptureTool::saveFolder()
{
    if (g_settingsFile.isEmpty())
        return QString();
    return QSettings(g_settingsFile, QSettings::IniFormat).value(kSaveFolderKey).toString();
}

void ScreenCaptureTool::setSaveFolder(const QString& folder)
{
    if (!g_settingsFile.isEmpty())
        QSettings(g_settingsFile, QSettings::IniFormat).setValue(kSaveFolderKey, folder);
}
