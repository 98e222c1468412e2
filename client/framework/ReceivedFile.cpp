/*
 * Puts a question before files that could run. The test looks at the executable mark, the name and
 * the content, and one hit is enough; other files go to the desktop's handler without asking.
 */
#include "client/framework/ReceivedFile.h"

#include "client/framework/MsgBox.h"
#include "client/framework/ShellFunctions.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Types whose desktop handler runs them, and what inherits from them.
const char* const kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/java-archive",
    "application/x-java-archive",
    "application/vnd.microsoft.portable-executable",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-executable-script",
    "application/x-appimage",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-bat",
    "text/x-msdos-batch",
};

bool isRunnableType(const QMimeType& type)
{
    // inherits also matches types derived from a listed one, so the list need not name them.
    for (const char* name : kRunnableTypes)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

} // namespace

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile comes first because folders normally carry the executable mark too.
    if (info.isFile() && info.isExecutable())
        return true;
    const QMimeDatabase types;
    // Name and content are asked separately, as either may hide the other: a shell script named
    // notes.txt is found by its content.
    return isRunnableType(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)) ||
           isRunnableType(types.mimeTypeForFile(path, QMimeDatabase::MatchContent));
}

bool openReceivedFile(QWidget* parent, const QString& path)
{
    if (isRunnableFile(path)) {
        const QString text =
            QObject::tr("“%1”是程序、脚本或启动项，打开它会运行发送者写下的内容。确定要打开吗？")
                .arg(QFileInfo(path).fileName());
        // Any result but 1 counts as declined.
        if (showMsgBox(parent ? parent : QApplication::activeWindow(), QObject::tr("提示"), text, true) != 1)
            return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shellOpen(path);
    QApplication::restoreOverrideCursor();
    // Says that the user did not decline, not that the handler succeeded.
    return true;
}
