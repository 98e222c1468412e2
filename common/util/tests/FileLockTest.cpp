/*
 * Tests a lock between processes that is tied to a file on disk. Forked children compete with the
 * parent, because the point is what another process sees; they report through their exit codes or
 * through shared memory. The lock file appears when the lock is taken and is deleted on Unlock or
 * destruction, and one object holds at most one path at a time. The race test checks that this
 * deletion does not let two processes in together.
 */
#include "common/util/FileLock.h"

#include "common/util/OHelperSystem.h"
#include "testing/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace file_lock_test {

namespace {

// Runs body in a child process; its result is the child's exit code. The
// child is killed by an alarm after a few seconds, so a hang fails the test.
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    // The child must leave through _exit: it then skips the exit handlers copied from the parent
    // and never returns into the test runner.
    if (pid == 0) {
        ::alarm(5);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal is mapped above 100 to keep it apart from the small codes the bodies return:
    // SIGALRM, 14 on Linux, gives 114.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(FileLockTest, secondProcessFailsAtOnce)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("account.lock");
    FileLock lock;
    ASSERT_TRUE(lock.Lock(path));
    // The child returns 1 if it gets the lock, so 0 means it was refused.
    EXPECT_EQ(0, inChild([&] {
                  FileLock other;
                  return other.Lock(path) ? 1 : 0;
              }));
    // A plain open for writing is refused too, even though it asks for no lock itself.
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
    // The old text is longer than the id, so writing the id over its front must leave the tail in
    // place.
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
    // Another path is refused while the first is held, and the refusal must come before b is
    // created, as the last check shows.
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

TEST(FileLockTest, processesTakingAndLeavingTheLockNeverHoldItTogether)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("race.lock");
    // Shared with the children: how many hold the lock now, and the worst seen.
    auto* shared = static_cast<std::atomic<int>*>(::mmap(
        nullptr, 3 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // Ordinary variables would be copied at fork; this shared mapping lets all children update the
    // same three counters.
    ASSERT_NE(shared, MAP_FAILED);
    std::atomic<int>& holders = *new (shared) std::atomic<int>(0);
    std::atomic<int>& most = *new (shared + 1) std::atomic<int>(0);
    std::atomic<int>& taken = *new (shared + 2) std::atomic<int>(0);
    std::vector<pid_t> children;
    for (int c = 0; c < 4; ++c) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(20);
            for (int i = 0; i < 300; ++i) {
                FileLock lock;
                // A refused attempt is simply skipped, so the test needs the taken counter to
                // prove that the lock was ever obtained.
                if (!lock.Lock(path))
                    continue;
                // The new value includes this process, so a 2 here means that two hold the lock at
                // once.
                const int now = ++holders;
                // Raises the maximum without losing a concurrent update: a failed exchange reloads
                // seen, and the loop ends once seen is at least now or the store succeeds.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                ++taken;
                // The count must drop before Unlock; otherwise the next process could enter, count
                // 2 and report an overlap that never happened.
                --holders;
                lock.Unlock();
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Exactly 1 is expected: 0 would mean that nobody entered, 2 or more that holders overlapped.
    EXPECT_EQ(1, most.load());
    EXPECT_GT(taken.load(), 0);
    ::munmap(shared, 3 * sizeof(std::atomic<int>));
}

TEST(FileLockTest, lockInAMissingFolderFails)
{
    ovtest::TempDir dir;
    FileLock lock;
    // Lock creates a missing file but not a missing folder.
    EXPECT_FALSE(lock.Lock(dir.file("none/x.lock")));
    EXPECT_FALSE(lock.IsHeld(dir.file("none/x.lock")));
}

} // namespace

} // namespace file_lock_test
