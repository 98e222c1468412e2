#include "client/framework/ResourcePack.h"

#include "client/framework/RccCheck_p.h"

#include <QFile>
#include <QResource>

ResourcePack::~ResourcePack()
{
    if (m_mounted)
        QResource::unregisterResource(reinterpret_cast<const uchar*>(m_bytes.constData()));
}

ResourcePack::Checked ResourcePack::read(const QString& path)
{
    Checked pack;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pack;
    const qint64 size = file.size();
    if (size > kMaxPackBytes) {
        pack.refusal = QStringLiteral("the pack is larger than %1 bytes").arg(kMaxPackBytes);
        return pack;
    }
    // A buffer of the file's size, not of the limit; one that grew since it
    // was opened is read on, up to the limit.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(kMaxPackBytes + 1 - bytes.size());
    pack.refusal =
        bytes.size() > kMaxPackBytes ? QStringLiteral("the pack grew while read") : checkRccPack(bytes);
    if (pack.refusal.isEmpty())
        pack.bytes = std::move(bytes);
    return pack;
}

bool ResourcePack::mount(const QString& path, QString* refusal)
{
    refusal->clear();
    return !m_mounted && mount(read(path), refusal);
}

bool ResourcePack::mount(Checked pack, QString* refusal)
{
    refusal->clear();
    if (m_mounted)
        return false;
    *refusal = pack.refusal;
    if (pack.bytes.isEmpty())
        return false;
    // Qt reads the pack where it lies: the checked bytes stay with this object.
    m_bytes = std::move(pack.bytes);
    m_mounted = QResource::registerResource(reinterpret_cast<const uchar*>(m_bytes.constData()));
    if (!m_mounted)
        *refusal = QStringLiteral("Qt refused the pack");
    return m_mounted;
}
