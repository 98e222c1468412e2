/*
 * Tests the low-level file handle: opening, moving, reading, writing, and advisory locks on top.
 * Two separate rules are covered. Opening itself decides who may share a file, with a writer
 * excluding everybody and readers admitting readers; lock() then arbitrates between handles that
 * are already open. Both work per handle, so two objects in one process are enough to provoke a
 * conflict. Failures show as false, 0 or -1, and for locks the reason is in errno.
 */
#include "common/util/FsFile.h"

#include "testing/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fs_file_test {

namespace {

namespace fs = OHelper::fs;
using fs::file;

class FsFileTest : public ::testing::Test {
protected:
    fs::path at(const char* name) const { return fs::path(m_dir.file(name)); }
    // The fixture is built anew for each test, so file names can repeat without tests seeing each
    // other's files.
    ovtest::TempDir m_dir;
};

TEST_F(FsFileTest, lockWithoutHandleIsBadDescriptor)
{
    file f;
    // Cleared first, so that the expected code can only come from the call under test.
    errno = 0;
    EXPECT_EQ(-1, f.lock(file::lock_exclusive));
    EXPECT_EQ(EBADF, errno);
}

TEST_F(FsFileTest, openCreatesOnlyWhenAsked)
{
    file f;
    EXPECT_FALSE(f.open(at("new"), file::generic_write, false));
    EXPECT_TRUE(f.open(at("new"), file::generic_write, true));
    EXPECT_TRUE(f.is_open());
    // An object that already has a handle refuses to open again, even for the same file.
    EXPECT_FALSE(f.open(at("new"), file::generic_write, true)); // already holds one
}

TEST_F(FsFileTest, readWriteAndPositions)
{
    file f;
    ASSERT_TRUE(f.open(at("data"), file::generic_read | file::generic_write, true));
    EXPECT_EQ(5u, f.write("hello", 5));
    EXPECT_TRUE(f.flush());
    // The end is judged by position against size, without a read that fails first: after writing 5
    // bytes the position is 5.
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(5, f.position());
    EXPECT_TRUE(f.seek(1));
    EXPECT_FALSE(f.eof());
    char buffer[8] = {};
    // Eight bytes are requested but only four remain after position 1. The zeroed buffer
    // terminates the text for the comparison below.
    EXPECT_EQ(4u, f.read(buffer, sizeof buffer));
    EXPECT_STREQ("ello", buffer);
    EXPECT_TRUE(f.eof());
    EXPECT_TRUE(f.seek_to_begin());
    EXPECT_EQ(0, f.position());
    EXPECT_TRUE(f.seek_to_end());
    EXPECT_EQ(5, f.position());
    f.close();
    EXPECT_FALSE(f.is_open());
    // A closed file reports its end, so a loop that reads until eof stops.
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(0u, f.read(buffer, 1));
    EXPECT_EQ(0u, f.write("x", 1));
}

TEST_F(FsFileTest, writerSharesWithNobody)
{
    ovtest::writeFile(m_dir.file("s"), "x");
    file writer, other;
    ASSERT_TRUE(writer.open(at("s"), file::generic_write, false));
    EXPECT_FALSE(other.open(at("s"), file::generic_read, false));
    EXPECT_FALSE(other.open(at("s"), file::generic_write, false));
    writer.close();
    EXPECT_TRUE(other.open(at("s"), file::generic_write, false));
}

TEST_F(FsFileTest, readersShareWithReadersOnly)
{
    ovtest::writeFile(m_dir.file("r"), "x");
    file a, b, writer;
    ASSERT_TRUE(a.open(at("r"), file::generic_read, false));
    EXPECT_TRUE(b.open(at("r"), file::generic_read, false));
    EXPECT_FALSE(writer.open(at("r"), file::generic_write, false));
}

TEST_F(FsFileTest, exclusiveNoWaitFailsAtOnceWhenHeldElsewhere)
{
    ovtest::writeFile(m_dir.file("l"), "x");
    file a, b;
    // Both are opened for reading because a writer would keep the second handle out before any
    // lock could be tried.
    ASSERT_TRUE(a.open(at("l"), file::generic_read, false));
    ASSERT_TRUE(b.open(at("l"), file::generic_read, false));
    EXPECT_EQ(0, a.lock(file::lock_shared));
    EXPECT_EQ(0, b.lock(file::lock_shared | file::lock_nowait));
    errno = 0;
    // The handle a still holds its shared lock, so b cannot become exclusive and, with
    // lock_nowait, must fail instead of waiting.
    EXPECT_EQ(-1, b.lock(file::lock_exclusive | file::lock_nowait));
    EXPECT_EQ(EWOULDBLOCK, errno);
    EXPECT_EQ(0, a.lock(file::lock_unlock));
    EXPECT_EQ(0, b.lock(file::lock_exclusive | file::lock_nowait));
    EXPECT_EQ(-1, a.lock(file::lock_shared | file::lock_nowait));
    EXPECT_EQ(EWOULDBLOCK, errno);
    // Closing releases the lock.
    b.close();
    EXPECT_EQ(0, a.lock(file::lock_exclusive | file::lock_nowait));
}

TEST_F(FsFileTest, lockCanChangeBetweenSharedAndExclusive)
{
    file f;
    ASSERT_TRUE(f.open(at("c"), file::generic_write, true));
    // The same handle changes its lock in place; if its own shared lock counted as a conflict, the
    // next call would fail.
    EXPECT_EQ(0, f.lock(file::lock_shared));
    EXPECT_EQ(0, f.lock(file::lock_exclusive | file::lock_nowait));
    EXPECT_EQ(0, f.lock(file::lock_shared | file::lock_nowait));
}

TEST_F(FsFileTest, unknownLockCodesAreInvalid)
{
    file f;
    ASSERT_TRUE(f.open(at("u"), file::generic_write, true));
    for (int code : {0, 3, 4, 12, 16}) {
        // Reset in each round, or the EINVAL of the previous code would satisfy the check.
        errno = 0;
        EXPECT_EQ(-1, f.lock(code)) << code;
        EXPECT_EQ(EINVAL, errno) << code;
    }
}

} // namespace

} // namespace fs_file_test
