/*
 * Builds zip files on disk for tests and hands back their bytes. makeZip() leaves the format to
 * the shared zip writer, while zipBomb() puts its headers together field by field so that it can
 * choose the size they claim. Failed steps are reported through EXPECT macros and do not stop the
 * function, so call both from a running test.
 */
#pragma once

// Zip packages made at test time.

#include "testing/TempDir.h"
#include "testing/upgrade/ZipBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace latest {

struct ZipEntry {
    std::string name;
    std::string content;
};

// Writes the archive to path and returns its bytes.
inline std::string makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const ZipEntry& entry : entries)
        named.emplace_back(entry.name, entry.content);
    EXPECT_TRUE(ovtest::writeZip(path, named)) << path;
    return ovtest::readFile(path);
}

namespace detail {

// Appends the low byte first, as zip fields require, and drops bits above the 16th: 0x1234 becomes
// 34 12.
inline void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

inline void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace detail

// A zip of one entry "bomb.bin" that inflates to `bytes` zeros (below 4 GiB),
// made without holding them: a deflate block of 1 MiB that needs no earlier
// data, repeated. With lyingSize the headers claim 100 bytes. Writes the
// archive to path and returns its bytes.
inline std::string zipBomb(const std::string& path, int64_t bytes, bool lyingSize)
{
    const std::string zeros(1 << 20, '\0');
    // The 64 extra bytes leave room for the flush marker, so that a single deflate() call can
    // write everything.
    std::string block(compressBound(static_cast<uLong>(zeros.size())) + 64, '\0');
    z_stream stream{};
    // Negative window bits give raw deflate data without the zlib header and checksum, which is
    // what a zip entry holds.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(&block[0]);
    stream.avail_out = static_cast<uInt>(block.size());
    // A full flush ends on a byte boundary and forgets earlier data. Without both, copies of the
    // block could not simply be joined.
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    block.resize(block.size() - stream.avail_out);
    deflateEnd(&stream);
    std::string data;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Data grows in whole blocks, so pass a multiple of 1 MiB: 3145728 gives three rounds. The
    // checksum runs over the inflated zeros, not over the block.
    for (int64_t done = 0; done < bytes; done += static_cast<int64_t>(zeros.size())) {
        data += block;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    }
    // The repeated blocks are not marked as final, so without this one an inflater would never see
    // the end of the stream.
    data += std::string("\x03\x00", 2); // an empty final block
    // Only the inflated size is false; the checksum and the compressed size still describe the
    // real data.
    const uint32_t claimed = lyingSize ? 100u : static_cast<uint32_t>(bytes);
    const std::string name = "bomb.bin";
    // Captures by reference, so it must be called only after data and crc are complete.
    auto header = [&](bool central) {
        std::string out;
        detail::put32(out, central ? 0x02014b50u : 0x04034b50u);
        if (central) {
            detail::put16(out, 20);
        }
        detail::put16(out, 20);
        detail::put16(out, 0);
        detail::put16(out, 8);
        detail::put16(out, 0);
        detail::put16(out, 0x21);
        detail::put32(out, static_cast<uint32_t>(crc));
        detail::put32(out, static_cast<uint32_t>(data.size()));
        detail::put32(out, claimed);
        detail::put16(out, static_cast<uint32_t>(name.size()));
        detail::put16(out, 0);
        if (central) {
            for (int i = 0; i < 4; ++i) {
                detail::put16(out, 0);
            }
            detail::put32(out, 0);
            detail::put32(out, 0);
        }
        return out + name;
    };
    std::string zip = header(false) + data;
    // Taken before the directory is appended, because the end record needs the offset where the
    // directory starts.
    const uint32_t directoryAt = static_cast<uint32_t>(zip.size());
    const std::string directory = header(true);
    zip += directory;
    detail::put32(zip, 0x06054b50u);
    detail::put16(zip, 0);
    detail::put16(zip, 0);
    detail::put16(zip, 1);
    detail::put16(zip, 1);
    detail::put32(zip, static_cast<uint32_t>(directory.size()));
    detail::put32(zip, directoryAt);
    detail::put16(zip, 0);
    ovtest::writeFile(path, zip);
    return zip;
}

} // namespace latest
