/*
 * Checks how a process that root runs on behalf of a user takes on that user's identity: SUDO_UID
 * or PKEXEC_UID names the user, adopting the environment replaces root's home and XDG folders, and
 * registry and desktop files are then written with the user's rights. The fixture clears both
 * variables first, so a test sets just the one it is about. The tests that stand in for sudo or
 * pkexec need root and are skipped without it.
 */
#include "setup/platform/InvokingUser.h"

#include "setup/platform/DesktopEntry.h"
#include "setup/platform/RegistryFile.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace invoking_user_test {
namespace {

uid_t ownerOf(const std::string& path)
{
    // lstat looks at the entry itself and not at a link's target. A missing path gives uid_t(-1),
    // which is neither 0 nor 65534, so a file that was never written fails the owner checks below.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

class InvokingUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test run that was itself started through sudo or pkexec would carry these, and the
        // process would no longer count as acting for itself.
        env.unset("SUDO_UID");
        env.unset("PKEXEC_UID");
        // What adopting the user's environment changes is put back afterwards.
        for (const char* name : {"HOME", "USER", "LOGNAME"})
            env.set(name, std::getenv(name) ? std::getenv(name) : "");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.unset(name);
    }
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
};

TEST_F(InvokingUserTest, aProcessOfItsOwnActsForItself)
{
    setup::InvokingUser user;
    ASSERT_TRUE(setup::FindInvokingUser(user));
    EXPECT_FALSE(user.other);
    EXPECT_EQ(::getuid(), setup::InvokingUserId());
    env.set("HOME", dir.path());
    ASSERT_TRUE(setup::AdoptInvokingUserEnvironment());
    EXPECT_EQ(dir.path(), std::getenv("HOME"));
}

// Root run through sudo writes the user's entries as that user: the files are
// the user's, and where the user may not write, nothing is written.
TEST_F(InvokingUserTest, rootThroughSudoWritesTheUsersEntriesAsTheUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwuid(65534);
    ASSERT_NE(nullptr, nobody);
    // Copied at once, because getpwuid returns storage that a later lookup may overwrite.
    const std::string nobodyHome = nobody->pw_dir;
    env.set("SUDO_UID", "65534");
    // A leftover of root's that would send the user's settings into root's folder; adopting has to
    // remove it.
    env.set("XDG_CONFIG_HOME", "/root/.config");
    EXPECT_EQ(65534u, setup::InvokingUserId());
    ASSERT_TRUE(setup::AdoptInvokingUserEnvironment());
    EXPECT_EQ(nobodyHome, std::getenv("HOME"));
    EXPECT_EQ(nullptr, std::getenv("XDG_CONFIG_HOME"));

    const std::string users = dir.file("users");
    ASSERT_EQ(0, ::mkdir(users.c_str(), 0755));
    // The umask cuts the mode given to mkdir, so the write permission for others is set
    // separately.
    ASSERT_EQ(0, ::chmod(users.c_str(), 0777));
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    setup::RegistryFile registry(users + "/config/orvan/registry.ini");
    ASSERT_TRUE(registry.WriteString(setup::RegHive::CurrentUser, "Software\\Orvan", "InstallPath", "/opt/Orvan"));
    EXPECT_EQ(65534u, ownerOf(registry.Path()));
    EXPECT_EQ(65534u, ownerOf(users + "/config/orvan"));
    ASSERT_TRUE(setup::WriteDesktopEntry(users + "/Desktop/Orvan.desktop", "/opt/Orvan/Orvan", "/opt/Orvan"));
    EXPECT_EQ(65534u, ownerOf(users + "/Desktop/Orvan.desktop"));
    // A folder only root may write is the user's no more than any other.
    ASSERT_EQ(0, ::mkdir(dir.file("rootonly").c_str(), 0755));
    // Root could write into this 0755 folder, so the refusal shows that the attempt was made with
    // the user's rights.
    EXPECT_FALSE(setup::WriteDesktopEntry(dir.file("rootonly/Orvan.desktop"), "/opt/Orvan/Orvan", ""));
    EXPECT_FALSE(ovtest::fileExists(dir.file("rootonly/Orvan.desktop")));
    // Back to root afterwards.
    ovtest::writeFile(dir.file("rootonly/after"), "x");
    EXPECT_EQ(0u, ownerOf(dir.file("rootonly/after")));
}

TEST_F(InvokingUserTest, anUnknownInvokingUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // An id that no account is expected to have: the lookup fails, and both calls report that.
    env.set("PKEXEC_UID", "4000000");
    setup::InvokingUser user;
    EXPECT_FALSE(setup::FindInvokingUser(user));
    EXPECT_FALSE(setup::AdoptInvokingUserEnvironment());
}

} // namespace
} // namespace invoking_user_test
