/*
 * Tests the installer's engine without its window, from single progress records up to whole
 * installs. The first tests call the handlers and actions directly; the later ones give
 * InstallWorker an InstallerEnv made of a package in memory, a registry kept in a file and a
 * package installer, and collect what it posts. InstallSession supplies the earlier location that
 * the worker is to clean up. Files go to scratch folders, and the fixture points HOME and the XDG
 * variables there before a worker runs. The closing tests check what must stay unchanged when an
 * install is refused or when registry entries name folders of another user.
 */
#include "setup/installer/InstallActions.h"
#include "setup/installer/InstallProgress.h"
#include "setup/installer/InstallSession.h"
#include "setup/installer/InstallWorker.h"
#include "setup/installer/InstallerNames.h"
#include "setup/platform/DesktopEntry.h"
#include "setup/platform/IPackageInstaller.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/upgrade/FolderSnapshot.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace installer_engine_test {

namespace {

// Writes a file, making its folders first.
void put(const std::string& path, const std::string& content)
{
    // MakeDirs makes the folders up to the last slash, so the file name itself does not become a
    // folder. A failed assertion here leaves put() but not the test that called it.
    ASSERT_TRUE(setup::MakeDirs(path));
    ovtest::writeFile(path, content);
}

using Posted = std::vector<std::pair<uint32_t, uintptr_t>>;

// Progress records -------------------------------------------------------

struct ProgressCase {
    const char* name;
    // What the percents are measured against; 0 means there is nothing to measure, and no percent
    // is reported.
    int64_t total;
    std::vector<std::string> records;
    // The reported percents in order, repeats included; empty when the callback must not run.
    std::vector<int> percents;
};

class InstallProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(InstallProgressTest, turnsRecordsIntoPercents)
{
    InstallProgress progress;
    progress.total = GetParam().total;
    std::vector<int> seen;
    progress.onPercent = [&](int percent) { seen.push_back(percent); };
    // Each record is followed by an error message whose text looks like a tick of 999. If the
    // handler read the text without checking the message type, the percents would jump.
    for (const std::string& record : GetParam().records) {
        EXPECT_EQ(setup::msi::kIdOk,
                  InstallProgressHandler(&progress, setup::msi::kMessageProgress, record.c_str()));
        // Other messages change nothing and are answered with continue too.
        EXPECT_EQ(setup::msi::kIdOk,
                  InstallProgressHandler(&progress, setup::msi::kMessageError, "1: 2 2: 999"));
    }
    EXPECT_EQ(GetParam().percents, seen);
}

// Field 1 selects the kind of record: 0 resets, 1 sets up or makes a step, 2 is a tick. Percents
// come from the case's total, not from the reset's own count: after a reset to 500, a step of 100
// gives 10 because the total is 1000. A reset with 1 in field 3 counts down, so 250 of 1000 leaves
// 75. Records that move nothing still report the current value, hence the repeated 10 and 30. The
// result is not capped: 1500 ticks of 1000 give 150.
INSTANTIATE_TEST_SUITE_P(
    Records, InstallProgressTest,
    ::testing::Values(
        ProgressCase{
            "nothingBeforeANonZeroReset", 1000, {"1: 2 2: 100", "1: 0 2: 0 3: 0", "1: 1 2: 50 3: 1"}, {}},
        ProgressCase{"backwardResetStartsFull",
                     1000,
                     {"1: 0 2: 1000 3: 1", "1: 2 2: 250", "1: 1 2: 250 3: 1"},
                     {100, 75, 50}},
        ProgressCase{"actionDataMovesOnlyWhenAsked",
                     1000,
                     {"1: 0 2: 500 3: 0", "1: 1 2: 100 3: 1", "1: 1 2: 100 3: 0", "1: 2 2: 200", "1: 3 2: 7"},
                     {0, 10, 10, 30, 30}},
        ProgressCase{"moreTicksThanBytes", 1000, {"1: 0 2: 10 3: 0", "1: 2 2: 1500"}, {0, 150}},
        ProgressCase{"noTotalNoPercent", 0, {"1: 0 2: 10 3: 0", "1: 2 2: 5"}, {}}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// Folders, session, shortcut, start with the session -----------------------

TEST(InstallActionsTest, makeDirectoriesTakesAbsolutePathsOnly)
{
    ovtest::TempDir dir;
    EXPECT_FALSE(MakeDirectories(""));
    EXPECT_FALSE(MakeDirectories("relative/Orvan"));
    EXPECT_TRUE(MakeDirectories(dir.file("a/b/Orvan")));
    EXPECT_TRUE(ovtest::fileExists(dir.file("a/b/Orvan")));
    // A folder that already exists counts as success, with or without the closing slash.
    EXPECT_TRUE(MakeDirectories(dir.file("a/b/Orvan/")));
    put(dir.file("file"), "x");
    // A regular file in the middle of the path cannot become a folder, so the call has to report
    // failure.
    EXPECT_FALSE(MakeDirectories(dir.file("file/sub")));
}

struct LocationCase {
    const char* name;
    // Hive, key, value name and value, written to an empty registry before the lookup.
    std::vector<std::tuple<setup::RegHive, std::string, std::string, std::string>> values;
    const char* expected;
};

class PreviousLocationTest : public ::testing::TestWithParam<LocationCase> {};

// The session is given only the registry and the product code, so the expected folder has to come
// from the values written here.
TEST_P(PreviousLocationTest, comesFromTheUninstallKeyElseTheOldKey)
{
    ovtest::TempDir dir;
    setup::RegistryFile registry(dir.file("registry.ini"));
    for (const auto& [hive, key, name, value] : GetParam().values)
        ASSERT_TRUE(registry.WriteString(hive, key, name, value));
    InstallSession session;
    session.FindPreviousLocation(registry, installer::kProductCode);
    EXPECT_EQ(GetParam().expected, session.PreviousLocation());
}

const std::string kUninstall =
    std::string(setup::LocalPackageInstaller::kUninstallKey) + "\\" + installer::kProductCode;
const auto kMachine = setup::RegHive::LocalMachine;
const auto kUser = setup::RegHive::CurrentUser;

// The uninstall key wins over the old one. It also wins when it exists without an InstallLocation:
// "keyWithoutValue" expects an empty result, not "/old". The old key counts only when the
// uninstall key is absent. In "tooLong" the slash and 259 letters make a path of 260 characters,
// which is dropped whole and not cut short.
INSTANTIATE_TEST_SUITE_P(
    Keys, PreviousLocationTest,
    ::testing::Values(
        LocationCase{"none", {}, ""},
        LocationCase{"installLocation",
                     {{kMachine, kUninstall, "InstallLocation", "/opt/Orvan/"},
                      {kUser, "Software\\Orvan", "InstallPath", "/old"}},
                     "/opt/Orvan/"},
        LocationCase{"oldInstallPath", {{kUser, "Software\\Orvan", "InstallPath", "/old"}}, "/old"},
        LocationCase{"keyWithoutValue",
                     {{kMachine, kUninstall, "DisplayName", "Orvan"},
                      {kUser, "Software\\Orvan", "InstallPath", "/old"}},
                     ""},
        LocationCase{
            "tooLong", {{kUser, "Software\\Orvan", "InstallPath", "/" + std::string(259, 'a')}}, ""}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

TEST(InstallActionsTest, autostartEntryFollowsTheCheckBox)
{
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", dir.file("config"));
    const std::string entry = setup::AutostartEntryPath("Orvan");
    // The folder has a space in its name, so the Exec line works only if the program's path is
    // quoted. It is passed without a closing slash here and with one below; both must lead to the
    // same entry.
    SetAutostart(dir.file("my apps/Orvan"), true);
    EXPECT_NE(std::string::npos,
              ovtest::readFile(entry).find("Exec=\"" + dir.file("my apps/Orvan/Orvan") + "\"\n"));
    SetAutostart(dir.file("my apps/Orvan/"), false);
    EXPECT_FALSE(ovtest::fileExists(entry));
}

TEST(InstallActionsTest, shortcutStartsTheClientInItsFolder)
{
    ovtest::TempDir dir;
    // Neither folder exists yet: CreateShortcut has to make the one for the entry, and the program
    // it names need not be there.
    ASSERT_TRUE(CreateShortcut(dir.file("app/Orvan"), dir.file("Desktop/Orvan.desktop")));
    const std::string entry = ovtest::readFile(dir.file("Desktop/Orvan.desktop"));
    EXPECT_NE(std::string::npos, entry.find("Exec=\"" + dir.file("app/Orvan") + "\"\n"));
    // Path sets the working directory the desktop starts the program in, here the folder that
    // holds it.
    EXPECT_NE(std::string::npos, entry.find("Path=" + dir.file("app") + "\n"));
}

TEST(InstallActionsTest, clientStartsByAbsolutePathOnly)
{
    ovtest::TempDir dir;
    const std::string program = ovtest::installStandIn(dir.path(), "Orvan");
    // An empty or relative folder is refused, as it would be resolved against whatever directory
    // the installer happens to run in.
    EXPECT_FALSE(StartClient(""));
    EXPECT_FALSE(StartClient("relative/"));
    ASSERT_TRUE(StartClient(dir.path()));
    EXPECT_NE("", ovtest::waitForRecord(program + ".uid"));
}

// The worker over the package installer of this platform -------------------

class InstallWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any worker runs, so that shortcut, autostart and data paths resolve inside
        // the scratch folder and not in the home of whoever runs the tests.
        env.set("HOME", dir.path());
        env.set("XDG_DATA_HOME", dir.file("data"));
        env.set("XDG_CONFIG_HOME", dir.file("config"));
        ASSERT_TRUE(setup::MakeDirs(dir.file("pkg/")));
        ASSERT_TRUE(ovtest::buildClientPackage(dir.file("pkg"), "client"));
        package = ovtest::readFile(dir.file("pkg/client.msi"));
    }
    // The result points into the fixture's package, registry and installer. It is valid as long as
    // those live and package is not reassigned.
    InstallerEnv Env()
    {
        InstallerEnv e;
        e.packageInstaller = &msi;
        e.registry = &registry;
        e.package = package.data();
        e.packageSize = package.size();
        e.dataFolder = dir.file("data");
        e.productCode = ovtest::kClientProductCode;
        return e;
    }
    InstallWorker::Post Recorder()
    {
        // The list has no lock. After Start() it may be read only once Join() has returned; Run()
        // works on the calling thread, so the list can be read straight afterwards.
        return [this](uint32_t msg, uintptr_t wp) { posted.push_back({msg, wp}); };
    }
    std::string target() const { return dir.file("Orvan/"); }
    // Where the worker unpacks the package before installing it, below the dataFolder given in
    // Env().
    std::string packageFile() const { return dir.file("data/Orvan/temp/setup.msi"); }

    // The order of these members matters: registry takes its path from dir and msi keeps working
    // with registry, so each must be built after, and destroyed before, the one it uses.
    ovtest::TempDir dir;
    ovtest::ScopedEnv env;
    std::string package;
    setup::RegistryFile registry{dir.file("config/orvan/registry.ini")};
    setup::LocalPackageInstaller msi{registry};
    Posted posted;
};

TEST_F(InstallWorkerTest, cleansTheOldInstallationAndInstallsWithProgress)
{
    const std::string old = dir.file("old");
    // The old folder gets every file of the legacy list plus three more, to show that the clean-up
    // goes by known names and does not empty the folder.
    for (const std::string& name : setup::LegacyFiles())
        put(old + "/" + name, "x");
    for (const char* name : {"Orvan", "config/app.cfg", "notes.txt"})
        put(old + "/" + name, "x");
    ASSERT_TRUE(registry.WriteString(kUser, "Software\\Orvan", "InstallPath", old));
    ASSERT_TRUE(registry.WriteString(
        kMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan", "DisplayName", "Orvan"));
    put(setup::DesktopShortcutPath(), "old");
    InstallSession session;
    session.FindPreviousLocation(registry, ovtest::kClientProductCode);

    InstallWorker worker(Env(), Recorder());
    worker.Start(session.PreviousLocation(), target());
    worker.Join();

    EXPECT_EQ("client", ovtest::readFile(target() + "Orvan"));
    EXPECT_EQ("{}\n", ovtest::readFile(target() + "config/app.cfg"));
    // Orvan and the legacy files are gone, while notes.txt, which no installer wrote, survives.
    // Folders stay even when emptied, as Rsc shows.
    EXPECT_EQ((std::vector<std::string>{"Rsc", "config", "notes.txt"}), ovtest::listFolder(old));
    EXPECT_TRUE(ovtest::listFolder(old + "/Rsc").empty());
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\Orvan"));
    EXPECT_FALSE(
        registry.KeyExists(kMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan"));
    EXPECT_FALSE(ovtest::fileExists(setup::DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(packageFile()));
    // Guards front() and back() below, and asks for at least one message between the first
    // progress and the end.
    ASSERT_GE(posted.size(), 3u);
    EXPECT_EQ(std::make_pair(installer::kMsgProgress, uintptr_t(0)), posted.front());
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(1)), posted.back());
    // The status still reads kInstalling after the end; success or failure is told by the posted
    // kMsgInstallEnded alone, with 1 or 0.
    EXPECT_EQ(InstallWorker::kInstalling, worker.Status());
    EXPECT_EQ(100, worker.Percent());
    // The next run finds this installation through the product's record.
    session.FindPreviousLocation(registry, ovtest::kClientProductCode);
    // The old key was removed above, so this answer can come only from the uninstall record that
    // the install wrote.
    EXPECT_EQ(target(), session.PreviousLocation());
}

TEST_F(InstallWorkerTest, aMissingPackageEndsAsAFailure)
{
    InstallerEnv e = Env();
    // With no package there is nothing to unpack. The run must still post its end, or a window
    // waiting for it would wait forever, and it must stop before the target folder is made.
    e.package = nullptr;
    e.packageSize = 0;
    InstallWorker worker(e, Recorder());
    worker.Run("", target());
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(0)), posted.back());
    EXPECT_FALSE(ovtest::fileExists(target()));
    EXPECT_FALSE(ovtest::fileExists(packageFile()));
}

// A file planted where the package goes is replaced, never followed or extended.
TEST_F(InstallWorkerTest, thePackageFileIsWrittenFresh)
{
    put(dir.file("victim"), "precious");
    ASSERT_TRUE(MakeDirectories(dir.file("data/Orvan/temp")));
    // The link stands exactly where the package goes. Opening that path for writing would follow
    // it and overwrite "victim", so the worker has to replace the link itself.
    ASSERT_EQ(0, ::symlink(dir.file("victim").c_str(), packageFile().c_str()));
    InstallWorker worker(Env(), Recorder());
    ASSERT_TRUE(worker.ExtractPackage());
    EXPECT_EQ("precious", ovtest::readFile(dir.file("victim")));
    EXPECT_EQ(package, ovtest::readFile(packageFile()));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(dir.file("data/Orvan/temp").c_str(), &st));
    // The folder existed before the worker came to it, so the mode has to be tightened on an
    // existing folder too, not just set when a new one is made. lstat makes sure the folder itself
    // is measured and not the target of a link.
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(InstallWorkerTest, aPlantedFolderLinkIsRefused)
{
    ASSERT_TRUE(MakeDirectories(dir.file("data/Orvan")));
    ASSERT_TRUE(MakeDirectories(dir.file("elsewhere")));
    // Here the link is one level higher: the folder for the package leads elsewhere. Replacing the
    // file alone would not help, so unpacking has to fail before it writes anything through the
    // link.
    ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), dir.file("data/Orvan/temp").c_str()));
    InstallWorker worker(Env(), Recorder());
    EXPECT_FALSE(worker.ExtractPackage());
    EXPECT_TRUE(ovtest::listFolder(dir.file("elsewhere")).empty());
}

// A package swapped after it was written is not installed.
TEST_F(InstallWorkerTest, aSwappedPackageIsNotInstalled)
{
    InstallWorker worker(Env(), Recorder());
    ASSERT_TRUE(worker.ExtractPackage());
    put(dir.file("pkg/Orvan"), "forged");
    ASSERT_TRUE(ovtest::buildClientPackage(dir.file("pkg"), "forged"));
    // The replacement is a well-formed package, so a check of its format would pass it. Install()
    // has to notice that the file no longer holds what ExtractPackage() wrote.
    put(packageFile(), ovtest::readFile(dir.file("pkg/forged.msi")));
    EXPECT_FALSE(worker.Install(packageFile(), target()));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
}

// A package installer that records its calls.
class RecordingInstaller : public setup::IPackageInstaller {
public:
    void SetInternalUi(int level) override { calls.push_back("ui " + std::to_string(level)); }
    // Drops the handler, so a run over this installer gets no progress records from it.
    void SetExternalUi(UiHandler, uint32_t, void*) override {}
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        calls.push_back(package + " | " + commandLine);
        return result;
    }
    unsigned ConfigureProduct(const std::string& code, int level, int state) override
    {
        calls.push_back(code + " " + std::to_string(level) + " " + std::to_string(state));
        return 1605;
    }
    std::vector<std::string> calls;
    // What InstallProduct returns: the worker takes 0 as success, and the test below sets another
    // value to see a failure reported.
    unsigned result = 0;
};

TEST_F(InstallWorkerTest, installsWithTheFixedCommandLineAndRemovesNoProductFirst)
{
    RecordingInstaller recording;
    InstallerEnv e = Env();
    e.packageInstaller = &recording;
    InstallSession session;
    session.SetInstallFolder(dir.file("typed"));
    // The session adds the closing slash to a typed folder, and the command line below relies on
    // it for TARGETDIR.
    EXPECT_EQ(dir.file("typed/"), session.InstallFolder());
    InstallWorker worker(e, Recorder());
    worker.Run("", session.InstallFolder());
    // The comparison covers the whole list, so an extra call, such as ConfigureProduct to remove a
    // product first, would fail it. TARGETDIR stands in quotes, which is why a folder name that
    // contains a quote has to be refused elsewhere.
    EXPECT_EQ((std::vector<std::string>{"ui 2", packageFile() +
                                                    " | ACTION=INSTALL REINSTALLMODE=\"a\" TARGETDIR=\"" +
                                                    dir.file("typed/") + "\" ALLUSER=1"}),
              recording.calls);
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(1)), posted.back());
    // The worker holds a pointer to this installer, so the new result applies to its next run. The
    // same worker may be run again.
    recording.result = 1603;
    worker.Run("", session.InstallFolder());
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(0)), posted.back());
}

// A folder that cannot take the install: the earlier installation, its
// record, the old keys and the shortcut stay as they were.
class RefusedFolderTest : public InstallWorkerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedFolderTest, leavesTheEarlierInstallationUntouched)
{
    InstallWorker first(Env(), Recorder());
    first.Run("", target());
    ASSERT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(1)), posted.back());
    // The old key names the live installation. A clean-up that ran before the new install had
    // succeeded would delete the very files checked below.
    ASSERT_TRUE(registry.WriteString(kUser, "Software\\Orvan", "InstallPath", target()));
    put(setup::DesktopShortcutPath(), "entry");
    put(dir.file("file"), "x");
    // Taken after the old key is written, so the comparison at the end covers both that key and
    // the product's record.
    const std::string registryBefore = ovtest::readFile(registry.Path());
    const std::string program = ovtest::readFile(target() + "Orvan");
    InstallSession session;
    session.FindPreviousLocation(registry, ovtest::kClientProductCode);
    ASSERT_EQ(target(), session.PreviousLocation());

    InstallWorker worker(Env(), Recorder());
    worker.Run(session.PreviousLocation(), dir.file(GetParam()));
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(0)), posted.back());
    // The listing also shows that the refused run left no stray files in the earlier folder.
    EXPECT_EQ((std::vector<std::string>{"Orvan", "config"}), ovtest::listFolder(target()));
    EXPECT_EQ(program, ovtest::readFile(target() + "Orvan"));
    EXPECT_EQ(registryBefore, ovtest::readFile(registry.Path()));
    EXPECT_EQ("entry", ovtest::readFile(setup::DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(packageFile()));
}

// The first name would end the quoted TARGETDIR early; the second lies below "file", which the
// test makes a regular file, so the folder cannot be created.
INSTANTIATE_TEST_SUITE_P(Folders, RefusedFolderTest, ::testing::Values("a\"quote/", "file/under/"));

// Installing again over the same folder replaces it in place; the clean-up
// afterwards keeps the new files there.
TEST_F(InstallWorkerTest, reinstallingOverThePreviousFolderKeepsTheNewFiles)
{
    InstallWorker first(Env(), Recorder());
    first.Run("", target());
    // The old key now names the folder being installed to, so the clean-up after the second run
    // meets the new Orvan under a name it would otherwise delete. The key itself must still go.
    ASSERT_TRUE(registry.WriteString(kUser, "Software\\Orvan", "InstallPath", target()));
    InstallSession session;
    session.FindPreviousLocation(registry, ovtest::kClientProductCode);
    InstallWorker again(Env(), Recorder());
    again.Run(session.PreviousLocation(), target());
    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(1)), posted.back());
    EXPECT_EQ("client", ovtest::readFile(target() + "Orvan"));
    EXPECT_EQ("{}\n", ovtest::readFile(target() + "config/app.cfg"));
    EXPECT_FALSE(registry.KeyExists(kUser, "Software\\Orvan"));
}

struct RootCase {
    const char* name;
    bool linkedConfig; // the target's "config" is a link to a folder of root's
    // The expected outcome, used both as the value posted with kMsgInstallEnded and as whether
    // Orvan exists in the target.
    bool installs;
};

class RootInstallTest : public InstallWorkerTest, public ::testing::WithParamInterface<RootCase> {};

// Root through sudo, with a record and an old key in the user's registry that
// name folders of root's, and (in one case) a link in the target: nothing
// outside the target is removed or written.
TEST_P(RootInstallTest, nothingOutsideTheTargetIsRemovedOrWritten)
{
    // Root is needed to give files to another user, and only root could change the folders below,
    // so a run without it would prove nothing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ovtest::TempDir roots;
    ASSERT_EQ(0, ::chmod(roots.path().c_str(), 0755));
    // One folder for each way out of the target: the product's record names "record", the old key
    // names "old", and the link leads into "linked". They hold names that the package or the
    // clean-up deals with, so a wrong step would show in the snapshot.
    for (const char* folder : {"record", "old", "linked"}) {
        put(roots.file(folder) + "/Orvan", "root's");
        put(roots.file(folder) + "/update.exe", "root's");
        put(roots.file(folder) + "/config/app.cfg", "root's");
    }
    const auto before = ovtest::folderSnapshot(roots.path());
    // The user's files, written as the user.
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    // Made and handed over before the first WriteString, so the registry file is created in a
    // folder that belongs to the user.
    ASSERT_EQ(0, ::mkdir(dir.file("config").c_str(), 0755));
    ASSERT_EQ(0, ::chown(dir.file("config").c_str(), 65534, 65534));
    env.unset("PKEXEC_UID");
    // Tells the installer which user started it. PKEXEC_UID is cleared first so that an inherited
    // value cannot name a different one.
    env.set("SUDO_UID", "65534");
    const std::string record =
        std::string(setup::LocalPackageInstaller::kUninstallKey) + "\\" + ovtest::kClientProductCode;
    ASSERT_TRUE(registry.WriteString(kMachine, record, "InstallLocation", roots.file("record") + "/"));
    // File names relative to InstallLocation, one to a line. They match the files in "record", so
    // a clean-up that took the list at its word would delete all three.
    ASSERT_TRUE(
        registry.WriteString(kMachine, record, "InstalledFiles", "Orvan\nupdate.exe\nconfig/app.cfg"));
    ASSERT_TRUE(registry.WriteString(kUser, "Software\\Orvan", "InstallPath", roots.file("old")));
    if (GetParam().linkedConfig) {
        ASSERT_TRUE(MakeDirectories(target()));
        // The package contains config/app.cfg, so writing it by path would go through this link
        // into "linked/config".
        ASSERT_EQ(0, ::symlink(roots.file("linked/config").c_str(), (target() + "config").c_str()));
    }
    InstallSession session;
    session.FindPreviousLocation(registry, ovtest::kClientProductCode);
    // The session passes the recorded folder on as it stands; keeping out of it is left to the
    // worker.
    ASSERT_EQ(roots.file("record") + "/", session.PreviousLocation());

    InstallWorker worker(Env(), Recorder());
    worker.Run(session.PreviousLocation(), target());

    EXPECT_EQ(std::make_pair(installer::kMsgInstallEnded, uintptr_t(GetParam().installs)), posted.back());
    EXPECT_EQ(before, ovtest::folderSnapshot(roots.path()));
    // In the linked case Orvan must be missing as well: the install is refused as a whole, not
    // just for the file behind the link.
    EXPECT_EQ(GetParam().installs, ovtest::fileExists(target() + "Orvan"));
}

INSTANTIATE_TEST_SUITE_P(Records, RootInstallTest,
                         ::testing::Values(RootCase{"forgedRecordAndOldKey", false, true},
                                           RootCase{"linkedFolderInTheTarget", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace installer_engine_test
