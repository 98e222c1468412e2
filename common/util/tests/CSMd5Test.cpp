/*
 * Checks MD5 hashing from three sides: known digests, OpenSSL's result for the same bytes, and
 * calls made in an unusual order. The known cases go through the string helpers. The comparison
 * with OpenSSL drives the class directly, once with the whole input and once in small pieces,
 * since both ways must give the same raw digest. The last tests pin what happens after finishing,
 * after a restart and for the tripled text.
 */
#include "common/util/CSMd5.h"
#include "common/util/OHelperString.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>

namespace cs_md5_test {

namespace {

struct Md5Case {
    const char* name;
    std::string input;
    const char* hex;
};

class CSMd5KnownTest : public ::testing::TestWithParam<Md5Case> {};

// The test suite of RFC 1321.
TEST_P(CSMd5KnownTest, matchesTheReferenceDigests)
{
    const Md5Case& c = GetParam();
    EXPECT_EQ(c.hex, OHelper::Md5Lower(c.input));
    // The table holds lower-case digests only, so the upper-case expectation is derived from the
    // same row.
    EXPECT_EQ(OHelper::ToUpper(c.hex), OHelper::Md5Upper(c.input));
}

INSTANTIATE_TEST_SUITE_P(
    CSMd5Test, CSMd5KnownTest,
    ::testing::Values(Md5Case{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"messageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Case{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Case{"alphanumeric",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                              "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Case{"eightyDigits",
                              "1234567890123456789012345678901234567890123456789012345678901234567890123456"
                              "7890",
                              "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string opensslMd5(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    // The explicit length keeps zero bytes inside the digest; building the string from the pointer
    // alone would cut it at the first one.
    return std::string(reinterpret_cast<char*>(digest), length);
}

TEST(CSMd5Test, agreesWithOpenSslAcrossBlockBoundaries)
{
    // A fixed seed produces the same bytes on each run, so a failing size can be reproduced.
    std::mt19937 engine(7);
    // Padding needs at least 9 bytes (one marker, eight of length) in 64-byte blocks. 55 + 9 = 64
    // still fits one block, 56 spills into a second; 119 and 120 straddle the next edge alike.
    for (size_t size : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 70000u}) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(engine());
        CSMd5 whole;
        whole.Update(data);
        EXPECT_EQ(opensslMd5(data), whole.RawDigest()) << size;

        CSMd5 pieces;
        // 13 does not divide 64, so pieces cross block edges: the fifth covers bytes 52 to 64. The
        // minimum shortens the last piece, to 3 bytes for size 55.
        for (size_t pos = 0; pos < data.size(); pos += 13)
            pieces.UpdateBytes(data.data() + pos, static_cast<int64_t>(std::min<size_t>(13, size - pos)));
        EXPECT_EQ(opensslMd5(data), pieces.RawDigest()) << size;
    }
}

TEST(CSMd5Test, caseFlagAndFinishing)
{
    CSMd5 upper(true);
    upper.Update("abc");
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", upper.HexDigest());
    upper.Update("more"); // finished: ignored
    upper.Final();
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", upper.HexDigest());
    // Init makes the finished object usable again. Zero and negative lengths must add nothing,
    // which leaves the digest of empty input.
    upper.Init();
    upper.UpdateBytes("abc", 0);
    upper.UpdateBytes("abc", -1);
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", upper.HexDigest());
    EXPECT_EQ(16u, upper.RawDigest().size());
}

TEST(CSMd5Test, tripleMd5IsTheDigestOfTheTextThreeTimes)
{
    EXPECT_EQ(OHelper::Md5Lower(""), OHelper::TripleMd5(""));
    EXPECT_EQ(OHelper::Md5Lower("secretsecretsecret"), OHelper::TripleMd5("secret"));
}

} // namespace

} // namespace cs_md5_test
