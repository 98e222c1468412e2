/*
 * Works out the folder name for a changed number and puts a directory link there that points to
 * the old folder. Paths pass through UTF-8 in both directions, and errors end in an empty result,
 * not an exception.
 */
#include "client/dialogs/AccountFolderLink.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void removeIfEmptyFolder(const fs::path& path)
{
    // symlink_status does not follow links, so a link to an empty folder is not taken for one and
    // stays.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec)
        fs::remove(path, ec);
}

} // namespace

QString linkAccountFolder(const QString& oldFolder, const QString& oldNumber, const QString& newNumber)
{
    if (oldNumber.isEmpty() || newNumber.isEmpty())
        return QString();
    const fs::path oldPath = fs::u8path(oldFolder.toStdString());
    QString name = QString::fromStdString(oldPath.filename().u8string());
    // With "u_111", old "111" and new "222" the name becomes "u_222"; a name without the old
    // number stays the same and ends at the next check.
    name.replace(oldNumber, newNumber);
    const fs::path newPath = oldPath.parent_path() / fs::u8path(name.toStdString());
    if (newPath == oldPath)
        return QString();
    removeIfEmptyFolder(newPath);
    std::error_code ec;
    bool linked = false;
    // Checking the entry itself makes even a dangling link count as present.
    if (fs::is_directory(oldPath, ec) && !fs::exists(fs::symlink_status(newPath, ec))) {
        fs::create_directory_symlink(oldPath, newPath, ec);
        linked = !ec;
    }
    removeIfEmptyFolder(newPath);
    return linked ? QString::fromStdString(newPath.u8string()) : QString();
}
