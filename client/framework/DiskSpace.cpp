/*
 * Finds which volume a folder lies on and how much room it has, by comparing the device numbers
 * that stat reports. diskSpaceOf climbs to an existing folder, then mountRootOf climbs on until
 * the device changes. isDiskRoot uses the same climb and adds the kernel's mount table. An
 * installed source replaces diskSpaceOf's answer only, not isDiskRoot's.
 */
#include "client/framework/DiskSpace.h"

#include "common/util/FsOperations.h"

#include <QDir>
#include <QFile>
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
        // At "/" the parent is the folder itself, which ends the climb; a parent that stat cannot
        // read ends it too.
        if (parent == path || !deviceOf(parent, parentDevice) || parentDevice != device)
            return path;
        path = parent;
    }
}

// Mount points as /proc/self/mountinfo lists them (field 5, octal escapes
// such as "\040" for blanks); empty when it cannot be read.
QStringList mountPoints()
{
    QStringList points;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray& field = fields[4];
        QByteArray point;
        for (int i = 0; i < field.size(); ++i) {
            // The backslash counts as an escape only with three more characters behind it; "040"
            // read as octal is 32, a blank.
            if (field[i] == '\\' && i + 3 < field.size()) {
                point.append(static_cast<char>(field.mid(i + 1, 3).toInt(nullptr, 8)));
                i += 3;
            } else {
                point.append(field[i]);
            }
        }
        points << QFile::decodeName(point);
    }
    return points;
}

} // namespace

DiskSpace diskSpaceOf(const QString& folder)
{
    if (g_source)
        return g_source(folder);
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    // With only "/data" present, "/data/new/sub" is climbed to "/data".
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).dir().absolutePath();
    DiskSpace space;
    space.root = mountRootOf(existing);
    // An empty root means stat failed, so available keeps its 0.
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

bool isDiskRoot(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    // The comparisons below are textual, so links must be resolved first.
    const QString path = info.canonicalFilePath();
    if (path.isEmpty())
        return false;
    // A bind mount within one file system has its parent's device number, so only the mount table
    // reveals it.
    return path == QDir::rootPath() || mountRootOf(path) == path || mountPoints().contains(path);
}
