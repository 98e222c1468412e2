// The resource packs checked before Qt reads them: the build's own pack
// mounts; the same pack with one field damaged, or with a file that inflates
// far past its size, is refused before Qt touches it, and the skin starts
// unskinned instead of ending the program.
#include "client/framework/RccCheck_p.h"
#include "client/framework/ResourcePack.h"
#include "client/framework/Skin.h"
#include "testing/ResidentPeak.h"
#include "testing/TempDir.h"
#include "testing/gui/ResourcePacks.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace resource_pack_test {

namespace {

// An entry is 4 bytes of name offset, 2 of flags at 4, two 4-byte fields at 6 and 10, and 8 more
// bytes. For a folder the fields at 6 and 10 are the child count and the index of the first child;
// for a file the one at 10 is the data offset.
constexpr quint32 kEntry = 22; // tree entries of the format the build writes

// Numbers in the pack are big-endian. There is no bounds check, so the caller must make sure that
// at + 4 lies within the pack. The cast to uchar keeps bytes from 0x80 up from being
// sign-extended.
quint32 u32(const QByteArray& pack, quint32 at)
{
    const auto* p = reinterpret_cast<const uchar*>(pack.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint16 u16(const QByteArray& pack, quint32 at)
{
    const auto* p = reinterpret_cast<const uchar*>(pack.constData()) + at;
    return quint16(p[0] << 8 | p[1]);
}

QByteArray be32(quint32 value)
{
    // Starting from a QByteArray makes each + append a byte instead of adding integers: 0x01020304
    // becomes the bytes 01 02 03 04.
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

void setU32(QByteArray& pack, quint32 at, quint32 value)
{
    // Four bytes replace four, so the pack keeps its size and the offsets in it stay valid.
    pack.replace(int(at), 4, be32(value));
}

void setU16(QByteArray& pack, quint32 at, quint16 value)
{
    pack[int(at)] = char(value >> 8);
    pack[int(at) + 1] = char(value);
}

quint32 tree(const QByteArray& pack)
{
    // The header holds three offsets from the start of the pack: the tree at 8, the file data at
    // 12 and the names at 16.
    return u32(pack, 8);
}

quint32 data(const QByteArray& pack)
{
    return u32(pack, 12);
}

// The first file entry whose compression flag is as asked.
quint32 fileEntry(const QByteArray& pack, bool compressed)
{
    // The walk ends at the end of the pack, not at the end of the tree, so bytes appended behind
    // the tree would be read as entries too. It gives a real entry as long as a match lies in the
    // tree itself.
    for (quint32 at = tree(pack); at + kEntry <= quint32(pack.size()); at += kEntry) {
        const quint16 flags = u16(pack, at + 4);
        // Flag 2 marks a folder and flag 1 a compressed file.
        if (!(flags & 2) && bool(flags & 1) == compressed)
            return at;
    }
    ADD_FAILURE() << "no such file in the pack";
    // The test has already failed here; the root's offset merely keeps the caller's next read or
    // write inside the pack.
    return tree(pack);
}

// A zlib stream of n zero bytes (about n / 1000 bytes long).
QByteArray zerosInflatingTo(quint64 n)
{
    z_stream z{};
    // Z_RLE looks only for runs of one repeated byte, which is all this input has, so even a
    // gigabyte is compressed quickly.
    deflateInit2(&z, 1, Z_DEFLATED, 15, 9, Z_RLE);
    static const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char room[1 << 16];
    // Feeds the same block of 1 MiB again and again, so the n bytes never exist in memory at once.
    // For 15 MiB that is 15 rounds, and in the last one left is 0, which switches deflate to
    // Z_FINISH.
    for (quint64 left = n;;) {
        const uInt piece = uInt(std::min<quint64>(left, quint64(zeros.size())));
        left -= piece;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = piece;
        int result;
        // A completely filled output buffer means that deflate may hold more output, so it is
        // called again until some room is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(room);
            z.avail_out = sizeof room;
            result = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(room, int(sizeof room - z.avail_out));
        } while (z.avail_out == 0);
        if (left == 0 && result == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    return out;
}

// Puts a compressed file at the end of the pack and points the entry at it.
void appendCompressed(QByteArray& pack, quint32 entry, quint32 stated, const QByteArray& stream)
{
    // Taken before the pack grows, because the new record starts at the old end. Offsets of files
    // count from the start of the data, not of the pack.
    const quint32 offset = quint32(pack.size()) - data(pack);
    // The length at the front of the record covers the stated size as well: a stream of 100 bytes
    // gets the length 104 and takes 108 bytes in all.
    pack += be32(quint32(stream.size()) + 4) + be32(stated) + stream;
    setU16(pack, entry + 4, 1);
    setU32(pack, entry + 10, offset);
}

// Root -> a chain of `levels` folders (entries added at the end of the tree).
void appendFolderChain(QByteArray& pack, quint32 levels)
{
    // Children are given by index in the tree, so new entries must start at a multiple of 22 from
    // its start. With 50 bytes behind the tree's start, first is 2 and the pack is cut to 44 of
    // them.
    const quint32 first = (quint32(pack.size()) - tree(pack)) / kEntry;
    pack.truncate(int(tree(pack) + first * kEntry));
    // The root now has the new chain as its only child, so the folders and files it had before can
    // no longer be reached from it.
    setU32(pack, tree(pack) + 6, 1);
    setU32(pack, tree(pack) + 10, first);
    for (quint32 i = 0; i < levels; ++i) {
        // Every folder but the last has one child, the entry right behind it; with three levels
        // the child counts are 1, 1 and 0. All share the name at offset 0.
        QByteArray entry = be32(0) + QByteArray(1, '\0') + char(2) + be32(i + 1 < levels ? 1 : 0) +
                           be32(first + i + 1) + QByteArray(8, '\0');
        pack += entry;
    }
}

// Root -> one folder with the name, which is put at the end of the pack.
void appendFolderNamed(QByteArray& pack, const QString& name)
{
    appendFolderChain(pack, 1);
    // Must be worked out before the name is appended, while the new folder is still the last entry
    // of the pack.
    const quint32 entry = quint32(pack.size()) - kEntry;
    setU32(pack, entry, quint32(pack.size()) - u32(pack, 16));
    // A name is its length in 2 bytes, its hash in 4, and then 2 bytes for each UTF-16 unit;
    // "a/.." takes 2 + 4 + 8 = 14 bytes.
    pack += QByteArray(1, char(name.size() >> 8)) + char(name.size()) + be32(qHash(name));
    for (const QChar c : name)
        pack += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode());
}

// The file at `entry` stored zlib-compressed, as rcc stores a file it
// compresses.
void compressFile(QByteArray& pack, quint32 entry)
{
    const quint32 at = data(pack) + u32(pack, entry + 10);
    // An uncompressed file is stored as a 4-byte length followed by its content, so the entry must
    // not be compressed yet.
    const QByteArray content = pack.mid(int(at) + 4, int(u32(pack, at)));
    // qCompress() puts the uncompressed size in 4 bytes before the stream; they are dropped
    // because appendCompressed() writes the stated size itself.
    appendCompressed(pack, entry, quint32(content.size()), qCompress(content).mid(4));
}

// The entry of the first file of that name, in any folder.
quint32 fileNamed(const QByteArray& pack, const QString& name)
{
    for (quint32 at = tree(pack); at + kEntry <= quint32(pack.size()); at += kEntry) {
        const quint32 stored = u32(pack, 16) + u32(pack, at);
        // The walk may run over bytes that are no entries, so a name that would lie outside the
        // pack is skipped. The sums are 64-bit so that a large offset cannot wrap round.
        if ((u16(pack, at + 4) & 2) || quint64(stored) + 6 > quint64(pack.size()))
            continue;
        const quint16 length = u16(pack, stored);
        if (quint64(stored) + 6 + 2 * quint64(length) > quint64(pack.size()))
            continue;
        QString found;
        for (quint16 i = 0; i < length; ++i)
            found += QChar(u16(pack, stored + 6 + 2 * i));
        if (found == name)
            return at;
    }
    ADD_FAILURE() << "no file " << name.toStdString() << " in the pack";
    return tree(pack);
}

QByteArray storedPack()
{
    // Gives an empty array when the pack cannot be opened; the callers that go on to read fields
    // check for that first, as u32() does not.
    QFile file(ovtest::resourcePackDir() + "/Default.rdb");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The build's pack with its first file compressed: the build stores its
// files uncompressed.
QByteArray builtPack()
{
    QByteArray pack = storedPack();
    // Leaves the pack with one compressed file, so that fileEntry() can find a file of either kind
    // for the damage cases.
    if (!pack.isEmpty())
        compressFile(pack, fileEntry(pack, false));
    return pack;
}

// Writes pack to file; true once it is all written.
bool writePack(const std::string& file, const QByteArray& pack)
{
    QFile out(QString::fromStdString(file));
    return out.open(QIODevice::WriteOnly) && out.write(pack) == pack.size();
}

// One way to damage the pack: apply changes it in place, and refusal is the exact message that
// mount() must give for it.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    const char* refusal;
};

// GoogleTest finds this by its name and prints the case name in a failure, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

class ResourcePackDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(ResourcePackDamageTest, isRefusedBeforeQtReadsIt)
{
    QByteArray pack = builtPack();
    ASSERT_FALSE(pack.isEmpty());
    GetParam().apply(pack);
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("Default.rdb"));
    ASSERT_TRUE(writePack(dir.file("Default.rdb"), pack));

    // Created only after the pack has been built and written, so that the rise is about mounting
    // and not about preparing the damage.
    ovtest::ResidentPeak peak;
    ResourcePack mounted;
    QString refusal;
    EXPECT_FALSE(mounted.mount(path, &refusal));
    EXPECT_EQ(refusal, GetParam().refusal);
    if (ovtest::kResidentPeakMeaningful) {
        // The limit is 100 MiB, far below the gigabyte that two of the cases would take if their
        // stream were inflated whole.
        EXPECT_LT(peak.rise(), size_t(100) << 20);
    }
}

// A megabyte that inflates to a gigabyte.
const QByteArray& oneGiB()
{
    // Built on first use and kept, since two cases need the same stream.
    static const QByteArray stream = zerosInflatingTo(quint64(1) << 30);
    return stream;
}

// Large values such as 0xfffffff0 also test the sums: added to another offset in 32 bits they
// could wrap round to a place inside the pack. childIsTheRoot makes the tree a loop, which a
// reader following it would never leave.
INSTANTIATE_TEST_SUITE_P(
    Fields, ResourcePackDamageTest,
    ::testing::Values(
        Damage{"magic", [](QByteArray& p) { p[0] = 'Q'; }, "no resource pack header"},
        Damage{"version", [](QByteArray& p) { setU32(p, 4, 4); }, "no resource pack header"},
        Damage{"cutHeader", [](QByteArray& p) { p.truncate(14); }, "no resource pack header"},
        Damage{"treeOutside", [](QByteArray& p) { setU32(p, 8, quint32(p.size()) - 3); },
               "the header points outside the pack"},
        Damage{"namesOutside", [](QByteArray& p) { setU32(p, 16, 0x7fffffff); },
               "the header points outside the pack"},
        Damage{"childCount", [](QByteArray& p) { setU32(p, tree(p) + 6, 0x10000000); },
               "a folder is damaged or nested too deep"},
        Damage{"firstChild", [](QByteArray& p) { setU32(p, tree(p) + 10, 0xffffffff); },
               "a folder is damaged or nested too deep"},
        Damage{"childIsTheRoot", [](QByteArray& p) { setU32(p, tree(p) + 10, 0); }, "the tree is damaged"},
        Damage{"nameOffset", [](QByteArray& p) { setU32(p, fileEntry(p, false), 0xfffffff0); },
               "a name lies outside the pack"},
        Damage{"dataOffset", [](QByteArray& p) { setU32(p, fileEntry(p, false) + 10, 0xfffffff0); },
               "a file lies outside the pack"},
        Damage{"dataLength",
               [](QByteArray& p) { setU32(p, data(p) + u32(p, fileEntry(p, false) + 10), 0x7fffffff); },
               "a file lies outside the pack"},
        Damage{"otherCompression", [](QByteArray& p) { setU16(p, fileEntry(p, true) + 4, 4); },
               "a file has an unknown compression"},
        Damage{"statedSizeLies",
               [](QByteArray& p) {
                   const quint32 entry = fileEntry(p, true);
                   // The 4 skips the record's length and leads to the stated size. Lowered by one,
                   // it makes the stream inflate to one byte more than stated.
                   const quint32 at = data(p) + u32(p, entry + 10) + 4;
                   setU32(p, at, u32(p, at) - 1);
               },
               "a compressed file does not inflate to its size"},
        Damage{"inflatesToOneGiB",
               [](QByteArray& p) { appendCompressed(p, fileEntry(p, true), 1u << 30, oneGiB()); },
               "a compressed file inflates past the limit"},
        Damage{"inflatesToOneGiBStatedSmall",
               [](QByteArray& p) { appendCompressed(p, fileEntry(p, true), 1024, oneGiB()); },
               "a compressed file does not inflate to its size"},
        Damage{"allFilesInflatePastTheLimit",
               [](QByteArray& p) {
                   const QByteArray fifteen = zerosInflatingTo(15u << 20);
                   // Counts files, not entries: folders are passed over until five files hold 15
                   // MiB each, 75 MiB together. The new records go to the end of the pack, so the
                   // entries still to come stay where they are.
                   for (quint32 at = tree(p), n = 0; n < 5; at += kEntry) {
                       if (!(u16(p, at + 4) & 2)) {
                           appendCompressed(p, at, 15u << 20, fifteen);
                           ++n;
                       }
                   }
               },
               "a compressed file inflates past the limit"},
        Damage{"foldersTooDeep", [](QByteArray& p) { appendFolderChain(p, 65); },
               "a folder is damaged or nested too deep"},
        Damage{"emptyName", [](QByteArray& p) { appendFolderNamed(p, ""); }, "a name is no single entry"},
        Damage{"dotName", [](QByteArray& p) { appendFolderNamed(p, "."); }, "a name is no single entry"},
        Damage{"dotDotName", [](QByteArray& p) { appendFolderNamed(p, ".."); }, "a name is no single entry"},
        Damage{"slashInName", [](QByteArray& p) { appendFolderNamed(p, "a/.."); },
               "a name is no single entry"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(ResourcePackTest, namesWithDotsThatStayInTheirFolderPass)
{
    // Only names that are empty, exactly one or two dots, or hold a slash are refused above; dots
    // as part of a longer name must pass.
    for (const char* name : {"x", "..x", "x..", "...", "a.b"}) {
        QByteArray pack = builtPack();
        appendFolderNamed(pack, name);
        EXPECT_EQ(checkRccPack(pack), QString()) << name;
    }
}

TEST(ResourcePackTest, theBuildsPackMountsAndLeavesWithTheObject)
{
    // The packs mounted for the tests hold the same paths, so they have to go first, or the style
    // sheet could be read from them instead.
    ovtest::unmountResourcePacks();
    {
        ResourcePack pack;
        QString refusal;
        EXPECT_TRUE(pack.mount(ovtest::resourcePackDir() + "/Default.rdb", &refusal));
        EXPECT_TRUE(refusal.isEmpty());
        // Declared after the pack and so destroyed before it: the file is closed by the time the
        // pack is unmounted.
        QFile styleSheet(":/qss/common.qss");
        ASSERT_TRUE(styleSheet.open(QIODevice::ReadOnly));
        EXPECT_TRUE(styleSheet.readAll().contains("QPushButton"));
    }
    EXPECT_FALSE(QFile::exists(":/qss/common.qss"));
    ResourcePack missing;
    // Filled beforehand to show that mount() empties it. A missing pack returns false without a
    // refusal, which tells it apart from a damaged one.
    QString refusal = "x";
    EXPECT_FALSE(missing.mount(ovtest::resourcePackDir() + "/Missing.rdb", &refusal));
    EXPECT_TRUE(refusal.isEmpty());
    // Puts the packs back for the tests that run after this one.
    EXPECT_TRUE(ovtest::mountResourcePacks());
}

TEST(ResourcePackTest, aCompressedFileThatInflatesToItsSizeIsReadAsItWas)
{
    // Read while the packs of the tests are still mounted; it is the content that the compressed
    // copy is compared with later.
    QFile original(":/qss/common.qss");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray styleSheet = original.readAll();
    original.close();
    QByteArray pack = storedPack();
    ASSERT_FALSE(pack.isEmpty());
    const quint32 entry = fileNamed(pack, "common.qss");
    compressFile(pack, entry);
    ASSERT_EQ(u16(pack, entry + 4), 1);
    // An empty result means the pack has passed the check.
    EXPECT_EQ(checkRccPack(pack), QString());

    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("Default.rdb"));
    ASSERT_TRUE(writePack(dir.file("Default.rdb"), pack));
    ovtest::unmountResourcePacks();
    {
        ResourcePack mounted;
        QString refusal;
        EXPECT_TRUE(mounted.mount(path, &refusal)) << refusal.toStdString();
        QFile read(":/qss/common.qss");
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), styleSheet);
    }
    EXPECT_TRUE(ovtest::mountResourcePacks());
}

// A damaged pack leaves the program running unskinned, as a missing one does.
TEST(ResourcePackTest, skinStartsUnskinnedFromDamagedPacks)
{
    ovtest::TempDir dir;
    QByteArray damaged = builtPack();
    // The same damage as the childCount case, written to both packs so that neither can supply a
    // skin.
    setU32(damaged, tree(damaged) + 6, 0x10000000);
    for (const char* name : {"Default.rdb", "Res.rdb"})
        ASSERT_TRUE(writePack(dir.file(name), damaged));
    ovtest::unmountResourcePacks();
    // init() still reports success, and the empty style sheet and button form below show that
    // nothing was loaded.
    EXPECT_TRUE(Skin::instance(true)->init(QString::fromStdString(dir.path())));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(Skin::instance(true)->defaultDescription().sysButtonForm().isEmpty());
    EXPECT_TRUE(ovtest::mountResourcePacks());
}

} // namespace

} // namespace resource_pack_test
