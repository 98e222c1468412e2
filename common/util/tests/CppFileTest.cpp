/*
 * Exercises the file wrapper on real files in a temporary folder: open, write, read back, close.
 * Reading starts at the current position and yields text up to the first zero byte, while the size
 * counts all bytes. The failure cases pin that an object without an open file gives neutral
 * results instead of crashing.
 */
#include "common/util/CppFile.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace cpp_file_test {

namespace {

using ovtest::TempDir;

TEST(CppFileTest, writesAndReadsBack)
{
    TempDir dir;
    const std::string path = dir.file("\xE9\x85\x8D\xE7\xBD\xAE.ini"); // UTF-8 name
    {
        CppFile file;
        ASSERT_TRUE(file.Open(path, "wb"));
        // The result is 1 for any non-empty text here, 10 bytes or 4, so it is not a byte count.
        EXPECT_EQ(1, file.Write("key=value\n"));
        EXPECT_EQ(1, file.Write("more"));
        EXPECT_NE(nullptr, file.GetHandle());
    }
    // The writer has gone out of scope by now, so its buffered text must already be on disk for
    // this second object.
    CppFile file;
    ASSERT_TRUE(file.Open(path, "rb"));
    EXPECT_EQ(14, file.Size());
    EXPECT_EQ("key=value\nmore", file.ReadAll());
}

TEST(CppFileTest, readAllStopsAtAZeroByte)
{
    TempDir dir;
    // The explicit length 7 carries the zero byte and the three letters after it into the file.
    ovtest::writeFile(dir.file("z"), std::string("abc\0def", 7));
    CppFile file;
    ASSERT_TRUE(file.Open(dir.file("z"), "rb"));
    EXPECT_EQ(7, file.Size());
    EXPECT_EQ("abc", file.ReadAll());
}

TEST(CppFileTest, sizeKeepsThePosition)
{
    TempDir dir;
    ovtest::writeFile(dir.file("f"), "0123456789");
    CppFile file;
    ASSERT_TRUE(file.Open(dir.file("f"), "rb"));
    std::fseek(file.GetHandle(), 4, SEEK_SET);
    EXPECT_EQ(10, file.Size());
    EXPECT_EQ(4, std::ftell(file.GetHandle()));
    EXPECT_EQ("456789", file.ReadAll());
}

TEST(CppFileTest, closedOrEmptyWritesNothing)
{
    TempDir dir;
    CppFile file;
    EXPECT_EQ(0, file.Write("x"));
    EXPECT_EQ("", file.ReadAll());
    ASSERT_TRUE(file.Open(dir.file("e"), "wb"));
    EXPECT_EQ(0, file.Write(""));
    file.Close();
    EXPECT_EQ(nullptr, file.GetHandle());
    // A second Close on an already closed object has to be harmless.
    file.Close();
}

TEST(CppFileTest, failedOpenReportsErrno)
{
    TempDir dir;
    CppFile file;
    ovtest::StdoutCapture capture;
    EXPECT_FALSE(file.Open(dir.file("missing/x"), "rb"));
    EXPECT_EQ("_wfopen_s error: " + std::to_string(ENOENT) + "\n", capture.take());
    EXPECT_EQ(nullptr, file.GetHandle());
}

} // namespace

} // namespace cpp_file_test
