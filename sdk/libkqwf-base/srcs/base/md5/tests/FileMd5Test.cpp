/*
 * Checks the file digest against real files in a temporary directory: known text, failure results,
 * progress calls and the chunk size table. The larger files are compared with OpenSSL's MD5 of the
 * same bytes held in memory. The fixture fills the output buffer with a marker word before each
 * test, so a test can tell whether the call wrote to it.
 */
#include "base/md5/file_md5.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace file_md5_test {
namespace {

using ovtest::TempDir;
using ovtest::writeFile;

// Hashes the whole input in one call, independent of the chunked reading under test. EVP_Digest
// sets n to the digest length, 16 for MD5, giving 32 digits.
std::string openSslUpperHex(const std::string& input)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(input.data(), input.size(), digest, &n, EVP_md5(), nullptr);
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < n; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

// user must point to a std::vector<float>; each call appends one value, so order and repeats stay
// visible.
void recordPercent(float percent, void* user)
{
    static_cast<std::vector<float>*>(user)->push_back(percent);
}

class FileMd5Test : public ::testing::Test {
protected:
    TempDir m_dir;
    // Larger than the 33 bytes a digest needs, so passing a smaller text_size exercises the check
    // and not the real array size.
    char m_text[40];
    void SetUp() override { std::strcpy(m_text, "untouched"); }
};

TEST_F(FileMd5Test, digestsFileInUpperCase)
{
    writeFile(m_dir.file("abc"), "abc");
    // 33 is the smallest accepted size: 32 digits and the terminator.
    EXPECT_TRUE(kqwf::file_md5(m_dir.file("abc").c_str(), m_text, 33));
    EXPECT_STREQ(m_text, "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(FileMd5Test, emptyFileLeavesTextUntouched)
{
    writeFile(m_dir.file("empty"), "");
    EXPECT_TRUE(kqwf::file_md5(m_dir.file("empty").c_str(), m_text, sizeof(m_text)));
    EXPECT_STREQ(m_text, "untouched");
}

// 32 bytes would hold the digits but not the terminating 0, so the call must fail before writing.
TEST_F(FileMd5Test, smallTextBufferFails)
{
    writeFile(m_dir.file("abc"), "abc");
    EXPECT_FALSE(kqwf::file_md5(m_dir.file("abc").c_str(), m_text, 32));
    EXPECT_STREQ(m_text, "untouched");
}

TEST_F(FileMd5Test, missingFileFailsWithWarning)
{
    // The capture has to exist before the call to catch its output. The digest code prints nothing
    // itself; the warning comes from the filesystem calls it makes.
    ovtest::StdoutCapture capture;
    EXPECT_FALSE(kqwf::file_md5(m_dir.file("missing").c_str(), m_text, sizeof(m_text)));
    EXPECT_NE(capture.take().find("[WARN]"), std::string::npos);
    EXPECT_STREQ(m_text, "untouched");
}

TEST_F(FileMd5Test, directoryEndsWithoutDigest)
{
    // Either return value is accepted here, since the expression is only true for success together
    // with changed text. What must hold is that no digest is written.
    EXPECT_FALSE(kqwf::file_md5(m_dir.path().c_str(), m_text, sizeof(m_text))
                 && std::strcmp(m_text, "untouched") != 0);
    EXPECT_STREQ(m_text, "untouched");
}

// 300 bytes fit in one 8192-byte chunk, so progress goes from 0 straight to 100 in a single call.
TEST_F(FileMd5Test, smallFileReportsHundredOnce)
{
    writeFile(m_dir.file("f"), std::string(300, 'z'));
    std::vector<float> calls;
    EXPECT_TRUE(kqwf::file_md5_progress(m_dir.file("f").c_str(), m_text, 33, recordPercent, &calls));
    EXPECT_EQ(calls, std::vector<float>{100.0f});
}

// 1 MiB is read in 8192-byte chunks of about 0.78 percent each. The first full chunk rounds down
// to 0 and is not reported; the second reaches 1.
TEST_F(FileMd5Test, progressRisesByWholePercents)
{
    std::string data(1 << 20, '\0');
    // i * 31 alone repeats every 256 bytes as a char; adding i >> 9 shifts the pattern every 512
    // bytes, so neighbouring chunks differ and a repeated one would change the digest.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + (i >> 9));
    writeFile(m_dir.file("big"), data);
    std::vector<float> calls;
    ASSERT_TRUE(kqwf::file_md5_progress(m_dir.file("big").c_str(), m_text, 33, recordPercent, &calls));
    EXPECT_EQ(std::string(m_text), openSslUpperHex(data));
    ASSERT_FALSE(calls.empty());
    EXPECT_GE(calls.front(), 1.0f);
    EXPECT_EQ(calls.back(), 100.0f);
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i], calls[i - 1]);
}

TEST_F(FileMd5Test, largeSparseFileMatchesOpenSsl)
{
    const std::string file = m_dir.file("sparse");
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Four bytes at offset 10485756 make the file exactly 10485760 bytes long, the first size read
    // in 102400-byte chunks. That is 102 full chunks and a last one of 40960 bytes. The hole
    // before them reads as zeros, as in the string below.
    ASSERT_EQ(::pwrite(fd, "tail", 4, 10485756), 4);
    ::close(fd);
    std::string data(10485760, '\0');
    std::memcpy(&data[10485756], "tail", 4);
    EXPECT_TRUE(kqwf::file_md5(file.c_str(), m_text, 33));
    EXPECT_EQ(std::string(m_text), openSslUpperHex(data));
}

struct ChunkCase {
    const char* name;
    uint64_t size;
    size_t chunk;
};

class FileMd5ChunkTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(FileMd5ChunkTest, chunkDependsOnFileSize)
{
    EXPECT_EQ(kqwf::file_md5_chunk_size(GetParam().size), GetParam().chunk);
}

// Sizes sit at the limits and just below several of them; a size equal to a limit belongs to the
// larger chunk. 1ull << 40 does not fit 32 bits, so it also shows the comparison is 64-bit. The
// names become test name suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileMd5ChunkTest,
    ::testing::Values(ChunkCase{"empty", 0, 8192},
                      ChunkCase{"below10MiB", 10485759, 8192},
                      ChunkCase{"at10MiB", 10485760, 102400},
                      ChunkCase{"below100MiB", 104857599, 102400},
                      ChunkCase{"at100MiB", 104857600, 1048576},
                      ChunkCase{"at500MiB", 524288000, 4194304},
                      ChunkCase{"below1GiB", 1073741823, 4194304},
                      ChunkCase{"at1GiB", 1073741824, 8388608},
                      ChunkCase{"huge", 1ull << 40, 8388608}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

} // namespace file_md5_test
