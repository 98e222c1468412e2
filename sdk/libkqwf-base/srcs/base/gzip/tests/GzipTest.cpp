/*
 * Exercises gzip_compress and gzip_uncompress against each other and against zlib. Members come
 * from compress(), which goes through the code under test, or from zeros_member(), which drives
 * zlib directly to build large bodies cheaply. An Inflated receives the result and owns the buffer
 * until the test ends. Tests that expect a failure hold a StdoutCapture during the call. The cases
 * cover round trips, the size bound, refused or damaged input, several members in a row,
 * misleading trailing bytes and the output cap.
 */
#include "base/gzip/gzip.h"

#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace gzip_test {
namespace {

// The seed alone decides the bytes, so two calls with the same arguments give equal strings; the
// exactLength case relies on this. Such bytes hardly compress, which makes them the hard case for
// the bound.
std::string random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (auto& b : bytes) {
        b = char(engine());
    }
    return bytes;
}

// Compresses with room for the bound; fails the test on error.
std::string compress(const std::string& input)
{
    std::string output(kqwf::gzip_compress_bound(input.size()), '\0');
    // Carries the room in and the bytes written out.
    std::size_t length = output.size();
    // EXPECT_EQ rather than ASSERT_EQ, which cannot be used in a function that returns a value.
    EXPECT_EQ(kqwf::gzip_compress(input.data(), input.size(), output.data(), length), 0);
    // Without the cut, the unused zero bytes of the room would follow the member.
    output.resize(length);
    return output;
}

// Owns the buffer gzip_uncompress hands out and releases it with free, which does nothing for the
// null left by a failure. Pass it by reference: a copy would free the same buffer twice. Call
// text() only once result is known to be 0.
struct Inflated {
    int result = 0;
    char* buffer = nullptr;
    std::size_t length = 0;
    std::string text() const { return std::string(buffer, length); }
    ~Inflated() { std::free(buffer); }
};

void uncompress(const std::string& input, Inflated& out, std::size_t max_output = kqwf::kGzipMaxOutput)
{
    // A buffer already in out is handed on, so a test can start with one of its own.
    out.result = kqwf::gzip_uncompress(input.data(), input.size(), &out.buffer, out.length, max_output);
}

// A gzip member of `n` zero bytes, made in pieces.
std::string zeros_member(std::size_t n)
{
    z_stream stream{};
    // Window bits of 31 are zlib's 15 plus 16, the 16 asking for a gzip header and trailer.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // One block of zeros serves as input for each round, so a large body never has to exist in
    // memory.
    const std::string chunk(1 << 20, '\0');
    std::string out;
    std::vector<char> room(1 << 16);
    std::size_t left = n;
    int flush = Z_NO_FLUSH;
    // Runs at least once, so that n of 0 also reaches Z_FINISH. For 64 MiB + 1 it takes 64 full
    // chunks and then a single byte with Z_FINISH.
    do {
        const std::size_t take = std::min(left, chunk.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        stream.avail_in = uInt(take);
        // A room filled to the end may mean that deflate holds more output, so it is called again
        // until some space stays free.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(room.data());
            stream.avail_out = uInt(room.size());
            deflate(&stream, flush);
            out.append(room.data(), room.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

class GzipRoundTripTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GzipRoundTripTest, incompressibleInputFitsTheBoundAndComesBack)
{
    // The length doubles as the seed, so each size has its own repeatable content.
    const std::string input = random_bytes(GetParam(), unsigned(GetParam()));
    const std::string packed = compress(input);
    EXPECT_LE(packed.size(), kqwf::gzip_compress_bound(input.size()));
    Inflated out;
    uncompress(packed, out);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.text(), input);
    // The terminating 0 byte lies just past the length and is not counted in it.
    EXPECT_EQ(out.buffer[out.length], '\0');
}

// Tiny inputs, where the wrapper outweighs the data, then lengths at and beside powers of two.
INSTANTIATE_TEST_SUITE_P(GzipTest, GzipRoundTripTest,
                         ::testing::Values(1, 2, 17, 100, 4096, 16383, 16384, 65537, 300000));

TEST(GzipTest, boundMatchesZlibGzipBoundAndLeavesRoomForWrapper)
{
    EXPECT_EQ(kqwf::gzip_compress_bound(1), 26u);
    for (uLong n : {0ul, 1ul, 2ul, 100ul, 4096ul, 1000000ul}) {
        // Set up with the gzip wrapper, so that deflateBound counts the header and trailer too.
        z_stream stream{};
        ASSERT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
        EXPECT_GE(kqwf::gzip_compress_bound(n), deflateBound(&stream, n)) << n;
        deflateEnd(&stream);
    }
}

TEST(GzipTest, tinyJsonObjectCompressesWithinTheBound)
{
    // The packed form is longer than the two bytes of input, since header and trailer alone take
    // 18; room the size of the input would not do.
    const std::string packed = compress("{}");
    Inflated out;
    uncompress(packed, out);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.text(), "{}");
}

TEST(GzipTest, memberHeaderCarriesNoFlagsTimeOrSystem)
{
    const std::string packed = compress("hello hello hello");
    // A ten byte header and an eight byte trailer are the least a member can have.
    ASSERT_GE(packed.size(), 18u);
    // The explicit length is needed: without it the string would end at the first zero byte, after
    // three characters.
    const std::string expected("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x00", 10);
    EXPECT_EQ(packed.substr(0, 10), expected);
}

TEST(GzipTest, emptyOrNullInputIsRefused)
{
    char room[64];
    std::size_t length = sizeof room;
    // A valid pointer with length 0, then a null pointer with a length: either one is enough for a
    // refusal.
    EXPECT_EQ(kqwf::gzip_compress("x", 0, room, length), -1);
    EXPECT_EQ(kqwf::gzip_compress(nullptr, 5, room, length), -1);
}

TEST(GzipTest, oneByteNeedsMoreThanFourteenBytesOfRoom)
{
    char room[64];
    std::size_t length = 14;
    {
        // The inner scope ends the capture before the call that should succeed.
        ovtest::StdoutCapture quiet;
        EXPECT_NE(kqwf::gzip_compress("a", 1, room, length), 0);
    }
    // The length is both input and output, so the room is stated afresh after the failed call.
    length = sizeof room;
    EXPECT_EQ(kqwf::gzip_compress("a", 1, room, length), 0);
    // 10 bytes of header, 3 of deflate data and 8 of trailer.
    EXPECT_EQ(length, 21u);
}

TEST(GzipTest, fullOutputReportsTheInputLeft)
{
    // Random bytes cannot shrink to 1000, so the output fills after part of the input is taken and
    // the count left falls strictly between 0 and 200000.
    const std::string input = random_bytes(200000, 7);
    std::string room(1000, '\0');
    std::size_t length = room.size();
    ovtest::StdoutCapture quiet;
    const int left = kqwf::gzip_compress(input.data(), input.size(), room.data(), length);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, int(input.size()));
}

TEST(GzipTest, zlibWrappedDataIsRejectedAndBufferFreed)
{
    // compress2 writes a zlib header and checksum around the deflate data, not the gzip ones.
    const std::string input = "not a gzip member, only zlib";
    std::string packed(compressBound(input.size()), '\0');
    uLongf packedLength = packed.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                        reinterpret_cast<const Bytef*>(input.data()), input.size(), 6),
              Z_OK);
    packed.resize(packedLength);
    Inflated out;
    out.buffer = static_cast<char*>(std::malloc(8)); // an earlier buffer of the caller
    out.length = 8;
    // Starts just before the call, as the whole captured text is compared.
    ovtest::StdoutCapture capture;
    uncompress(packed, out);
    EXPECT_EQ(capture.take(), "zlib: invalid or incomplete deflate data\n");
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.length, 0u);
}

TEST(GzipTest, malformedInputsFailCleanly)
{
    std::string corrupted = compress(random_bytes(5000, 3));
    // The header ends at index 9, so 20 and 21 lie in the compressed data. An XOR with a nonzero
    // value changes the byte whatever it was.
    corrupted[20] = char(corrupted[20] ^ 0x55);
    corrupted[21] = char(corrupted[21] ^ 0x55);
    for (const std::string& input : {std::string("garbage that is not gzip"), std::string(), corrupted}) {
        Inflated out;
        ovtest::StdoutCapture quiet;
        uncompress(input, out);
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.buffer, nullptr);
        EXPECT_EQ(out.length, 0u);
    }
}

// A named way to damage a member. The lambdas capture nothing, so they convert to the plain
// function pointer.
struct CutCase {
    const char* name;
    // Makes the input from a whole member of 5000 random bytes.
    std::string (*cut)(const std::string& member);
};

class GzipCutTest : public ::testing::TestWithParam<CutCase> {};

// Input that does not end in a whole member with a matching trailer is never a result.
TEST_P(GzipCutTest, incompleteOrUncheckedMemberFails)
{
    const std::string member = compress(random_bytes(5000, 7));
    Inflated out;
    ovtest::StdoutCapture quiet;
    uncompress(GetParam().cut(member), out);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.length, 0u);
}

// The trailer is four bytes of checksum, then four of body length, so dropping 8 removes it and
// dropping 3 leaves part of the length. In secondMemberCut the first member is whole, yet its
// output must not be returned.
INSTANTIATE_TEST_SUITE_P(
    GzipTest, GzipCutTest,
    ::testing::Values(
        CutCase{"trailerMissing", [](const std::string& m) { return m.substr(0, m.size() - 8); }},
        CutCase{"trailerHalf", [](const std::string& m) { return m.substr(0, m.size() - 3); }},
        CutCase{"cutMidStream", [](const std::string& m) { return m.substr(0, m.size() / 2); }},
        CutCase{"headerOnly", [](const std::string& m) { return m.substr(0, 10); }},
        CutCase{"wrongChecksum",
                [](const std::string& m) {
                    std::string bad = m;
                    // Sixth from the end is inside the checksum, which takes the eighth to the
                    // fifth.
                    bad[bad.size() - 6] = char(bad[bad.size() - 6] ^ 1);
                    return bad;
                }},
        CutCase{"wrongLength",
                [](const std::string& m) {
                    std::string bad = m;
                    // The last byte is the highest of the little-endian length, so 5000 becomes
                    // 16782216.
                    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
                    return bad;
                }},
        CutCase{"secondMemberCut", [](const std::string& m) { return m + m.substr(0, m.size() - 8); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GzipTest, concatenatedMembersAreAllInflated)
{
    Inflated out;
    uncompress(compress("first, ") + compress("second"), out);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.text(), "first, second");
}

TEST(GzipTest, bytesAfterTheMemberAreIgnored)
{
    Inflated out;
    // The last four bytes are "junk" here, not a length.
    uncompress(compress("first member") + "trailing junk", out);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.text(), "first member");
}

// An input whose last four bytes may mislead, with the body that must still come out.
struct SizingCase {
    const char* name;
    std::string input;
    std::string expected;
};

class GzipSizingTest : public ::testing::TestWithParam<SizingCase> {};

// The output is sized from the last four bytes of the input: when they are not
// the whole body's length (several members, junk after the member), the
// buffer grows, also when all input is taken while output is still due.
TEST_P(GzipSizingTest, bodyComesOutWholeWhateverTheLastFourBytesSay)
{
    Inflated out;
    uncompress(GetParam().input, out);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.text(), GetParam().expected);
}

// In bigFirstMember the last four bytes say 4, the length of "tail", while the body has 1048580
// bytes. In junkSaysFourGigabytes they say 4294967295, far beyond the cap, and the small body must
// still succeed.
INSTANTIATE_TEST_SUITE_P(
    GzipTest, GzipSizingTest,
    ::testing::Values(
        SizingCase{"bigFirstMember", zeros_member(1 << 20) + compress("tail"),
                   std::string(1 << 20, '\0') + "tail"},
        SizingCase{"junkSaysZero", zeros_member(1 << 20) + std::string(4, '\0'), std::string(1 << 20, '\0')},
        SizingCase{"junkSaysFourGigabytes", compress("small") + std::string(4, '\xff'), "small"},
        SizingCase{"exactLength", compress(random_bytes(8192, 3)), random_bytes(8192, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GzipTest, outputUpToTheCapSucceeds)
{
    Inflated out;
    // The cap is inclusive, and the added 0 byte does not count towards it.
    uncompress(zeros_member(4096), out, 4096);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.length, 4096u);
}

TEST(GzipTest, bombBeyondTheCapFailsWithoutTheWholeOutput)
{
    Inflated out;
    ovtest::StdoutCapture quiet;
    // A sound member of 16 MiB against a cap of 1 MiB: only the cap can make it fail.
    uncompress(zeros_member(16u << 20), out, 1u << 20);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.length, 0u);
}

TEST(GzipTest, defaultCapStopsAnOversizedMember)
{
    Inflated out;
    ovtest::StdoutCapture quiet;
    // One byte over the default cap, which applies because max_output is left out.
    uncompress(zeros_member(kqwf::kGzipMaxOutput + 1), out);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.buffer, nullptr);
}

} // namespace
} // namespace gzip_test
