#include "setup/platform/InstallTarget.h"

#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace install_target_test {
namespace {

using setup::TargetCheck;

struct TargetCase {
    const char* name;
    const char* folder; // below the test's folder; a leading '!' keeps it relative
    int64_t needed;
    TargetCheck expected;
};

class InstallTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(InstallTargetTest, checksWithoutLeavingATrace)
{
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("file"), "x");
    ovtest::TempDir elsewhere;
    ASSERT_EQ(0, ::symlink(elsewhere.path().c_str(), dir.file("link").c_str()));
    const std::string folder =
        GetParam().folder[0] == '!' ? std::string(GetParam().folder + 1) : dir.file(GetParam().folder);
    EXPECT_EQ(GetParam().expected, setup::CheckInstallTarget(folder, GetParam().needed));
    // A folder that can be written is made, and no test file stays in it;
    // a refused name is not made at all.
    const bool made = GetParam().expected == TargetCheck::kOk || GetParam().expected == TargetCheck::kNoRoom;
    EXPECT_EQ(made || GetParam().expected == TargetCheck::kLink, ovtest::fileExists(folder));
    if (made) {
        EXPECT_TRUE(ovtest::listFolder(folder).empty());
    }
    EXPECT_TRUE(ovtest::listFolder(elsewhere.path()).empty());
}

// Root installs into a folder of its own or of the user it acts for, never
// into one a third user owns (who could change what root writes there).
TEST(InstallTargetOwnerTest, rootRefusesAFolderOfAThirdUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
    env.unset("PKEXEC_UID");
    env.set("SUDO_UID", "65534");
    for (const auto& [owner, expected] :
         {std::pair<uid_t, TargetCheck>{0, TargetCheck::kOk}, {65534, TargetCheck::kOk}, {12345, TargetCheck::kOwner}}) {
        const std::string folder = dir.file("Orvan" + std::to_string(owner));
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
        ASSERT_EQ(0, ::chown(folder.c_str(), owner, owner));
        EXPECT_EQ(expected, setup::CheckInstallTarget(folder, 0)) << owner;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, InstallTargetTest,
    ::testing::Values(TargetCase{"missingFolderIsMade", "a/b/Orvan/", 1000, TargetCheck::kOk},
                      TargetCase{"relative", "!relative/Orvan", 0, TargetCheck::kNotAbsolute},
                      TargetCase{"empty", "!", 0, TargetCheck::kNotAbsolute},
                      TargetCase{"quote", "my \"apps\"", 0, TargetCheck::kQuote},
                      TargetCase{"underAFile", "file/Orvan", 0, TargetCheck::kCannotCreate},
                      TargetCase{"link", "link", 0, TargetCheck::kLink},
                      TargetCase{"linkWithSlash", "link/", 0, TargetCheck::kLink},
                      TargetCase{"noRoom", "Orvan", INT64_MAX / 2, TargetCheck::kNoRoom}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace install_target_test
