/*
 * Tests the MD5 code without files, using fixed digests of known strings and OpenSSL as a second
 * implementation. The helpers run the full init, update, final, hex sequence on one string. The
 * streaming tests drive the context directly to control how input is split and to look at its
 * counters.
 */
#include "base/md5/md5.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <random>
#include <string>

namespace md5_test {
namespace {

// Passes the input in a single update. The 33 bytes hold 32 digits and the terminator that the
// conversion to std::string relies on.
std::string hexOf(const std::string& input, bool upper)
{
    kqwf::md5_context context;
    kqwf::md5_init(context);
    kqwf::md5_update(context, input.data(), input.size());
    uint8_t digest[16];
    kqwf::md5_final(context, digest);
    char text[33];
    kqwf::md5_hex(digest, text, upper);
    return text;
}

// Formats OpenSSL's digest with md5_hex too, so comparisons against it test the digest bytes; the
// hex text has its own test.
std::string openSslHex(const std::string& input)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(input.data(), input.size(), digest, &n, EVP_md5(), nullptr);
    char text[33];
    kqwf::md5_hex(digest, text, false);
    return text;
}

struct DigestCase {
    const char* name;
    std::string input;
    const char* expected;
};

class Md5Test : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Md5Test, matchesReferenceDigest)
{
    EXPECT_EQ(hexOf(GetParam().input, false), GetParam().expected);
}

// The 62-byte input leaves no room for the 8 length bytes and pads into a second block, and the
// 80-byte input fills one block and carries 16 bytes over.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Test,
    ::testing::Values(
        DigestCase{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        DigestCase{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        DigestCase{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        DigestCase{"messageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        DigestCase{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        DigestCase{"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "d174ab98d277d9f5a5611c2c9f419d9f"},
        DigestCase{"digits80",
                   "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                   "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Md5Hex, writesUpperOrLowerCaseAndTerminates)
{
    EXPECT_EQ(hexOf("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    // Bytes such as 0x00, 0x01 and 0x0a would expose lost leading zeros, and 0xff covers the
    // highest digit.
    const uint8_t digest[16] = {0x00, 0x01, 0x0a, 0xff, 0x10, 0x20, 0x30, 0x40,
                                0x50, 0x60, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0};
    char text[34];
    // Guard just past the 33 bytes md5_hex may write; it must survive.
    text[33] = 'x';
    kqwf::md5_hex(digest, text, false);
    EXPECT_STREQ(text, "00010aff102030405060708090a0b0c0");
    EXPECT_EQ(text[33], 'x');
}

TEST(Md5Stream, everyLengthAndSplitMatchesOpenSsl)
{
    // A fixed seed gives the same data in each run, so a failing length can be reproduced.
    std::mt19937 generator(7);
    std::string data(300, '\0');
    for (char& c : data)
        c = static_cast<char>(generator());
    for (size_t length = 0; length <= data.size(); ++length) {
        const std::string input = data.substr(0, length);
        // Splitting at a third reaches the different paths of md5_update. Length 200 gives 66 and
        // 134: the first call leaves 2 bytes buffered, the second adds 62 to finish that block,
        // processes one whole block directly and keeps 8.
        const size_t split = length / 3;
        kqwf::md5_context context;
        kqwf::md5_init(context);
        kqwf::md5_update(context, input.data(), split);
        kqwf::md5_update(context, input.data() + split, length - split);
        uint8_t digest[16];
        kqwf::md5_final(context, digest);
        char text[33];
        kqwf::md5_hex(digest, text, false);
        ASSERT_EQ(std::string(text), openSslHex(input)) << "length " << length;
    }
}

// 130 bytes are two blocks and 2 bytes: bit_count covers only the blocks, 2 * 512 = 1024, and the
// rest shows in fill.
TEST(Md5Stream, countsBitsPerFullBlock)
{
    kqwf::md5_context context;
    kqwf::md5_init(context);
    const std::string input(130, 'q');
    kqwf::md5_update(context, input.data(), input.size());
    EXPECT_EQ(context.bit_count, 1024u);
    EXPECT_EQ(context.fill, 2u);
}

}  // namespace

} // namespace md5_test
