/*
 * Writes zip archives through minizip, generates repeatable filler data, and corrupts an archive
 * held in memory while leaving its headers intact.
 */
#include "testing/upgrade/ZipBuilder.h"

#include <cstdint>

#include <minizip/zip.h>

namespace ovtest {

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // After a failure the remaining steps are skipped, but the loop runs out and the archive is
    // still closed, which releases its handle.
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // back() must not be called on an empty name.
        const char last = entry.first.empty() ? '\0' : entry.first.back();
        if (last == '/' || last == '\\')
            info.external_fa = 0x10; // folder
        ok = ok && zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && (entry.second.empty() ||
                    zipWriteInFileInZip(zip, entry.second.data(),
                                        static_cast<unsigned>(entry.second.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string incompressible(size_t size)
{
    std::string bytes(size, '\0');
    // The generator is a xorshift, which would stay at zero for ever if it started there.
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

std::string damageLastEntry(std::string zip)
{
    // Finds the last local file header; the central directory behind it uses another signature.
    const size_t header = zip.rfind(std::string("PK\x03\x04", 4));
    const auto field = [&](size_t at) {
        // Reads a little-endian 16-bit number; the unsigned char casts keep bytes from 0x80 up
        // from turning negative.
        return static_cast<size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    // A local header has 30 fixed bytes, with the name length at 26 and the extra length at 28. A
    // header at 100 with a 5-byte name and 20 extra bytes puts the data at 155.
    const size_t data = header + 30 + field(header + 26) + field(header + 28);
    // The entry needs at least 8 bytes of stored data for this to hit them; XOR with a non-zero
    // value changes the byte whatever it was.
    zip[data + 7] = static_cast<char>(zip[data + 7] ^ 0x5a);
    return zip;
}

} // namespace ovtest
