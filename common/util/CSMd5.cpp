/*
 * Computes MD5 over input given in pieces and returns the digest raw or as hex. UpdateBytes
 * gathers input in a 64-byte buffer and hands whole blocks to transform, which runs four rounds of
 * sixteen steps over the state; Final sends the padding and the length through the same
 * UpdateBytes. RawDigest and HexDigest call Final themselves, after which further input is ignored
 * until Init starts a new message.
 */
#include "common/util/CSMd5.h"

#include <cstdio>
#include <cstring>

namespace {

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Shifts of the four steps of a group, per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Message word of step i.
constexpr int wordOf(int i)
{
    // For example, step 17 reads word (5 * 17 + 1) % 16 = 6 and step 50 reads word 350 % 16 = 14.
    return i < 16 ? i : i < 32 ? (5 * i + 1) % 16 : i < 48 ? (3 * i + 5) % 16 : (7 * i) % 16;
}

inline uint32_t rotateLeft(uint32_t x, int n)
{
    // n must be 1 to 31, since a shift by 32 is undefined; the table's shifts run from 4 to 23.
    return (x << n) | (x >> (32 - n));
}

// One step of the given round: a = b + ((a + f(b, c, d) + x + t) <<< s). The
// parts that do not need b are added first, so each step waits on b as briefly
// as possible; the second round's two halves share no bit and are added apart.
template <int Round>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordPlusSine, int s)
{
    a += wordPlusSine;
    if constexpr (Round == 0) {
        // Picks the bit of c where b has a 1 and the bit of d where it has a 0, without needing
        // ~b.
        a += d ^ (b & (c ^ d));
    } else if constexpr (Round == 1) {
        a += c & ~d;
        a += b & d;
    } else if constexpr (Round == 2) {
        a += b ^ (c ^ d);
    } else {
        a += c ^ (b | ~d);
    }
    a = b + rotateLeft(a, s);
}

// The sixteen steps of one round, in groups of four.
template <int Round>
inline void round16(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t m[16])
{
    constexpr const int* s = kShift[Round];
#pragma GCC unroll 4
    for (int i = Round * 16; i < Round * 16 + 16; i += 4) {
        // The register just written serves as b in the next step; after four steps the names are
        // back in place, so the loop can repeat.
        step<Round>(a, b, c, d, m[wordOf(i)] + kSine[i], s[0]);
        step<Round>(d, a, b, c, m[wordOf(i + 1)] + kSine[i + 1], s[1]);
        step<Round>(c, d, a, b, m[wordOf(i + 2)] + kSine[i + 2], s[2]);
        step<Round>(b, c, d, a, m[wordOf(i + 3)] + kSine[i + 3], s[3]);
    }
}

void encodeLittleEndian(uint8_t* out, const uint32_t* in, size_t words)
{
    for (size_t i = 0; i < words; ++i) {
        // Shifting gives the low byte first whatever the host's byte order.
        for (size_t b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<uint8_t>(in[i] >> (8 * b));
    }
}

std::string hexOf(const std::string& raw, bool upperCase)
{
    std::string hex;
    char digits[3];
    // Unsigned, so that bytes from 0x80 up are not sign-extended into more than two digits.
    for (unsigned char byte : raw) {
        std::snprintf(digits, sizeof digits, upperCase ? "%02X" : "%02x", byte);
        hex += digits;
    }
    return hex;
}

} // namespace

CSMd5::CSMd5(bool upperCase) : m_upperCase(upperCase)
{
    Init();
}

CSMd5::~CSMd5() = default;

void CSMd5::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    // The message length in bits, low word first.
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_finished = false;
}

// Reads count * 64 bytes; a count of 0 leaves the state as it was, which UpdateBytes relies on.
void CSMd5::transform(const uint8_t* blocks, size_t count)
{
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = blocks + i * 4;
            m[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        }
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        round16<0>(a, b, c, d, m);
        round16<1>(a, b, c, d, m);
        round16<2>(a, b, c, d, m);
        round16<3>(a, b, c, d, m);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    m_state[0] = a;
    m_state[1] = b;
    m_state[2] = c;
    m_state[3] = d;
}

void CSMd5::UpdateBytes(const void* bytes, int64_t n)
{
    if (n <= 0 || !bytes || m_finished)
        return;
    const auto* input = static_cast<const uint8_t*>(bytes);
    // Bits to bytes, modulo 64: how much of the buffer is already filled.
    size_t index = (m_count[0] >> 3) & 0x3F;
    // Added in 64 bits so that a carry out of the low word reaches the high one.
    const uint64_t bits = (uint64_t(m_count[1]) << 32 | m_count[0]) + (uint64_t(n) << 3);
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);

    size_t length = static_cast<size_t>(n);
    size_t offset = 0;
    const size_t room = 64 - index;
    // With 60 bytes waiting and 100 new ones, room is 4, one whole block follows from the input,
    // offset becomes 68 and the last 32 bytes start the buffer again.
    if (length >= room) {
        std::memcpy(m_buffer + index, input, room);
        transform(m_buffer, 1);
        // Whole blocks straight from the input.
        const size_t blocks = (length - room) / 64;
        transform(input + room, blocks);
        offset = room + blocks * 64;
        index = 0;
    }
    std::memcpy(m_buffer + index, input + offset, length - offset);
}

void CSMd5::Update(const std::string& s)
{
    UpdateBytes(s.data(), static_cast<int64_t>(s.size()));
}

void CSMd5::Final()
{
    if (m_finished)
        return;
    uint8_t length[8];
    // Saved before padding, because UpdateBytes counts the padding bytes as well.
    encodeLittleEndian(length, m_count, 2);
    static const uint8_t padding[64] = {0x80};
    const size_t index = (m_count[0] >> 3) & 0x3F;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length: 3 waiting bytes get 53, while 60
    // get 60 and run into a second block.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    UpdateBytes(padding, static_cast<int64_t>(padLength));
    UpdateBytes(length, 8);
    // Set last, since UpdateBytes drops its input once this is true.
    m_finished = true;
}

std::string CSMd5::RawDigest()
{
    // Does nothing the second time, so asking again returns the same digest.
    Final();
    uint8_t digest[16];
    encodeLittleEndian(digest, m_state, 4);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string CSMd5::HexDigest()
{
    return hexOf(RawDigest(), m_upperCase);
}

namespace OHelper {

std::string Md5Upper(const std::string& s)
{
    CSMd5 md5(true);
    md5.Update(s);
    return md5.HexDigest();
}

std::string Md5Lower(const std::string& s)
{
    CSMd5 md5(false);
    md5.Update(s);
    return md5.HexDigest();
}

// One digest over s written three times in a row, not a digest of a digest.
std::string TripleMd5(const std::string& s)
{
    CSMd5 md5(false);
    md5.Update(s);
    md5.Update(s);
    md5.Update(s);
    return md5.HexDigest();
}

} // namespace OHelper
