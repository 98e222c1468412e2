#include "client/framework/ResourcePack.h"

#include "client/framework/RccCheck_p.h"

#include <QFile>
#include <QResource>

ResourcePack::~ResourcePack()
{
    if (m_mounted)
        QResource::unregisterResource(reinterpret_cast<const uchar*>(m_bytes.constData()));
}

bool ResourcePack::mount(const QString& path, QString* refusal)
{
    refusal->clear();
    if (m_mounted)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxPackBytes) {
        *refusal = QStringLiteral("the pack is larger than %1 bytes").arg(kMaxPackBytes);
        return false;
    }
    QByteArray bytes = file.read(kMaxPackBytes + 1);
    *refusal =
        bytes.size() > kMaxPackBytes ? QStringLiteral("the pack grew while read") : checkRccPack(bytes);
    if (!refusal->isEmpty())
        return false;
    // Qt reads the pack where it lies: the checked bytes stay with this object.
    m_bytes = std::move(bytes);
    m_mounted = QResource::registerResource(reinterpret_cast<const uchar*>(m_bytes.constData()));
    if (!m_mounted)
        *refusal = QStringLiteral("Qt refused the pack");
    return m_mounted;
}
