/*
 * Exercises the clean-up after an older installation: its list of files, its registry keys, its
 * shortcuts, and then all of them together through RemoveLegacyInstall. The folders and the
 * registry file lie in a temporary folder, and where shortcuts are involved HOME and the XDG
 * variables point there too. Deletions are watched through callbacks that receive a path and an
 * error number, 0 meaning the file was removed.
 */
#include "setup/platform/LegacyInstall.h"

#include "setup/platform/DesktopEntry.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

#include <set>

namespace legacy_install_test {
namespace {

using namespace setup;

namespace {

// Writes a file, making its folders first.
void put(const std::string& path, const std::string& content)
{
    // The part after the last slash is taken as the file's name, so just the folders above it are
    // made. A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(setup::MakeDirs(path));
    ovtest::writeFile(path, content);
}

TEST(LegacyInstallTest, deletesTheSixteenOldFilesAndReportsEach)
{
    ovtest::TempDir dir;
    const std::string folder = dir.file("old");
    for (const std::string& name : LegacyFiles())
        put(folder + "/" + name, "x");
    // Not on the list, so it has to survive in the same folder from which the listed ICON.png is
    // deleted.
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
    // The folder comes with a slash at its end this time, and the reported path must still have a
    // single one. update.exe is not there at this point, so the report carries ENOENT: a missing
    // file is reported and not passed over.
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
    // The old product has keys in both hives, one for the user and one for the machine, and
    // RemoveLegacyKeys has to clear both.
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan",
                                     "DisplayName", "Orvan"));
    ASSERT_TRUE(ReadLegacyInstallPath(registry, folder));
    // Stored as "/old" and returned as "/old/", so that a file name can be appended directly.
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
    // The desktop path follows HOME and the programs path follows XDG_DATA_HOME, so both deletions
    // stay inside the temporary folder.
    EXPECT_EQ(dir.file("Desktop/Orvan.desktop"), DesktopShortcutPath());
    EXPECT_EQ(dir.file("data/applications/Orvan/Orvan.desktop"), ProgramsShortcutPath());
    put(DesktopShortcutPath(), "x");
    put(ProgramsShortcutPath(), "x");
    DeleteLegacyShortcuts();
    EXPECT_FALSE(ovtest::fileExists(DesktopShortcutPath()));
    // The product's own folder goes with its last entry, while the applications folder above it
    // stays although nothing is left in it.
    EXPECT_FALSE(ovtest::fileExists(dir.file("data/applications/Orvan")));
    EXPECT_TRUE(ovtest::fileExists(dir.file("data/applications")));

    // An entry that starts the kept folder's client stays; one of another
    // folder (whose name only begins the same) goes.
    ASSERT_TRUE(WriteDesktopEntry(DesktopShortcutPath(), "/opt/Orvan/Orvan", "/opt/Orvan"));
    ASSERT_TRUE(WriteDesktopEntry(ProgramsShortcutPath(), "/opt/Orvan2/Orvan", "/opt/Orvan2"));
    DeleteLegacyShortcuts("/opt/Orvan/");
    EXPECT_TRUE(ovtest::fileExists(DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(ProgramsShortcutPath()));
}

// The clean-up both the installer and the updater run after an install: each
// older folder once; the package's files leave it unless it is where the
// package was installed.
struct CleanupCase {
    const char* name;
    const char* previous;  // below the test's folder, "" for none
    const char* legacyKey; // the old product key's folder, "" for none
    const char* installed; // the install folder
    // The successful deletions in order, as the callback's kind letter, a space and the path below
    // the test's folder. In the cases below "d" goes with a file of the old list (update.exe) and
    // "m" with a file of the package (Orvan).
    std::vector<std::string> deleted;
};

class LegacyCleanupTest : public ::testing::TestWithParam<CleanupCase> {};

TEST_P(LegacyCleanupTest, cleansEachOlderFolderOnceAfterTheInstall)
{
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
    env.set("HOME", dir.path());
    env.set("XDG_DATA_HOME", dir.file("data"));
    ASSERT_TRUE(ovtest::buildClientPackage(dir.path(), "client")); // Orvan, config/app.cfg
    // Both folders get the same four files: the client, the settings, an old file and one of the
    // user's own. A case that names only one folder thereby also shows that the other is left
    // alone.
    for (const char* folder : {"a", "b"})
        for (const char* name : {"Orvan", "config/app.cfg", "update.exe", "notes.txt"})
            put(dir.file(folder) + "/" + name, "x");
    RegistryFile registry(dir.file("registry.ini"));
    if (*GetParam().legacyKey) {
        ASSERT_TRUE(registry.WriteString(RegHive::CurrentUser, kLegacyProductKey, kLegacyInstallPathValue,
                                         dir.file(GetParam().legacyKey)));
    }
    put(DesktopShortcutPath(), "x");
    LegacyCleanup cleanup;
    cleanup.package = dir.file("client.msi");
    cleanup.installFolder = dir.file(GetParam().installed);
    std::vector<std::string> before;
    std::vector<std::string> deleted;
    cleanup.beforeDelete = [&](const std::string& folder) { before.push_back(folder); };
    // Failures are left out, since the old files that a folder lacks would only add ENOENT
    // entries. The path is cut after the test's folder and its slash, which turns kind m and
    // "<dir>/a/Orvan" into "m a/Orvan".
    cleanup.report = [&](char kind, const std::string& path, int error) {
        if (error == 0)
            deleted.push_back(std::string(1, kind) + " " + path.substr(dir.path().size() + 1));
    };
    RemoveLegacyInstall(registry, *GetParam().previous ? dir.file(GetParam().previous) : "", cleanup);
    EXPECT_EQ(GetParam().deleted, deleted);
    // A set drops repeats, so equal sizes mean that no folder was announced twice.
    EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), before.size());
    EXPECT_FALSE(registry.KeyExists(RegHive::CurrentUser, kLegacyProductKey));
    EXPECT_FALSE(ovtest::fileExists(DesktopShortcutPath()));
    EXPECT_TRUE(ovtest::fileExists(dir.file("a/notes.txt")));
    // The user's settings stay with the old folder.
    EXPECT_TRUE(ovtest::fileExists(dir.file("a/config/app.cfg")));
}

// installedOverThePrevious writes the same folder once as "a/" and once as "a", and the two must
// be recognised as one: Orvan is the new client there and stays, while update.exe still goes.
// oldKeyNamesThePrevious reaches folder a in two ways and expects it to be cleaned once.
INSTANTIATE_TEST_SUITE_P(
    Folders, LegacyCleanupTest,
    ::testing::Values(CleanupCase{"previousElsewhere", "a", "", "new", {"d a/update.exe", "m a/Orvan"}},
                      CleanupCase{"installedOverThePrevious", "a/", "", "a", {"d a/update.exe"}},
                      CleanupCase{"previousAndOldKey",
                                  "a",
                                  "b",
                                  "new",
                                  {"d a/update.exe", "m a/Orvan", "d b/update.exe", "m b/Orvan"}},
                      CleanupCase{"oldKeyNamesThePrevious", "a", "a", "new", {"d a/update.exe", "m a/Orvan"}},
                      CleanupCase{"none", "", "", "new", {}}),
    [](const ::testing::TestParamInfo<CleanupCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace legacy_install_test
