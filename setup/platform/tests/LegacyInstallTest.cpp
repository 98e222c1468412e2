#include "setup/platform/LegacyInstall.h"

#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace legacy_install_test {
namespace {

using namespace setup;

namespace {

// Writes a file, making its folders first.
void put(const std::string& path, const std::string& content)
{
    ASSERT_TRUE(setup::MakeDirs(path));
    ovtest::writeFile(path, content);
}

TEST(LegacyInstallTest, deletesTheSixteenOldFilesAndReportsEach)
{
    ovtest::TempDir dir;
    const std::string folder = dir.file("old");
    for (const std::string& name : LegacyFiles())
        put(folder + "/" + name, "x");
    put(folder + "/Rsc/keep.png", "x");
    std::vector<std::pair<std::string, int>> reports;
    DeleteFilesIn(folder, LegacyFiles(), [&](const std::string& path, int error) {
        reports.push_back({path, error});
    });
    ASSERT_EQ(16u, reports.size());
    EXPECT_EQ(folder + "/Rsc/ICON.png", reports.front().first);
    EXPECT_EQ(folder + "/CrashSender1300.exe", reports.back().first);
    for (const auto& report : reports)
        EXPECT_EQ(0, report.second) << report.first;
    EXPECT_EQ((std::vector<std::string>{"Rsc"}), ovtest::listFolder(folder));
    EXPECT_EQ((std::vector<std::string>{"keep.png"}), ovtest::listFolder(folder + "/Rsc"));
    reports.clear();
    DeleteFilesIn(folder + "/", {"update.exe"}, [&](const std::string& path, int error) {
        reports.push_back({path, error});
    });
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{folder + "/update.exe", ENOENT}}), reports);
}

TEST(LegacyInstallTest, readsTheOldFolderAndRemovesTheOldKeys)
{
    ovtest::TempDir dir;
    RegistryFile registry(dir.file("registry.ini"));
    std::string folder = "kept";
    EXPECT_FALSE(ReadLegacyInstallPath(registry, folder));
    ASSERT_TRUE(
        registry.WriteString(RegHive::CurrentUser, kLegacyProductKey, kLegacyInstallPathValue, "/old"));
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan",
                                     "DisplayName", "Orvan"));
    ASSERT_TRUE(ReadLegacyInstallPath(registry, folder));
    EXPECT_EQ("/old/", folder);
    RemoveLegacyKeys(registry);
    EXPECT_FALSE(registry.KeyExists(RegHive::CurrentUser, kLegacyProductKey));
    EXPECT_FALSE(registry.KeyExists(RegHive::LocalMachine,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan"));
}

TEST(LegacyInstallTest, deletesTheShortcutsAndTheEmptyProgramsFolder)
{
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
    env.set("HOME", dir.path());
    env.set("XDG_DATA_HOME", dir.file("data"));
    env.set("XDG_CONFIG_HOME", dir.file("config"));
    EXPECT_EQ(dir.file("Desktop/Orvan.desktop"), DesktopShortcutPath());
    EXPECT_EQ(dir.file("data/applications/Orvan/Orvan.desktop"), ProgramsShortcutPath());
    put(DesktopShortcutPath(), "x");
    put(ProgramsShortcutPath(), "x");
    DeleteLegacyShortcuts();
    EXPECT_FALSE(ovtest::fileExists(DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(dir.file("data/applications/Orvan")));
    EXPECT_TRUE(ovtest::fileExists(dir.file("data/applications")));
}

} // namespace

} // namespace
} // namespace legacy_install_test
