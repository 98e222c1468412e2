// The resource packs under arbitrary bytes: the check refuses a pack or
// passes it, and a pack it passes is mounted and read by Qt whole, every
// folder listed and every file read, without a crash or a read past it.

#include "client/framework/RccCheck_p.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QResource>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const RccLimits limits{16, 1u << 20, 4 << 20};
    const QByteArray pack(reinterpret_cast<const char*>(data), int(size));
    if (!checkRccPack(pack, limits).isEmpty())
        return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(pack.constData());
    if (!QResource::registerResource(bytes, QStringLiteral("/fuzz")))
        return 0;
    QDirIterator entries(QStringLiteral(":/fuzz"), QDir::AllEntries | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
    QResource::unregisterResource(bytes, QStringLiteral("/fuzz"));
    return 0;
}
