#pragma once

#include <QByteArray>
#include <QString>

// What a resource pack may hold before Qt reads it.
struct RccLimits {
    int depth = 64;                          // folder levels
    quint32 entryBytes = 16u << 20;          // one file, inflated
    qint64 inflatedBytes = qint64(64) << 20; // all compressed files together, inflated
};

// Checks every field of a pack in Qt's binary resource format (versions 1 to
// 3) that Qt reads: the header, every tree entry reached from the root, the
// names, the file extents, and each zlib-compressed file inflated in full
// (output dropped) against its stated size. Other compressions are refused.
// "" when the pack is sound, else why it is not (framework-internal).
QString checkRccPack(const QByteArray& pack, const RccLimits& limits = RccLimits());
