/*
 * Computes MD5 over input that may arrive in pieces of any length. A context goes through
 * md5_init, any number of md5_update calls and one md5_final, whose 16 bytes md5_hex can turn into
 * text. Updates pass whole 64-byte blocks to transform and keep the remainder in the context's
 * block, so fill stays below 64 between calls. Padding is fed through the same update path as the
 * data.
 */
#include "base/md5/md5.h"

#include <cstring>

namespace kqwf {
namespace {

// n must lie in 1..31, since a shift by 32 is undefined; the steps use 4 to 23. Example:
// 0x80000001 rotated by 4 gives 0x00000018.
inline uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// a = b + ((a + f(b, c, d) + x + t) <<< s). Each step adds what does not
// depend on b first, so only the last few operations wait for the previous step.
inline void stepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a += x + t;
    // Picks the bit of c where b is 1 and the bit of d where b is 0, without needing ~b. With
    // b=1100, c=1010, d=0110: c ^ d = 1100, & b = 1100, ^ d = 1010.
    a += d ^ (b & (c ^ d));
    a = b + rotateLeft(a, s);
}

// G = (b & d) | (c & ~d); the two parts share no bit, so they are added apart.
inline void stepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a += x + t;
    a += c & ~d;
    a += b & d;
    a = b + rotateLeft(a, s);
}

// The mix is the parity of b, c and d. Grouping c ^ d lets that part be computed before b, the
// newest value, is ready.
inline void stepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a += x + t;
    a += b ^ (c ^ d);
    a = b + rotateLeft(a, s);
}

inline void stepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a += x + t;
    a += c ^ (b | ~d);
    a = b + rotateLeft(a, s);
}

// Assembles the word byte by byte, so neither the host's byte order nor the alignment of p
// matters: 01 02 03 04 gives 0x04030201. The casts come before the shifts because a uint8_t would
// otherwise promote to signed int, and << 24 could reach its sign bit.
inline uint32_t loadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Runs the 64 steps of RFC 1321 over count consecutive 64-byte blocks.
void transform(uint32_t state[4], const uint8_t* blocks, size_t count)
{
    // The chaining values live in locals across all blocks and are written back once after the
    // loop. With count 0 the state is unchanged.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = loadLittleEndian(blocks + i * 4);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // The roles rotate by argument order instead of by moving values: the steps update a, d,
        // c, b in turn, and each uses the value just written as its b. After four steps the names
        // are back in place, so the order of these lines cannot change.
        stepF(a, b, c, d, x[0], 0xd76aa478, 7);
        stepF(d, a, b, c, x[1], 0xe8c7b756, 12);
        stepF(c, d, a, b, x[2], 0x242070db, 17);
        stepF(b, c, d, a, x[3], 0xc1bdceee, 22);
        stepF(a, b, c, d, x[4], 0xf57c0faf, 7);
        stepF(d, a, b, c, x[5], 0x4787c62a, 12);
        stepF(c, d, a, b, x[6], 0xa8304613, 17);
        stepF(b, c, d, a, x[7], 0xfd469501, 22);
        stepF(a, b, c, d, x[8], 0x698098d8, 7);
        stepF(d, a, b, c, x[9], 0x8b44f7af, 12);
        stepF(c, d, a, b, x[10], 0xffff5bb1, 17);
        stepF(b, c, d, a, x[11], 0x895cd7be, 22);
        stepF(a, b, c, d, x[12], 0x6b901122, 7);
        stepF(d, a, b, c, x[13], 0xfd987193, 12);
        stepF(c, d, a, b, x[14], 0xa679438e, 17);
        stepF(b, c, d, a, x[15], 0x49b40821, 22);

        // From here on the words are taken in another order: this group advances the index by 5
        // modulo 16 (1, 6, 11, 0), the next by 3 from 5, and the last by 7 from 0. Each group
        // still uses all 16 words once.
        stepG(a, b, c, d, x[1], 0xf61e2562, 5);
        stepG(d, a, b, c, x[6], 0xc040b340, 9);
        stepG(c, d, a, b, x[11], 0x265e5a51, 14);
        stepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        stepG(a, b, c, d, x[5], 0xd62f105d, 5);
        stepG(d, a, b, c, x[10], 0x02441453, 9);
        stepG(c, d, a, b, x[15], 0xd8a1e681, 14);
        stepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        stepG(a, b, c, d, x[9], 0x21e1cde6, 5);
        stepG(d, a, b, c, x[14], 0xc33707d6, 9);
        stepG(c, d, a, b, x[3], 0xf4d50d87, 14);
        stepG(b, c, d, a, x[8], 0x455a14ed, 20);
        stepG(a, b, c, d, x[13], 0xa9e3e905, 5);
        stepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
        stepG(c, d, a, b, x[7], 0x676f02d9, 14);
        stepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        stepH(a, b, c, d, x[5], 0xfffa3942, 4);
        stepH(d, a, b, c, x[8], 0x8771f681, 11);
        stepH(c, d, a, b, x[11], 0x6d9d6122, 16);
        stepH(b, c, d, a, x[14], 0xfde5380c, 23);
        stepH(a, b, c, d, x[1], 0xa4beea44, 4);
        stepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
        stepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
        stepH(b, c, d, a, x[10], 0xbebfbc70, 23);
        stepH(a, b, c, d, x[13], 0x289b7ec6, 4);
        stepH(d, a, b, c, x[0], 0xeaa127fa, 11);
        stepH(c, d, a, b, x[3], 0xd4ef3085, 16);
        stepH(b, c, d, a, x[6], 0x04881d05, 23);
        stepH(a, b, c, d, x[9], 0xd9d4d039, 4);
        stepH(d, a, b, c, x[12], 0xe6db99e5, 11);
        stepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
        stepH(b, c, d, a, x[2], 0xc4ac5665, 23);

        stepI(a, b, c, d, x[0], 0xf4292244, 6);
        stepI(d, a, b, c, x[7], 0x432aff97, 10);
        stepI(c, d, a, b, x[14], 0xab9423a7, 15);
        stepI(b, c, d, a, x[5], 0xfc93a039, 21);
        stepI(a, b, c, d, x[12], 0x655b59c3, 6);
        stepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
        stepI(c, d, a, b, x[10], 0xffeff47d, 15);
        stepI(b, c, d, a, x[1], 0x85845dd1, 21);
        stepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
        stepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        stepI(c, d, a, b, x[6], 0xa3014314, 15);
        stepI(b, c, d, a, x[13], 0x4e0811a1, 21);
        stepI(a, b, c, d, x[4], 0xf7537e82, 6);
        stepI(d, a, b, c, x[11], 0xbd3af235, 10);
        stepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
        stepI(b, c, d, a, x[9], 0xeb86d391, 21);

        // Adds the values from before this block, and the sums are the starting values for the
        // next one.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace

// Must run before the first update and again before a context is reused. The block needs no
// clearing, because fill = 0 marks its bytes as unused.
void md5_init(md5_context& context)
{
    context.fill = 0;
    context.bit_count = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void md5_update(md5_context& context, const void* data, size_t n)
{
    // Returns before data is touched, so a null pointer is fine with length 0.
    if (n == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (context.fill > 0) {
        // Tops up a partly filled block first, as bytes must be processed in order. With fill 60
        // and n 10, take is 4: the block is completed and 6 bytes go on below.
        const size_t take = n < 64 - context.fill ? n : 64 - context.fill;
        std::memcpy(context.block + context.fill, bytes, take);
        context.fill += static_cast<uint32_t>(take);
        bytes += take;
        n -= take;
        // Still not full means all input was consumed, and the buffered bytes wait for the next
        // call.
        if (context.fill < 64)
            return;
        transform(context.state, context.block, 1);
        context.bit_count += 512;
        context.fill = 0;
    }
    // Whole blocks straight from the input.
    const size_t blocks = n / 64;
    if (blocks > 0) {
        transform(context.state, bytes, blocks);
        context.bit_count += uint64_t(blocks) * 512;
        bytes += blocks * 64;
        n -= blocks * 64;
    }
    // Here the block is empty and n is below 64, so the tail starts at its front. Anything it held
    // has already been processed.
    std::memcpy(context.block, bytes, n);
    context.fill = static_cast<uint32_t>(n);
}

void md5_final(md5_context& context, uint8_t digest[16])
{
    // The message length has to be taken before padding, because the padding calls below also
    // change fill and bit_count.
    const uint64_t bits = context.bit_count + uint64_t(context.fill) * 8;
    const uint8_t pad = 0x80;
    const uint8_t zero = 0;
    md5_update(context, &pad, 1);
    // Zeros run until 8 bytes are left in a block. A fill of 55 becomes 56 with the 0x80 byte and
    // needs none; a fill of 56 becomes 57, so 7 zeros finish that block and 56 more go into an
    // extra one.
    while (context.fill != 56)
        md5_update(context, &zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(bits >> (8 * i));
    // These 8 bytes bring fill from 56 to 64, which makes md5_update process the last block. Only
    // after this is the state final, and the context needs md5_init before another message.
    md5_update(context, length, 8);
    for (int i = 0; i < 4; ++i) {
        // Each state word goes out lowest byte first, matching the order in which input words are
        // loaded.
        for (int k = 0; k < 4; ++k)
            digest[i * 4 + k] = static_cast<uint8_t>(context.state[i] >> (8 * k));
    }
}

void md5_hex(const uint8_t digest[16], char* text, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High half first, so a byte 0x0a becomes "0a" and small values keep their leading zero.
        text[i * 2] = digits[digest[i] >> 4];
        text[i * 2 + 1] = digits[digest[i] & 0x0F];
    }
    text[32] = '\0';
}

}  // namespace kqwf
