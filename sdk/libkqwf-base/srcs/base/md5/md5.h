#pragma once

#include <cstddef>
#include <cstdint>

namespace kqwf {

// Running state of one MD5 digest (RFC 1321).
struct md5_context {
    uint8_t block[64];   // input not yet processed
    uint32_t fill;       // bytes in block
    uint64_t bit_count;  // bits of the full blocks processed so far
    uint32_t state[4];   // chaining values A, B, C, D
};

void md5_init(md5_context& context);
void md5_update(md5_context& context, const void* data, size_t n);
// Pads, finishes and writes the 16-byte digest.
void md5_final(md5_context& context, uint8_t digest[16]);
// Writes 32 hexadecimal digits and a 0 byte (33 bytes) into text.
void md5_hex(const uint8_t digest[16], char* text, bool upper);

}  // namespace kqwf
