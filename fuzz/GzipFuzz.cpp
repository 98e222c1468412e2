// gzip_uncompress under arbitrary bytes: it fails cleanly or gives output that
// compresses and inflates back to itself.

#include "base/gzip/gzip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Limits inflation to 1 MiB, so a small input that expands enormously cannot exhaust memory.
    const std::size_t cap = 1u << 20;
    char* out = nullptr;
    std::size_t length = 0;
    if (kqwf::gzip_uncompress(data, size, &out, length, cap) != 0) {
        // A failed call must leave nothing to free: the pointer stays null and the length zero, so
        // returning here leaks nothing.
        if (out || length != 0)
            __builtin_trap();
        return 0;
    }
    // The output carries a zero byte just past its length, not counted in it, so even empty output
    // has a readable byte.
    if (length > cap || out[length] != 0)
        __builtin_trap();
    if (length > 0) {
        std::vector<char> packed(kqwf::gzip_compress_bound(length));
        std::size_t packedLength = packed.size();
        char* back = nullptr;
        std::size_t backLength = 0;
        if (kqwf::gzip_compress(out, length, packed.data(), packedLength) != 0 ||
            kqwf::gzip_uncompress(packed.data(), packedLength, &back, backLength, cap) != 0 ||
            backLength != length || std::memcmp(back, out, length) != 0)
            __builtin_trap();
        std::free(back);
    }
    std::free(out);
    return 0;
}
