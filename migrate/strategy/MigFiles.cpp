#include "migrate/strategy/MigFiles.h"

#include <QStandardPaths>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace MigFiles {

namespace {

void syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

bool isHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

bool moveNoReplace(const std::string& from, const std::string& to)
{
    syncPath(from, O_RDONLY);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    syncPath(parentOf(to), O_RDONLY | O_DIRECTORY);
    if (parentOf(from) != parentOf(to))
        syncPath(parentOf(from), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace MigFiles
