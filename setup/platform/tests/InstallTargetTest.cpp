#include "setup/platform/InstallTarget.h"

#include "setup/platform/SetupFiles.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    const std::string folder =
        GetParam().folder[0] == '!' ? std::string(GetParam().folder + 1) : dir.file(GetParam().folder);
    EXPECT_EQ(GetParam().expected, setup::CheckInstallTarget(folder, GetParam().needed));
    // A folder that can be written is made, and no test file stays in it;
    // a refused name is not made at all.
    const bool made = GetParam().expected == TargetCheck::kOk || GetParam().expected == TargetCheck::kNoRoom;
    EXPECT_EQ(made, ovtest::fileExists(folder));
    if (made) {
        EXPECT_TRUE(ovtest::listFolder(folder).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, InstallTargetTest,
    ::testing::Values(TargetCase{"missingFolderIsMade", "a/b/Orvan/", 1000, TargetCheck::kOk},
                      TargetCase{"relative", "!relative/Orvan", 0, TargetCheck::kNotAbsolute},
                      TargetCase{"empty", "!", 0, TargetCheck::kNotAbsolute},
                      TargetCase{"quote", "my \"apps\"", 0, TargetCheck::kQuote},
                      TargetCase{"underAFile", "file/Orvan", 0, TargetCheck::kCannotCreate},
                      TargetCase{"noRoom", "Orvan", INT64_MAX / 2, TargetCheck::kNoRoom}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace install_target_test
