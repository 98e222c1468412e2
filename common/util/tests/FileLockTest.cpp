#include "common/util/FileLock.h"

#include "common/util/OHelperSystem.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process; its result is the child's exit code. The
// child is killed by an alarm after a few seconds, so a hang fails the test.
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(FileLockTest, secondProcessFailsAtOnce)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("account.lock");
    FileLock lock;
    ASSERT_TRUE(lock.Lock(path));
    EXPECT_EQ(0, inChild([&] {
                  FileLock other;
                  return other.Lock(path) ? 1 : 0;
              }));
    EXPECT_EQ(0, inChild([&] {
                  OHelper::fs::file f;
                  return f.open(OHelper::fs::path(path), OHelper::fs::file::generic_write, true) ? 1 : 0;
              }));
}

TEST(FileLockTest, otherProcessLocksAfterUnlock)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("account.lock");
    {
        FileLock lock;
        ASSERT_TRUE(lock.Lock(path));
        lock.Unlock();
        EXPECT_FALSE(ovtest::fileExists(path));
        EXPECT_FALSE(lock.IsHeld(path));
    }
    EXPECT_EQ(0, inChild([&] {
                  FileLock other;
                  return other.Lock(path) && other.IsHeld(path) ? 0 : 1;
              }));
    // The child's lock went with its process: the file is free again.
    FileLock again;
    EXPECT_TRUE(again.Lock(path));
}

TEST(FileLockTest, lockFileHoldsTheThreadId)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("id.lock");
    ovtest::writeFile(path, "0000000000000000000000tail");
    FileLock lock;
    ASSERT_TRUE(lock.Lock(path));
    const std::string id = std::to_string(OHelper::GetThreadId());
    const std::string content = ovtest::readFile(path);
    EXPECT_EQ(id, content.substr(0, id.size()));
    EXPECT_EQ("tail", content.substr(content.size() - 4)); // not truncated
}

TEST(FileLockTest, secondLockKeepsTheFirst)
{
    ovtest::TempDir dir;
    const std::string a = dir.file("a.lock");
    const std::string b = dir.file("b.lock");
    FileLock lock;
    ASSERT_TRUE(lock.Lock(a));
    EXPECT_TRUE(lock.Lock(a));
    EXPECT_TRUE(lock.Lock(dir.path() + "/./a.lock")); // same path, other text
    EXPECT_FALSE(lock.Lock(b));
    EXPECT_TRUE(lock.IsHeld(a));
    EXPECT_FALSE(lock.IsHeld(b));
    EXPECT_FALSE(ovtest::fileExists(b));
}

TEST(FileLockTest, destructorReleasesAndDeletes)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("d.lock");
    {
        FileLock lock;
        ASSERT_TRUE(lock.Lock(path));
        EXPECT_TRUE(ovtest::fileExists(path));
    }
    EXPECT_FALSE(ovtest::fileExists(path));
}

TEST(FileLockTest, lockInAMissingFolderFails)
{
    ovtest::TempDir dir;
    FileLock lock;
    EXPECT_FALSE(lock.Lock(dir.file("none/x.lock")));
    EXPECT_FALSE(lock.IsHeld(dir.file("none/x.lock")));
}

} // namespace
