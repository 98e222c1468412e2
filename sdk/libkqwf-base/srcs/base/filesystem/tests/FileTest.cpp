/*
 * Exercises fs::file on real files in a temporary directory: reading, writing, seeking and the
 * end-of-file test first, then lock(). The lock tests open one file through two handles, so that a
 * lock taken by the first can be seen to block or admit the second. One test repeats this with a
 * forked child process.
 */
#include "base/filesystem/file.h"
#include "base/filesystem/path.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace file_test {
namespace {

namespace {

namespace fs = kqwf::filesystem;
using ovtest::TempDir;

class FileTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return fs::path(m_dir.file(name)); }
    TempDir m_dir;
};

TEST_F(FileTest, newFileIsClosed)
{
    fs::file f;
    EXPECT_FALSE(f.is_open());
    // A file that was never opened counts as at its end, and reads and writes on it move zero
    // bytes.
    EXPECT_TRUE(f.eof());
    char buffer[4];
    EXPECT_EQ(f.read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(f.write("x", 1), 0u);
    EXPECT_FALSE(f.seek(0));
}

TEST_F(FileTest, openingMissingFileForReadFailsWithWarning)
{
    fs::file f;
    ovtest::StdoutCapture capture;
    // With false as the last argument a missing file is not created, so open fails and its warning
    // lands in the captured stdout. Error 2 is ENOENT.
    EXPECT_FALSE(f.open(at("missing"), fs::GENERIC_READ, false));
    const std::string out = capture.take();
    EXPECT_NE(out.find("[WARN]"), std::string::npos) << out;
    EXPECT_NE(out.find("open(" + m_dir.file("missing") + ") failed, error=2"), std::string::npos) << out;
    EXPECT_FALSE(f.is_open());
}

TEST_F(FileTest, writesReadsAndSeeks)
{
    fs::file f;
    ASSERT_TRUE(f.open(at("data"), fs::GENERIC_WRITE, true));
    EXPECT_TRUE(f.open(at("other"), fs::GENERIC_WRITE, true));  // already open: no change
    EXPECT_EQ(f.write("hello world", 11), 11u);
    // The write leaves the position at 11, the size of the file.
    EXPECT_TRUE(f.eof());
    ASSERT_TRUE(f.seek(6));
    EXPECT_FALSE(f.eof());
    char buffer[16] = {};
    // From position 6 only 5 of the 16 requested bytes remain; the zeroed buffer supplies the
    // terminator for the string comparison.
    EXPECT_EQ(f.read(buffer, sizeof(buffer)), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_TRUE(f.eof());
    f.flush();
    f.close();
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(ovtest::readFile(m_dir.file("data")), "hello world");
    // The second open returned true but must not have created its file.
    EXPECT_FALSE(ovtest::fileExists(m_dir.file("other")));
}

TEST_F(FileTest, eofKeepsPosition)
{
    ovtest::writeFile(m_dir.file("empty"), "");
    ovtest::writeFile(m_dir.file("abc"), "abc");
    fs::file empty;
    ASSERT_TRUE(empty.open(at("empty"), fs::GENERIC_READ, false));
    EXPECT_TRUE(empty.eof());
    fs::file f;
    ASSERT_TRUE(f.open(at("abc"), fs::GENERIC_READ, false));
    char c = 0;
    ASSERT_EQ(f.read(&c, 1), 1u);
    EXPECT_FALSE(f.eof());
    // Reading 'b' here proves that the eof() call before it did not consume a byte or move the
    // position.
    ASSERT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, 'b');
    EXPECT_TRUE(f.seek_end());
    EXPECT_TRUE(f.eof());
}

// Both handles are opened separately on the same file, and neither holds a lock when a test body
// starts.
class FileLockTest : public FileTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_first.open(at("lock"), fs::GENERIC_WRITE, true));
        ASSERT_TRUE(m_second.open(at("lock"), fs::GENERIC_WRITE, true));
    }
    fs::file m_first;
    fs::file m_second;
};

// A held value of 0 means that the first handle takes no lock. expectedErrno is compared only when
// the expected result is not 0.
struct LockCase {
    const char* name;
    int held;       // operation of the first handle
    int attempt;    // operation of the second handle
    int expected;
    int expectedErrno;
};

class FileLockTableTest : public FileLockTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(FileLockTableTest, secondHandleSeesFirstHandlesLock)
{
    const LockCase& c = GetParam();
    if (c.held) {
        ASSERT_EQ(m_first.lock(c.held), 0);
    }
    // Cleared so that a value left by an earlier call cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(m_second.lock(c.attempt), c.expected);
    if (c.expected != 0) {
        EXPECT_EQ(errno, c.expectedErrno);
    }
}

// The codes combine as bits: 1 is shared, 2 exclusive, 8 unlock, and adding 4 makes a conflict
// fail with EWOULDBLOCK instead of waiting. Combinations that do not name exactly one operation,
// such as 3 (1 + 2), 4 alone or 9 (8 + 1), give EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Operations, FileLockTableTest,
    ::testing::Values(
        LockCase{"exclusiveBlocksExclusive", 2, 6, -1, EWOULDBLOCK},
        LockCase{"exclusiveBlocksShared", 2, 5, -1, EWOULDBLOCK},
        LockCase{"sharedBlocksExclusive", 1, 6, -1, EWOULDBLOCK},
        LockCase{"sharedAllowsShared", 1, 5, 0, 0},
        LockCase{"unlockAlwaysSucceeds", 2, 8, 0, 0},
        LockCase{"unlockNonBlockingSucceeds", 0, 12, 0, 0},
        LockCase{"freeFileLocks", 0, 6, 0, 0},
        LockCase{"unknownCode", 0, 3, -1, EINVAL},
        LockCase{"nonBlockAlone", 0, 4, -1, EINVAL},
        LockCase{"unlockPlusShared", 0, 9, -1, EINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileLockTest, closedFileFailsWithBadDescriptor)
{
    fs::file closed;
    errno = 0;
    EXPECT_EQ(closed.lock(1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(FileLockTest, unlockAndCloseReleaseTheLock)
{
    ASSERT_EQ(m_first.lock(2), 0);
    ASSERT_EQ(m_first.lock(8), 0);
    EXPECT_EQ(m_second.lock(6), 0);
    // Closing without an unlock must release the lock as well, or the next call would fail.
    m_second.close();
    EXPECT_EQ(m_first.lock(6), 0);
}

TEST_F(FileLockTest, relockingOneHandleReplacesItsLock)
{
    ASSERT_EQ(m_first.lock(2), 0);
    // The exclusive lock becomes a shared one, so the shared request of the second handle is
    // admitted.
    ASSERT_EQ(m_first.lock(1), 0);
    EXPECT_EQ(m_second.lock(5), 0);
}

TEST_F(FileLockTest, blockingLockWaitsForRelease)
{
    ASSERT_EQ(m_first.lock(2), 0);
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        EXPECT_EQ(m_second.lock(2), 0);
        locked = true;
    });
    // This holds whether or not the thread has started yet: it cannot get past lock(2) while the
    // first handle keeps its lock, so no delay is needed.
    EXPECT_FALSE(locked.load());
    ASSERT_EQ(m_first.lock(8), 0);
    waiter.join();
    EXPECT_TRUE(locked.load());
    // The second handle still holds the exclusive lock it waited for.
    EXPECT_EQ(m_first.lock(6), -1);
}

TEST_F(FileLockTest, otherProcessFailsAtOnce)
{
    ASSERT_EQ(m_first.lock(2), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens the file anew, because a descriptor inherited through fork shares the
        // parent's lock and would not conflict with it.
        fs::file f;
        if (!f.open(at("lock"), fs::GENERIC_WRITE, false))
            ::_exit(2);
        ::_exit(f.lock(6) == -1 && errno == EWOULDBLOCK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status is meaningful only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

} // namespace
} // namespace file_test
