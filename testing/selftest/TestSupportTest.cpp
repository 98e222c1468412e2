/*
 * Covers the small helpers other tests lean on: temporary directories, captured standard output,
 * and log files read as lines of words.
 */
#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ovtest;

TEST(TestSupportTest, tempDirIsRemovedWithItsFiles)
{
    // Declared outside the block so that the path can still be checked after the directory object
    // is destroyed.
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        writeFile(dir.file("a.txt"), "x");
        EXPECT_TRUE(fileExists(dir.file("a.txt")));
    }
    EXPECT_FALSE(fileExists(path));
}

TEST(TestSupportTest, stdoutCaptureTakesWhatWasPrinted)
{
    StdoutCapture capture;
    std::printf("hello %d", 7);
    EXPECT_EQ(capture.take(), "hello 7");
}

TEST(TestSupportTest, logReaderSplitsCrLfLines)
{
    TempDir dir;
    writeFile(dir.file("x.log"), "one\r\ntwo words\r\n");
    const auto lines = readLogLines(dir.file("x.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "two words");
    EXPECT_TRUE(logHasLine(lines, {"two", "words"}));
    // Both words are in the log, but on different lines, and one line has to hold them all.
    EXPECT_FALSE(logHasLine(lines, {"one", "two"}));
}
