#include "base/md5/md5.h"

#include <cstring>

namespace kqwf {
namespace {

const uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One MD5 step: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <typename F>
inline void step(F f, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a = b + rotateLeft(a + f(b, c, d) + x + t, s);
}

inline uint32_t roundF(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t roundG(uint32_t b, uint32_t c, uint32_t d) { return c ^ (d & (b ^ c)); }
inline uint32_t roundH(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t roundI(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }

// Sixteen steps of one round; the word index of step i is (first + i * stride) % 16.
template <typename F>
inline void round16(F f, uint32_t v[4], const uint32_t x[16], int round, int first, int stride)
{
    for (int i = 0; i < 16; i += 4) {
        const int k = round * 16 + i;
        const int* s = kShifts[round];
        step(f, v[0], v[1], v[2], v[3], x[(first + i * stride) % 16], kSines[k], s[0]);
        step(f, v[3], v[0], v[1], v[2], x[(first + (i + 1) * stride) % 16], kSines[k + 1], s[1]);
        step(f, v[2], v[3], v[0], v[1], x[(first + (i + 2) * stride) % 16], kSines[k + 2], s[2]);
        step(f, v[1], v[2], v[3], v[0], x[(first + (i + 3) * stride) % 16], kSines[k + 3], s[3]);
    }
}

void transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16
               | uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    round16(roundF, v, x, 0, 0, 1);
    round16(roundG, v, x, 1, 1, 5);
    round16(roundH, v, x, 2, 5, 3);
    round16(roundI, v, x, 3, 0, 7);
    for (int i = 0; i < 4; ++i)
        state[i] += v[i];
}

}  // namespace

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
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const size_t take = n < 64 - context.fill ? n : 64 - context.fill;
        std::memcpy(context.block + context.fill, bytes, take);
        context.fill += static_cast<uint32_t>(take);
        bytes += take;
        n -= take;
        if (context.fill == 64) {
            transform(context.state, context.block);
            context.bit_count += 512;
            context.fill = 0;
        }
    }
}

void md5_final(md5_context& context, uint8_t digest[16])
{
    const uint64_t bits = context.bit_count + uint64_t(context.fill) * 8;
    const uint8_t pad = 0x80;
    const uint8_t zero = 0;
    md5_update(context, &pad, 1);
    while (context.fill != 56)
        md5_update(context, &zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(bits >> (8 * i));
    md5_update(context, length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k)
            digest[i * 4 + k] = static_cast<uint8_t>(context.state[i] >> (8 * k));
    }
}

void md5_hex(const uint8_t digest[16], char* text, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        text[i * 2] = digits[digest[i] >> 4];
        text[i * 2 + 1] = digits[digest[i] & 0x0F];
    }
    text[32] = '\0';
}

}  // namespace kqwf
