#include "UpgradeFixture.h"

#include "setup/platform/IPackageInstaller.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/LogReader.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ToolRun.h"
#include "testing/upgrade/ZipBuilder.h"

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace upgrade_install_test {

namespace {

// The package installer of the platform, recording what it is asked.
class RecordingInstaller : public setup::IPackageInstaller {
public:
    void SetInternalUi(int) override {}
    // The handler is kept so that InstallProduct can report progress through it, as the platform's
    // installer would during an install.
    void SetExternalUi(UiHandler h, uint32_t, void* c) override
    {
        handler = h;
        context = c;
    }
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        calls.push_back("install " + commandLine);
        packages.push_back(package);
        if (handler) {
            // The first message sets a total of 100 ticks, the second advances by 50. Together
            // they stand for 50 percent, which msiPackageReplacesTheInstalledProduct expects as an
            // event.
            handler(context, setup::msi::kMessageProgress, "1: 0 2: 100 3: 0");
            handler(context, setup::msi::kMessageProgress, "1: 2 2: 50");
        }
        return installResult;
    }
    unsigned ConfigureProduct(const std::string& code, int, int state) override
    {
        calls.push_back("remove " + code + " " + std::to_string(state));
        return setup::msi::kSuccess;
    }

    unsigned installResult = setup::msi::kSuccess;
    std::vector<std::string> calls;
    std::vector<std::string> packages;
    UiHandler handler = nullptr;
    void* context = nullptr;
};

class UpgradeInstallTest : public UpgradeFixture {
protected:
    UpgradeInstallTest()
    {
        // Known content and an executable mode, so that tests can tell the old updater from a new
        // one and see whether its mode is carried over.
        ovtest::writeFile(ProgramFile("ovupd"), "old updater");
        ::chmod(ProgramFile("ovupd").c_str(), 0755);
    }
    // Done in the destructor so that processes are ended even when an ASSERT leaves the test
    // early.
    ~UpgradeInstallTest() override { ovtest::endLingering(lingering); }
    // Offers the file to 3.0.9 (critical for a package).
    void Offer(const std::string& name, const std::string& content, bool package)
    {
        OfferFile(name, content, package);
        Engine().LocalAppVer("3.0.9");
    }
    // Download, then install; the install's result.
    int DownloadAndInstall()
    {
        // Install is called even when the download ended in an error. The result is the last
        // evt_inst_done value, 0 for success and 1 for failure in these tests, or -1 when the
        // event did not come.
        Engine().Download(0);
        EXPECT_TRUE(events.WaitFor({evt_dl_done, evt_error}, 20000));
        Engine().Install();
        EXPECT_TRUE(events.WaitFor({evt_inst_done}, 20000));
        const std::vector<int> done = events.Values(evt_inst_done);
        return done.empty() ? -1 : done.back();
    }
    // The current app.cfg is packed again, so unpacking leaves the settings as they are. The three
    // fixed entries have the indexes 0 to 2, which puts the first entry of more at 3.
    std::string PatchWithAppCfg(std::vector<std::pair<std::string, std::string>> more = {})
    {
        const std::string zip = home.file("patch.zip");
        std::vector<std::pair<std::string, std::string>> entries{
            {"files\\config\\app.cfg", ovtest::readFile(ProgramFile("config/app.cfg"))},
            {"files\\updatefile\\ovupd.exe", "new updater"},
            {"top.txt", "top"}};
        entries.insert(entries.end(), more.begin(), more.end());
        EXPECT_TRUE(ovtest::writeZip(zip, entries));
        return ovtest::readFile(zip);
    }
    int StartLingering(const std::string& path)
    {
        lingering.push_back(ovtest::startLingering(
            ovtest::installStandIn(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1))));
        return lingering.back();
    }
    // waitpid with WNOHANG gives 0 while the child runs. Once it has ended the call gives its id
    // and reaps it, and later calls give -1, so the answer stays false. This works for children of
    // the test process alone.
    static bool Running(int pid)
    {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

    std::vector<int> lingering;
};

TEST_F(UpgradeInstallTest, patchIsUnpackedOverTheProgramFolder)
{
    Offer("patch.zip", PatchWithAppCfg(), false);
    // The client of this folder is ended; another folder's client is not.
    ::mkdir(home.file("other").c_str(), 0755);
    // Both programs are named Orvan and differ in their folder, so a client has to be picked by
    // its path and not by its name.
    const int ours = StartLingering(ProgramFile("Orvan"));
    const int theirs = StartLingering(home.file("other/Orvan"));
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_FALSE(Running(ours));
    EXPECT_TRUE(Running(theirs));
    EXPECT_EQ(1, Engine().GetInstallKind());
    EXPECT_NE(std::string::npos, ovtest::readFile(ProgramFile("config/app.cfg")).find("cms_url"));
    EXPECT_EQ("new updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("u.old")));
    // top.txt has no folder in its name, so nothing is left once the first component is dropped
    // and the entry is skipped.
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("top.txt")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("updatefile/ovupd.exe")));
    EXPECT_EQ(0, ::access(ProgramFile("ovupd").c_str(), X_OK)); // keeps the old file's mode
    // The event carries the path before the updater is redirected to ovupd, and the skipped
    // top.txt raises none.
    EXPECT_EQ((std::vector<std::string>{ProgramFile("config/app.cfg"), ProgramFile("updatefile/ovupd.exe")}),
              events.Texts(evt_unzip));
    EXPECT_EQ(100, events.Values(evt_inst_progress).back());
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::thd_run_install\tUnzipFile [", "] ok"}));
}

struct EscapeCase {
    const char* name;
    const char* entry;
};

class UpgradeEscapeTest : public UpgradeInstallTest, public ::testing::WithParamInterface<EscapeCase> {};

// Names come from the download: one that leaves the program folder fails the
// whole archive before anything is written.
TEST_P(UpgradeEscapeTest, entryLeavingTheFolderIsRefused)
{
    Offer("patch.zip", PatchWithAppCfg({{GetParam().entry, "evil"}}), false);
    // Taken before the install, to show that the valid entries ahead of the bad one were not
    // written either.
    const std::string before = ovtest::readFile(ProgramFile("config/app.cfg"));
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));
    EXPECT_EQ(before, ovtest::readFile(ProgramFile("config/app.cfg")));
    EXPECT_FALSE(ovtest::fileExists(home.file("evil")));
    EXPECT_FALSE(ovtest::fileExists(program.path() + "/../evil"));
    // The bad entry follows the three fixed ones, hence index 3.
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::UnzipFile\tentry [3] [", "leaves the folder"}));
}

// Dropping files leaves a parent step in each name, written with either slash or both. In the
// third case the scan passes a and stops at the first parent step after it.
INSTANTIATE_TEST_SUITE_P(Entries, UpgradeEscapeTest,
                         ::testing::Values(EscapeCase{"backslashParent", "files\\..\\..\\evil"},
                                           EscapeCase{"slashParent", "files/../evil"},
                                           EscapeCase{"mixedParent", "files/a\\..\\..\\..\\evil"}),
                         [](const auto& info) { return info.param.name; });

class UpgradePackageTest : public UpgradeInstallTest {
protected:
    // The engine holds a pointer to installer, which is a member of this class and goes before the
    // base class's members. The engine therefore has to be destroyed here, while installer still
    // exists.
    ~UpgradePackageTest() override { engine.reset(); }
    // Creates the engine just when there is none yet; an existing one comes back without the
    // recording installer. Call it before Offer, which already uses Engine().
    COVUpgrade& EngineWithInstaller()
    {
        if (!engine) {
            UpgradeEnv upgradeEnv;
            upgradeEnv.programFolder = program.path() + "/";
            upgradeEnv.selfPath = ProgramFile("ovupd");
            upgradeEnv.packageInstaller = &installer;
            engine = std::make_unique<COVUpgrade>(upgradeEnv);
            engine->SetCallback([this](int t, int v, const std::string& s) { events.Add(t, v, s); });
        }
        return *engine;
    }
    std::string ClientPackage()
    {
        EXPECT_TRUE(ovtest::buildClientPackage(home.path(), "p"));
        return ovtest::readFile(home.file("p.msi"));
    }

    RecordingInstaller installer;
};

TEST_F(UpgradePackageTest, msiPackageReplacesTheInstalledProduct)
{
    EngineWithInstaller();
    // The upper-case extension shows that a package is recognised as MSI whatever the case of its
    // name.
    Offer("Setup.MSI", ClientPackage(), true);
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_EQ(3, Engine().GetInstallKind());
    // The order matters: the installed product is removed before the new package is installed into
    // the program folder.
    EXPECT_EQ((std::vector<std::string>{"remove " + std::string(ovtest::kClientProductCode) + " 2",
                                        "install ACTION=INSTALL REINSTALLMODE=a TARGETDIR=\"" +
                                            program.path() + "/\" ALLUSER=1"}),
              installer.calls);
    EXPECT_EQ((std::vector<std::string>{DataFile("orvan/temp/Setup.MSI")}), installer.packages);
    // The recorder installs no files, so the one trace of the updater's replacement is the old
    // file moved aside.
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("u.old")));
    EXPECT_TRUE(events.Has(evt_inst_progress, 50));
}

TEST_F(UpgradePackageTest, failedMsiInstallPutsTheUpdaterBack)
{
    // The recorder returns this from InstallProduct, so the install fails after the updater has
    // been moved aside.
    installer.installResult = 1603;
    EngineWithInstaller();
    Offer("setup.msi", ClientPackage(), true);
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    // The old file is back under its own name and no copy is left as u.old.
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));
}

// An older installation named by the old product key: its client is ended,
// its old files and the package's files deleted, the old keys and shortcuts removed.
TEST_F(UpgradePackageTest, msiInstallRemovesTheOldInstallation)
{
    // The space in the folder name checks that the path is carried whole through the registry, the
    // process lookup and the deletions.
    const std::string old = home.file("old install");
    ASSERT_TRUE(setup::MakeDirs(old + "/Rsc/"));
    ASSERT_TRUE(setup::MakeDirs(old + "/config/"));
    const std::vector<std::string>& legacy = setup::LegacyFiles();
    // Starts at 1 so that one listed file is missing. The log must then show a failed delete with
    // errcode:2, the value of ENOENT, for Rsc/ICON.png, and the install must still succeed.
    for (size_t i = 1; i < legacy.size(); ++i)
        ovtest::writeFile(old + "/" + legacy[i], "x");
    ovtest::writeFile(old + "/config/app.cfg", "{}");
    // A file that belongs to neither list, which must still be there after the install.
    ovtest::writeFile(old + "/notes.txt", "mine");
    const int client = StartLingering(old + "/Orvan");
    setup::RegistryFile registry;
    // Written without a final slash; the log line checked below shows the folder with one added.
    ASSERT_TRUE(registry.WriteString(setup::RegHive::CurrentUser, "Software\\Orvan", "InstallPath", old));
    ASSERT_TRUE(registry.WriteString(setup::RegHive::LocalMachine,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan",
                                     "DisplayName", "Orvan"));
    for (const std::string& link : {setup::DesktopShortcutPath(), setup::ProgramsShortcutPath()}) {
        // link does not end with a slash, so this creates the folders above it and leaves the name
        // free for the file.
        ASSERT_TRUE(setup::MakeDirs(link));
        ovtest::writeFile(link, "[Desktop Entry]");
    }
    EngineWithInstaller();
    Offer("setup.msi", ClientPackage(), true);
    ASSERT_EQ(0, DownloadAndInstall());

    EXPECT_FALSE(Running(client));
    EXPECT_EQ((std::vector<std::string>{"Orvan.args", "Orvan.uid", "Rsc", "config", "notes.txt"}),
              ovtest::listFolder(old));
    EXPECT_TRUE(ovtest::listFolder(old + "/Rsc").empty());
    EXPECT_FALSE(registry.KeyExists(setup::RegHive::CurrentUser, "Software\\Orvan"));
    EXPECT_FALSE(registry.KeyExists(setup::RegHive::LocalMachine,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan"));
    EXPECT_FALSE(ovtest::fileExists(setup::DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(home.file(".local/share/applications/Orvan")));
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"old install dir:" + old + "/"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -d- failed errcode:2, " + old + "/Rsc/ICON.png"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -d- ok " + old + "/CrashSender1300.exe"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -m- ok " + old + "/Orvan"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -m- ok " + old + "/config/app.cfg"}));
}

TEST_F(UpgradePackageTest, otherPackagesAreStartedAsTheUser)
{
    Offer("setup.run", ovtest::readFile(ovtest::standInProgram()), true);
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_EQ(2, Engine().GetInstallKind());
    // The record is written by another process, which may still be starting when the install
    // reports that it is done.
    EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::fileExists(DataFile("orvan/temp/setup.run.args")); }));
}

TEST_F(UpgradePackageTest, settingRefusesToStartPackages)
{
    // The setting has to be in app.cfg before the install, which reads it to decide whether a
    // package may be started.
    WriteAppCfg(", \"update_start_packages\": false");
    Offer("setup.run", ovtest::readFile(ovtest::standInProgram()), true);
    // Taken before the install, so that children already running are not counted as started by it.
    const std::set<long> children = ovtest::childIds();
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ(0, ovtest::childrenStartedSince(children));
    EXPECT_FALSE(ovtest::fileExists(DataFile("orvan/temp/setup.run.args")));
}

TEST_F(UpgradePackageTest, packageWithoutExtensionIsRefused)
{
    // The kind of package is told by its extension, so a name without one fails even though the
    // content is a program that could run.
    Offer("setup", ovtest::readFile(ovtest::standInProgram()), true);
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_TRUE(
        ovtest::logHasLine(LogLines(), {"install url [" + DataFile("orvan/temp/setup") + "] format err"}));
}

// The file is checked again just before it is used: one changed after the
// download is not installed, nor one that Cancel forgot.
TEST_F(UpgradeInstallTest, onlyTheVerifiedFileIsInstalled)
{
    Offer("patch.zip", PatchWithAppCfg(), false);
    Engine().Download(0);
    ASSERT_TRUE(events.WaitFor({evt_dl_done}, 20000));
    // The replacement is a valid archive with one more entry. The install must therefore fail on
    // the comparison with the downloaded file and not on a broken zip.
    ovtest::writeFile(DataFile("orvan/temp/patch.zip"), PatchWithAppCfg({{"files\\extra.txt", "more"}}));
    Engine().Install();
    ASSERT_TRUE(events.WaitFor({evt_inst_done}, 20000));
    EXPECT_EQ((std::vector<int>{1}), events.Values(evt_inst_done));
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("extra.txt")));

    Engine().Cancel();
    // The second Install follows a Cancel with no new download, so there is no file to install. It
    // must still end with evt_inst_done and the value 1, and the install kind is back at 0.
    Engine().Install();
    ASSERT_TRUE(events.WaitFor({evt_inst_done}, 20000));
    Engine().Cancel();
    EXPECT_EQ((std::vector<int>{1, 1}), events.Values(evt_inst_done));
    EXPECT_EQ(0, Engine().GetInstallKind());
}

TEST_F(UpgradeInstallTest, restartStartsTheClientWithNoUpdate)
{
    ovtest::writeFile(ProgramFile("Orvan"), ovtest::readFile(ovtest::standInProgram()));
    ovtest::writeFile(ProgramFile("OrvanTest"), ovtest::readFile(ovtest::standInProgram()));
    ::chmod(ProgramFile("Orvan").c_str(), 0755);
    ::chmod(ProgramFile("OrvanTest").c_str(), 0755);
    // No appcfg.json has been written by this test so far, and that counts as production.
    EXPECT_TRUE(Engine().IsProductionEnv());
    ASSERT_TRUE(Engine().RestartClient());
    EXPECT_EQ("/noupd\n", ovtest::waitForRecord(ProgramFile("Orvan.args")));
    // The number 110 selects OrvanTest instead of Orvan. It takes effect on the next call, without
    // a new engine.
    ovtest::writeFile(ProgramFile("config/appcfg.json"), "{\"app_env\": 110}");
    EXPECT_FALSE(Engine().IsProductionEnv());
    ASSERT_TRUE(Engine().RestartClient());
    EXPECT_EQ("/noupd\n", ovtest::waitForRecord(ProgramFile("OrvanTest.args")));
    // The same digits as a string do not count, so the answer is production again.
    ovtest::writeFile(ProgramFile("config/appcfg.json"), "{\"app_env\": \"110\"}");
    EXPECT_TRUE(Engine().IsProductionEnv());
}

} // namespace

} // namespace upgrade_install_test
