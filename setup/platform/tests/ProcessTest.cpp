#include "setup/platform/ProcessList.h"
#include "setup/platform/ProcessStart.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pwd.h>
#include <chrono>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace process_test {
namespace {

using namespace setup;

namespace {

using ovtest::installStandIn;
using ovtest::waitForRecord;

class ProcessTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so lingering copies are still cleaned up.
    void TearDown() override { ovtest::endLingering(started); }
    int startLingering(const std::string& path)
    {
        // The pid is stored before it is returned, so TearDown knows of it whatever the test does
        // next.
        started.push_back(ovtest::startLingering(path));
        return started.back();
    }
    std::vector<int> find(const std::string& name)
    {
        std::vector<int> pids;
        FindProcessesByName(name, pids);
        // Sorted because the tests compare whole lists and should not depend on the order in which
        // processes are found.
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    ovtest::TempDir dir;
    // Holds the pids TearDown still has to end; a test that reaps one itself must take it out.
    std::vector<int> started;
};

TEST_F(ProcessTest, findsEveryCopyWhateverTheNameCase)
{
    ::mkdir(dir.file("a").c_str(), 0755);
    ::mkdir(dir.file("b").c_str(), 0755);
    std::vector<int> pids{startLingering(installStandIn(dir.file("a"), "OrvanStandIn")),
                          startLingering(installStandIn(dir.file("b"), "ORVANSTANDIN"))};
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, find("orvanstandin"));
    EXPECT_EQ(pids, find("OrvanStandIn"));
    // One letter short finds nothing, so the whole name has to match and not just its beginning.
    EXPECT_TRUE(find("OrvanStandI").empty());
    EXPECT_TRUE(find("").empty());
}

TEST_F(ProcessTest, readsTheImagePathAndEndsTheProcess)
{
    const std::string path = installStandIn(dir.path(), "Orvan");
    const int pid = startLingering(path);
    std::string image;
    ASSERT_TRUE(GetProcessImagePath(pid, image));
    EXPECT_EQ(path, image);
    EXPECT_TRUE(EnableDebugPrivilege(pid));
    ASSERT_TRUE(EndProcess(pid, 2000));
    int status = 0;
    // The process is a child of this test, so it stays a zombie until it is reaped here, and the
    // status tells which signal ended it.
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Once reaped, the pid may be reused by an unrelated process, so TearDown must not see it.
    started.clear();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGTERM, WTERMSIG(status));
    const std::vector<int> left = find("Orvan");
    // Other programs called Orvan may be running on the machine, so only this pid has to be
    // absent.
    EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), pid));
}

TEST_F(ProcessTest, startsTheProgramWithItsArgumentsAndNoShell)
{
    const std::string path = installStandIn(dir.path(), "Orvan");
    // A shell would split "two words", expand $HOME and cut at the semicolon; the record must show
    // three unchanged arguments, one per line.
    ASSERT_TRUE(StartProcessAtIntegrity(kIntegrityMedium, path, {"/noupd", "two words", "$HOME;x"}, true));
    EXPECT_EQ("/noupd\ntwo words\n$HOME;x\n", waitForRecord(path + ".args"));
    EXPECT_EQ(std::to_string(::getuid()) + "\n", waitForRecord(path + ".uid"));
}

TEST_F(ProcessTest, unknownLevelStartsNothing)
{
    const std::string path = installStandIn(dir.path(), "Orvan");
    // Taken before the attempts, so that only children started by them are counted below.
    const std::set<long> children = ovtest::childIds();
    EXPECT_FALSE(StartProcessAtIntegrity(3, path, {"/noupd"}, true));
    EXPECT_FALSE(StartProcessAtIntegrity(-1, path, {"/noupd"}, true));
    // Here the level is valid but the program does not exist, which must be reported as a failure
    // too.
    EXPECT_FALSE(StartProcessAtIntegrity(kIntegrityMedium, dir.file("missing"), {}, true));
    EXPECT_EQ(0, ovtest::childrenStartedSince(children));
    EXPECT_FALSE(ovtest::fileExists(path + ".args"));
}

// Started through sudo or pkexec, the updater runs as root: the client it
// starts runs as the user who asked, never as root.
TEST_F(ProcessTest, mediumLevelHandsRootBackToTheInvokingUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = installStandIn(dir.path(), "Orvan");
    ovtest::ScopedEnv env;
    // With SUDO_UID gone, PKEXEC_UID alone names the invoking user.
    env.unset("SUDO_UID");
    env.set("PKEXEC_UID", "65534");
    ASSERT_TRUE(StartProcessAtIntegrity(kIntegrityMedium, path, {"/noupd"}, true));
    EXPECT_EQ("65534\n", waitForRecord(path + ".uid"));
    ::unlink((path + ".uid").c_str());
    // The old record was deleted first, otherwise the wait below could read the earlier 65534.
    // PKEXEC_UID is still set, yet the high level stays root.
    ASSERT_TRUE(StartProcessAtIntegrity(kIntegrityHigh, path, {}, true));
    EXPECT_EQ("0\n", waitForRecord(path + ".uid"));
    env.set("PKEXEC_UID", "4000000"); // no such user: nothing starts
    ::unlink((path + ".uid").c_str());
    EXPECT_FALSE(StartProcessAtIntegrity(kIntegrityMedium, path, {}, true));
    EXPECT_FALSE(ovtest::fileExists(path + ".uid"));
}

// The client started for the user gets the user's own home and folders, not
// the ones root's environment names.
TEST_F(ProcessTest, theChildOfAnotherUserGetsThatUsersFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = installStandIn(dir.path(), "Orvan");
    ovtest::ScopedEnv env;
    // The reverse of the test above: here SUDO_UID alone names the user.
    env.unset("PKEXEC_UID");
    env.set("SUDO_UID", "65534");
    env.set("HOME", "/root");
    // Root's folders are planted in the environment so that a child that merely inherited it would
    // give itself away.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.set(name, std::string("/root/.") + name);
    env.set("XDG_RUNTIME_DIR", "/run/user/0");
    ASSERT_TRUE(StartProcessAtIntegrity(kIntegrityMedium, path, {}, true));
    const passwd* nobody = ::getpwuid(65534);
    ASSERT_NE(nullptr, nobody);
    // The record must be exactly this one line, with the home taken from the user database instead
    // of the planted /root.
    EXPECT_EQ("HOME=" + std::string(nobody->pw_dir) + "\n", waitForRecord(path + ".env"));
}

TEST_F(ProcessTest, shellRunMakesTheFileExecutableAndStartsIt)
{
    const std::string path = dir.file("setup.run");
    // Only the bytes are copied and the mode is then set to 0644, so the start can succeed only if
    // ShellRun adds the execute permission.
    ovtest::writeFile(path, ovtest::readFile(ovtest::standInProgram()));
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(ShellRun(path, {"--quiet"}));
    EXPECT_EQ("--quiet\n", waitForRecord(path + ".args"));
    EXPECT_FALSE(ShellRun(dir.file("missing.run"), {}));
    // A folder exists and can carry execute bits, but it is not a program and must be refused.
    EXPECT_FALSE(ShellRun(dir.path(), {}));
}

} // namespace

} // namespace
} // namespace process_test
