/*
 * Walks a resource pack the way a reader would and stops at the first thing that does not hold,
 * returning the reason as text; an empty string means no objection. checkRccPack settles the
 * header and how many tree entries could fit, then Walk follows the tree from the root, checking
 * names, folders and files. Reads go through PackReader's bounds, and the total of inflated bytes
 * is carried from file to file.
 */
#include "client/framework/RccCheck_p.h"

#include <zlib.h>

#include <vector>

namespace {

constexpr quint16 kCompressed = 0x01;
constexpr quint16 kDirectory = 0x02;

// Big-endian reads that fail outside the pack instead of reading past it.
class PackReader {
public:
    explicit PackReader(const QByteArray& pack)
        : m_data(reinterpret_cast<const uchar*>(pack.constData())), m_size(quint64(pack.size()))
    {}
    quint64 size() const { return m_size; }
    // Subtracts instead of adding at and length, so a huge length cannot wrap round: in 10 bytes,
    // 2 at 8 fit, but 2 at 9 do not, as 2 > 10 - 9.
    bool holds(quint64 at, quint64 length) const { return at <= m_size && length <= m_size - at; }
    bool u16(quint64 at, quint16& value) const
    {
        if (!holds(at, 2))
            return false;
        value = quint16(m_data[at] << 8 | m_data[at + 1]);
        return true;
    }
    bool u32(quint64 at, quint32& value) const
    {
        if (!holds(at, 4))
            return false;
        value = quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 | quint32(m_data[at + 2]) << 8 |
                quint32(m_data[at + 3]);
        return true;
    }
    // Unchecked: the caller must have tested the range with holds first.
    const uchar* at(quint64 offset) const { return m_data + offset; }

private:
    const uchar* m_data;
    quint64 m_size;
};

// The stream inflated with the output dropped; false when it is damaged,
// ends early or gives other than `expected` bytes (it stops just past them).
bool inflatesTo(const uchar* stream, quint32 length, quint32 expected)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = length;
    Bytef scratch[64 * 1024];
    quint64 produced = 0;
    int result = Z_OK;
    // Goes on at produced == expected, because the end of the stream may not be reported yet:
    // 65536 expected bytes fill scratch exactly, and one more call tells the end from surplus
    // output.
    while (result == Z_OK && produced <= expected) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        result = inflate(&z, Z_NO_FLUSH);
        produced += sizeof scratch - z.avail_out;
        // Input used up with room left in scratch means the stream was cut off. With scratch full,
        // zlib may still hold output, so the loop goes on.
        if (result == Z_BUF_ERROR || (result == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && produced == expected;
}

struct Walk {
    const PackReader& pack;
    const RccLimits& limits;
    quint32 tree;
    quint32 data;
    quint32 names;
    quint32 entrySize;
    quint64 entries;
    qint64 inflated = 0;

    QString name(quint32 offset) const;
    QString file(quint64 entry);
    QString run();
};

// A name must stay one entry of its folder: an empty name, ".", ".." or a
// name with a slash makes a path that leads back up the tree, and a listing
// of the pack that follows it would never end.
QString Walk::name(quint32 offset) const
{
    quint16 length = 0;
    const quint64 at = quint64(names) + offset;
    if (!pack.u16(at, length) || !pack.holds(at + 6, quint64(length) * 2))
        return QStringLiteral("a name lies outside the pack");
    // Starts true for lengths 0 to 2, so an empty name is refused without a turn of the loop,
    // while "..." passes.
    bool dotsOnly = length <= 2;
    for (quint16 i = 0; i < length; ++i) {
        quint16 unit = 0;
        pack.u16(at + 6 + quint64(i) * 2, unit);
        if (unit == '/')
            return QStringLiteral("a name is no single entry");
        dotsOnly = dotsOnly && unit == '.';
    }
    if (dotsOnly)
        return QStringLiteral("a name is no single entry");
    return QString();
}

QString Walk::file(quint64 entry)
{
    quint16 flags = 0;
    quint32 offset = 0;
    quint32 length = 0;
    // The result can go unchecked: run calls this only for an index below entries, whose whole
    // record lies inside the pack.
    pack.u16(entry + 4, flags);
    if (!pack.u32(entry + 10, offset) || !pack.u32(quint64(data) + offset, length) ||
        !pack.holds(quint64(data) + offset + 4, length))
        return QStringLiteral("a file lies outside the pack");
    if ((flags & ~kCompressed) != 0)
        return QStringLiteral("a file has an unknown compression");
    if (!(flags & kCompressed))
        return QString();
    quint32 stated = 0;
    const quint64 stream = quint64(data) + offset + 4;
    if (length < 4 || !pack.u32(stream, stated))
        return QStringLiteral("a compressed file has no size");
    // The limit is shared by all compressed files: with 64 MiB allowed and 60 already counted, the
    // next may state at most 4. Tested before any inflating is done.
    if (stated > limits.entryBytes || stated > limits.inflatedBytes - inflated)
        return QStringLiteral("a compressed file inflates past the limit");
    inflated += stated;
    if (!inflatesTo(pack.at(stream + 4), length - 4, stated))
        return QStringLiteral("a compressed file does not inflate to its size");
    return QString();
}

// Every entry reached from the root once, folders no deeper than the limit.
QString Walk::run()
{
    std::vector<bool> seen(entries, false);
    // An explicit stack of index and depth, so that nesting in the pack does not turn into
    // recursion here.
    std::vector<std::pair<quint32, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        // An entry met twice means a loop or a shared child; refusing it also bounds the walk to
        // one visit per entry.
        if (index >= entries || seen[index])
            return QStringLiteral("the tree is damaged");
        seen[index] = true;
        const quint64 entry = quint64(tree) + quint64(index) * entrySize;
        quint32 nameOffset = 0;
        quint16 flags = 0;
        pack.u32(entry, nameOffset);
        pack.u16(entry + 4, flags);
        QString why = index == 0 ? QString() : name(nameOffset);
        if (why.isEmpty() && !(flags & kDirectory))
            why = index == 0 ? QStringLiteral("the root is no folder") : file(entry);
        if (!why.isEmpty())
            return why;
        if (!(flags & kDirectory))
            continue;
        quint32 count = 0;
        quint32 first = 0;
        pack.u32(entry + 6, count);
        pack.u32(entry + 10, first);
        // With 10 entries and first 8, a count of 2 passes and 3 is refused, so first + child
        // stays below entries. At a depth limit of 64, folders may lie at depths 0 to 63.
        if (depth >= limits.depth || first > entries || count > entries - first)
            return QStringLiteral("a folder is damaged or nested too deep");
        for (quint32 child = 0; child < count; ++child)
            pending.emplace_back(first + child, depth + 1);
    }
    return QString();
}

} // namespace

QString checkRccPack(const QByteArray& bytes, const RccLimits& limits)
{
    const PackReader pack(bytes);
    quint32 version = 0;
    quint32 tree = 0;
    quint32 data = 0;
    quint32 names = 0;
    if (!bytes.startsWith("qres") || !pack.u32(4, version) || version < 1 || version > 3 ||
        !pack.u32(8, tree) || !pack.u32(12, data) || !pack.u32(16, names) ||
        (version >= 3 && !pack.holds(20, 4)))
        return QStringLiteral("no resource pack header");
    const quint32 entrySize = version >= 2 ? 22 : 14;
    // Room for one entry makes sure that the root exists and that the subtraction below cannot
    // wrap.
    if (!pack.holds(tree, entrySize) || data > pack.size() || names > pack.size())
        return QStringLiteral("the header points outside the pack");
    // An upper bound, not the real number: a pack of 144 bytes with its tree at 20 and 14-byte
    // entries gives 124 / 14 = 8.
    const quint64 entries = (pack.size() - tree) / entrySize;
    Walk walk{pack, limits, tree, data, names, entrySize, entries};
    return walk.run();
}
