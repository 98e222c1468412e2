#include "client/framework/DiskSpace.h"

#include "common/util/FsOperations.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

DiskSpaceSource g_source = nullptr;

bool deviceOf(const QString& path, dev_t& device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

// The highest folder above path on path's device.
QString mountRootOf(QString path)
{
    dev_t device = 0;
    if (!deviceOf(path, device))
        return QString();
    for (;;) {
        const QString parent = QFileInfo(path).dir().absolutePath();
        dev_t parentDevice = 0;
        if (parent == path || !deviceOf(parent, parentDevice) || parentDevice != device)
            return path;
        path = parent;
    }
}

} // namespace

DiskSpace diskSpaceOf(const QString& folder)
{
    if (g_source)
        return g_source(folder);
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).dir().absolutePath();
    DiskSpace space;
    space.root = mountRootOf(existing);
    if (!space.root.isEmpty())
        space.available = OHelper::fs::space(OHelper::fs::path(existing.toStdString())).available;
    return space;
}

DiskSpaceSource setDiskSpaceSource(DiskSpaceSource source)
{
    DiskSpaceSource previous = g_source;
    g_source = source;
    return previous;
}

bool isNetworkSharePath(const QString& folder)
{
    return folder.startsWith(QLatin1String("\\\\")) || folder.startsWith(QLatin1String("//"));
}
