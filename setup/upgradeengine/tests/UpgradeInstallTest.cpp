/*
 * Runs whole updates against the fake server and checks what Install leaves behind. A test offers
 * a file, downloads it, waits for the event, installs, and then compares the result value, the
 * reported events, the files on disk and the log. Patches are unpacked into the program folder;
 * packages go to a recording installer or are started as programs. The refusal tests alter an
 * archive before it is offered, so its digest still matches and the install itself has to notice.
 */
#include "UpgradeFixture.h"

#include "setup/platform/DesktopEntry.h"
#include "setup/platform/IPackageInstaller.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/FileSizeLimit.h"
#include "testing/LogReader.h"
#include "testing/ResidentPeak.h"
#include "testing/ThreadState.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/FolderSnapshot.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ToolRun.h"
#include "testing/upgrade/ZipBuilder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace upgrade_install_test {

namespace {

// The package installer of the platform, recording what it is asked.
class RecordingInstaller : public setup::IPackageInstaller {
public:
    void SetInternalUi(int) override {}
    // Keeps the handler and its context so that InstallProduct can report progress through them,
    // as the real installer would.
    void SetExternalUi(UiHandler h, uint32_t, void* c) override
    {
        handler = h;
        context = c;
    }
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        // Calls are kept as text in one list, so a test that compares the list with a single
        // install also proves that no product was removed.
        calls.push_back("install " + commandLine);
        // Read during the call, so it holds the bytes the path gave at that moment, even if the
        // file is deleted or replaced afterwards.
        packages.push_back(ovtest::readFile(package));
        if (handler) {
            // The first message resets the progress with a total of 100, the second moves it on by
            // 50; the engine is expected to turn the pair into an evt_inst_progress of 50.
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

    // Set before the install to make InstallProduct fail.
    unsigned installResult = setup::msi::kSuccess;
    std::vector<std::string> calls;
    std::vector<std::string> packages; // the bytes each install read
    UiHandler handler = nullptr;
    void* context = nullptr;
};

class UpgradeInstallTest : public UpgradeFixture {
protected:
    UpgradeInstallTest()
    {
        // The text tells the files apart later: "old updater" is this one, "new updater" comes
        // from a patch. The executable mode set next is what the replacing file has to keep.
        ovtest::writeFile(ProgramFile("ovupd"), "old updater");
        ::chmod(ProgramFile("ovupd").c_str(), 0755);
    }
    ~UpgradeInstallTest() override { ovtest::endLingering(lingering); }
    // Offers the file to 3.0.9 (critical for a package).
    void Offer(const std::string& name, const std::string& content, bool package)
    {
        OfferFile(name, content, package);
        // 3.0.9 is one step below the offered 3.0.10, so the offer counts as newer. Engine()
        // creates the engine here if no test has done so, which fixes its settings from then on.
        Engine().LocalAppVer("3.0.9");
    }
    // Download, then install; the install's result.
    int DownloadAndInstall()
    {
        // A failed download also ends the first wait, and Install is called all the same. Tests of
        // refused files thus still get a result instead of running out of time.
        Engine().Download(0);
        EXPECT_TRUE(events.WaitFor({evt_dl_done, evt_error}, 20000));
        Engine().Install();
        EXPECT_TRUE(events.WaitFor({evt_inst_done}, 20000));
        const std::vector<int> done = events.Values(evt_inst_done);
        // -1 means that no result arrived; it differs from both the 0 of success and the 1 of
        // failure.
        return done.empty() ? -1 : done.back();
    }
    std::string PatchWithAppCfg(std::vector<std::pair<std::string, std::string>> more = {})
    {
        const std::string zip = home.file("patch.zip");
        // Entries under "files" land in the program folder without that prefix, and top.txt lies
        // outside it. The three fixed entries take the indexes 0 to 2, so the first one in more is
        // entry 3 in the log.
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
    static bool Running(int pid)
    {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs. Once it has ended, the first call
        // reaps it and gives its id and later calls give -1, so the answer stays false. This works
        // for child processes of the test only.
        return ::waitpid(pid, &status, WNOHANG) == 0;
    }

    std::vector<int> lingering;
};

TEST_F(UpgradeInstallTest, patchIsUnpackedOverTheProgramFolder)
{
    Offer("patch.zip", PatchWithAppCfg(), false);
    // The client of this folder is ended; another folder's client is not.
    ::mkdir(home.file("other").c_str(), 0755);
    const int ours = StartLingering(ProgramFile("Orvan"));
    const int theirs = StartLingering(home.file("other/Orvan"));
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_FALSE(Running(ours));
    EXPECT_TRUE(Running(theirs));
    EXPECT_EQ(1, Engine().GetInstallKind());
    EXPECT_NE(std::string::npos, ovtest::readFile(ProgramFile("config/app.cfg")).find("cms_url"));
    EXPECT_EQ("new updater", ovtest::readFile(ProgramFile("ovupd")));
    // The updater replaces itself by moving the old file aside to u.old, which stays after a
    // successful patch.
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("u.old")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("top.txt")));
    // The archive's updatefile/ovupd.exe ends up as ovupd, so no file is left at the path the
    // entry names.
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("updatefile/ovupd.exe")));
    EXPECT_EQ(0, ::access(ProgramFile("ovupd").c_str(), X_OK)); // keeps the old file's mode
    // The event texts name the entry's own target, even for the updater that is stored elsewhere.
    // top.txt is absent, since it is skipped and not just removed later.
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
    // The other three entries are good and come first, so an engine that checked names one by one
    // while writing would already have replaced app.cfg and the updater.
    Offer("patch.zip", PatchWithAppCfg({{GetParam().entry, "evil"}}), false);
    const std::string before = ovtest::readFile(ProgramFile("config/app.cfg"));
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));
    EXPECT_EQ(before, ovtest::readFile(ProgramFile("config/app.cfg")));
    EXPECT_FALSE(ovtest::fileExists(home.file("evil")));
    EXPECT_FALSE(ovtest::fileExists(program.path() + "/../evil"));
    EXPECT_TRUE(ovtest::logHasLine(
        LogLines(), {"COVUpgrade::UnzipFile\tarchive refused: entry 3 [", "leaves the folder"}));
}

// The cases differ in their separators, since a backslash is an ordinary character in a Linux
// path. "files/../evil" leaves the folder only once the "files" prefix is taken off. The mixed
// name goes down into a and then up three times, depth 1, 0, -1, -2, so looking at its first part
// is not enough.
INSTANTIATE_TEST_SUITE_P(Entries, UpgradeEscapeTest,
                         ::testing::Values(EscapeCase{"backslashParent", "files\\..\\..\\evil"},
                                           EscapeCase{"slashParent", "files/../evil"},
                                           EscapeCase{"mixedParent", "files/a\\..\\..\\..\\evil"}),
                         [](const auto& info) { return info.param.name; });

class UpgradePackageTest : public UpgradeInstallTest {
protected:
    // The engine holds a pointer to installer, which is destroyed before the base class
    // destructors run. Leaving the engine to the fixture would let it outlive the installer.
    ~UpgradePackageTest() override { engine.reset(); }
    COVUpgrade& EngineWithInstaller()
    {
        // Has to be called before Offer or Engine(), because those would create an engine without
        // the installer, and this method would then return that one unchanged.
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
        // The package is built under the temporary home as p.msi; the tests offer its bytes under
        // a name of their own.
        EXPECT_TRUE(ovtest::buildClientPackage(home.path(), "p"));
        return ovtest::readFile(home.file("p.msi"));
    }

    RecordingInstaller installer;
};

TEST_F(UpgradePackageTest, msiPackageReplacesTheInstalledProduct)
{
    EngineWithInstaller();
    const std::string package = ClientPackage();
    // The capitals matter: the extension has to select the installer whatever its case. Kind 3
    // below shows that it did.
    Offer("Setup.MSI", package, true);
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_EQ(3, Engine().GetInstallKind());
    // Nothing is removed first: the install replaces the installed product.
    EXPECT_EQ((std::vector<std::string>{"install ACTION=INSTALL REINSTALLMODE=a TARGETDIR=\"" +
                                        program.path() + "/\" ALLUSER=1"}),
              installer.calls);
    // The installer read the same bytes that were offered, so the path it was given led to the
    // complete download.
    EXPECT_EQ((std::vector<std::string>{package}), installer.packages);
    // The updater stays in place: only the package's own would replace it.
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));
    EXPECT_TRUE(events.Has(evt_inst_progress, 50));
}

TEST_F(UpgradePackageTest, failedMsiInstallPutsTheUpdaterBack)
{
    // The engine has to turn this installer result into its own result 1 and a single err_install.
    installer.installResult = 1603;
    EngineWithInstaller();
    Offer("setup.msi", ClientPackage(), true);
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
    // No u.old may remain, or the updater would have been left set aside after the failure.
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));
}

// An older installation named by the old product key: its client is ended,
// its old files and the package's files deleted, the old keys and shortcuts removed.
TEST_F(UpgradePackageTest, msiInstallRemovesTheOldInstallation)
{
    const std::string old = home.file("old install");
    ASSERT_TRUE(setup::MakeDirs(old + "/Rsc/"));
    ASSERT_TRUE(setup::MakeDirs(old + "/config/"));
    const std::vector<std::string>& legacy = setup::LegacyFiles();
    // Starting at 1 leaves the first legacy file missing. Deleting it fails, which the log has to
    // show, while the install still succeeds.
    for (size_t i = 1; i < legacy.size(); ++i)
        ovtest::writeFile(old + "/" + legacy[i], "x");
    // This file and notes.txt are not for the engine to delete: one is the user's configuration,
    // the other a file it knows nothing about.
    ovtest::writeFile(old + "/config/app.cfg", "{}");
    ovtest::writeFile(old + "/notes.txt", "mine");
    const int client = StartLingering(old + "/Orvan");
    setup::RegistryFile registry;
    // InstallPath is how the engine finds the old folder, which lies outside the program folder;
    // the log line "old install dir:" confirms the value was used.
    ASSERT_TRUE(registry.WriteString(setup::RegHive::CurrentUser, "Software\\Orvan", "InstallPath", old));
    ASSERT_TRUE(registry.WriteString(setup::RegHive::LocalMachine,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan",
                                     "DisplayName", "Orvan"));
    for (const std::string& link : {setup::DesktopShortcutPath(), setup::ProgramsShortcutPath()}) {
        // The path has no slash at its end, unlike "/Rsc/" above, so its parent folders are made
        // and the link's own name stays free for the file.
        ASSERT_TRUE(setup::MakeDirs(link));
        // The entry names no program, so it does not count as a shortcut of this folder's client
        // and has to go.
        ovtest::writeFile(link, "[Desktop Entry]");
    }
    EngineWithInstaller();
    Offer("setup.msi", ClientPackage(), true);
    ASSERT_EQ(0, DownloadAndInstall());

    EXPECT_FALSE(Running(client));
    EXPECT_EQ(
        (std::vector<std::string>{"Orvan.args", "Orvan.env", "Orvan.uid", "Rsc", "config", "notes.txt"}),
        ovtest::listFolder(old));
    EXPECT_TRUE(ovtest::listFolder(old + "/Rsc").empty());
    EXPECT_FALSE(registry.KeyExists(setup::RegHive::CurrentUser, "Software\\Orvan"));
    EXPECT_FALSE(registry.KeyExists(setup::RegHive::LocalMachine,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvan"));
    EXPECT_FALSE(ovtest::fileExists(setup::DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(home.file(".local/share/applications/Orvan")));
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"old install dir:" + old + "/"}));
    // Error 2 is ENOENT, no such file: the missing legacy file is logged and the clean-up goes on
    // with the next one.
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -d- failed errcode:2, " + old + "/Rsc/ICON.png"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -d- ok " + old + "/CrashSender1300.exe"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"delete file -m- ok " + old + "/Orvan"}));
    // The user's configuration stays with the old folder.
    EXPECT_EQ("{}", ovtest::readFile(old + "/config/app.cfg"));
}

// The entries that start this folder's client stay; those of another go.
TEST_F(UpgradePackageTest, theShortcutsOfThisFolderStay)
{
    // The two entries differ in the program they start: one in this program folder, one in
    // another. No registry key is written here, so the shortcuts are judged without an old
    // installation being found.
    ASSERT_TRUE(setup::WriteDesktopEntry(setup::DesktopShortcutPath(), ProgramFile("Orvan"), program.path()));
    ASSERT_TRUE(setup::WriteDesktopEntry(setup::ProgramsShortcutPath(), home.file("old install/Orvan"), ""));
    const std::string entry = ovtest::readFile(setup::DesktopShortcutPath());
    EngineWithInstaller();
    Offer("setup.msi", ClientPackage(), true);
    ASSERT_EQ(0, DownloadAndInstall());
    // Compared byte for byte, so an entry removed and written anew with other content would fail
    // too.
    EXPECT_EQ(entry, ovtest::readFile(setup::DesktopShortcutPath()));
    EXPECT_FALSE(ovtest::fileExists(setup::ProgramsShortcutPath()));
}

TEST_F(UpgradePackageTest, otherPackagesAreStartedAsTheUser)
{
    Offer("setup.run", ovtest::readFile(ovtest::standInProgram()), true);
    ASSERT_EQ(0, DownloadAndInstall());
    EXPECT_EQ(2, Engine().GetInstallKind());
    // The package runs as a process of its own and may write its record after evt_inst_done, so
    // the file is waited for and not just looked up.
    EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::fileExists(DataFile("orvan/temp/setup.run.args")); }));
}

TEST_F(UpgradePackageTest, settingRefusesToStartPackages)
{
    // Written before Offer creates the engine, so the setting is there whenever the engine reads
    // the file.
    WriteAppCfg(", \"update_start_packages\": false");
    Offer("setup.run", ovtest::readFile(ovtest::standInProgram()), true);
    // Taken before the install and compared afterwards. A missing .args file alone would prove
    // little, since a started package could still be about to write it.
    const std::set<long> children = ovtest::childIds();
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_EQ(0, ovtest::childrenStartedSince(children));
    EXPECT_FALSE(ovtest::fileExists(DataFile("orvan/temp/setup.run.args")));
}

TEST_F(UpgradePackageTest, packageWithoutExtensionIsRefused)
{
    // The bytes are the same runnable program as in the setup.run test. Only the name differs, and
    // without an extension there is nothing to choose an install kind by.
    Offer("setup", ovtest::readFile(ovtest::standInProgram()), true);
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    EXPECT_TRUE(
        ovtest::logHasLine(LogLines(), {"install url [" + DataFile("orvan/temp/setup") + "] format err"}));
}

struct ChangeCase {
    const char* name;
    bool inPlace; // the checked file's bytes change, else another file takes its name
};

class UpgradeChangedFileTest : public UpgradeInstallTest, public ::testing::WithParamInterface<ChangeCase> {};

// What is installed is the file that was checked: changed after the check it
// is refused; another file put under its name is never read.
TEST_P(UpgradeChangedFileTest, onlyTheCheckedBytesAreInstalled)
{
    // Download and Install are called separately here, since the file has to change between the
    // two.
    Offer("patch.zip", PatchWithAppCfg(), false);
    Engine().Download(0);
    ASSERT_TRUE(events.WaitFor({evt_dl_done}, 20000));
    const std::string path = DataFile("orvan/temp/patch.zip");
    // A complete, valid patch, so nothing in its format can get it refused. Its extra.txt is
    // missing from the offered patch and would betray that the forged bytes were unpacked.
    const std::string forged = PatchWithAppCfg({{"files\\extra.txt", "more"}});
    if (GetParam().inPlace) {
        ovtest::writeFile(path, forged);
    } else {
        ovtest::writeFile(path + ".forged", forged);
        // The rename gives the name to another file, while the checked one lives on for whoever
        // holds it open. The install therefore has to succeed with the old bytes.
        ASSERT_EQ(0, ::rename((path + ".forged").c_str(), path.c_str()));
    }
    Engine().Install();
    ASSERT_TRUE(events.WaitFor({evt_inst_done}, 20000));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("extra.txt")));
    // Changed bytes are refused, since the checked file itself is no longer the same. A replaced
    // name does no harm, so there the offered patch is installed as usual.
    if (GetParam().inPlace) {
        EXPECT_EQ((std::vector<int>{1}), events.Values(evt_inst_done));
        EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
        EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
        EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"changed since it was checked"}));
    } else {
        EXPECT_EQ((std::vector<int>{0}), events.Values(evt_inst_done));
        EXPECT_EQ("new updater", ovtest::readFile(ProgramFile("ovupd")));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, UpgradeChangedFileTest,
                         ::testing::Values(ChangeCase{"bytesChanged", true},
                                           ChangeCase{"fileReplaced", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptyCase {
    const char* name;
    // The entries are hidden behind an end record in the archive's comment,
    // else the end record's two counts say 0.
    bool hiddenByTheComment;
};

class UpgradeEmptyPatchTest : public UpgradeInstallTest, public ::testing::WithParamInterface<EmptyCase> {};

// An archive read as holding no entry is no update: refused, nothing written.
TEST_P(UpgradeEmptyPatchTest, aPatchWithNoEntryIsRefused)
{
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\readme.txt", "patched"}}));
    std::string bytes = ovtest::readFile(zip);
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    // An end record without a comment is 22 bytes long. Finding it exactly there makes the fixed
    // offsets used below valid.
    ASSERT_EQ(bytes.size() - 22, end);
    if (GetParam().hiddenByTheComment) {
        // The comment is an end record of its own that declares no entry;
        // the reader takes the last one it finds.
        const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
        // Offset 20 holds the comment length, low byte first. The fake record is 4 + 18 = 22
        // bytes, so one byte is enough and the archive stays well formed; the fake's own counts
        // and comment length are 0.
        bytes[end + 20] = static_cast<char>(fake.size());
        bytes += fake;
    } else {
        // Bytes 8 and 9 count the entries on this disk, 10 and 11 those in all. The entry's data
        // and directory record stay in the file.
        for (size_t at : {end + 8, end + 9, end + 10, end + 11})
            bytes[at] = '\0';
    }
    Offer("patch.zip", bytes, false);
    const auto before = ovtest::folderSnapshot(program.path());
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    // The result alone is not enough: unpacking nothing and calling it a success would also leave
    // the folder unchanged, so both are checked.
    EXPECT_EQ(before, ovtest::folderSnapshot(program.path()));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::UnzipFile\tarchive refused: no entry"}));
}

INSTANTIATE_TEST_SUITE_P(Archives, UpgradeEmptyPatchTest,
                         ::testing::Values(EmptyCase{"countsOfNone", false},
                                           EmptyCase{"endRecordInTheComment", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One that Cancel forgot is not installed either.
TEST_F(UpgradeInstallTest, aCancelledDownloadIsNotInstalled)
{
    Offer("patch.zip", PatchWithAppCfg(), false);
    Engine().Download(0);
    ASSERT_TRUE(events.WaitFor({evt_dl_done}, 20000));

    // The download is complete at this point, so Cancel has nothing to stop; it has to drop the
    // finished file, or Install would still use it.
    Engine().Cancel();
    Engine().Install();
    ASSERT_TRUE(events.WaitFor({evt_inst_done}, 20000));
    Engine().Cancel();
    EXPECT_EQ((std::vector<int>{1}), events.Values(evt_inst_done));
    // Kind 0 shows that the install ended before any way of installing was chosen.
    EXPECT_EQ(0, Engine().GetInstallKind());
    EXPECT_EQ("old updater", ovtest::readFile(ProgramFile("ovupd")));
}

struct FailCase {
    const char* name;
    bool damaged;     // the last entry's data is damaged
    // 128 KiB in the second case: the small entries fit below it, and the 256 KiB one does not.
    size_t fileLimit; // a file-size limit during the install (0: none)
};

class UpgradePatchFailTest : public UpgradeInstallTest, public ::testing::WithParamInterface<FailCase> {};

// A patch is all or nothing: failing at its last entry, after files were
// replaced, a folder was added and the updater was put aside, it leaves the
// program folder byte for byte as it was.
TEST_P(UpgradePatchFailTest, aPatchFailingAtItsLastEntryChangesNothing)
{
    ovtest::writeFile(ProgramFile("Orvan"), "old client");
    ::mkdir(ProgramFile("lib").c_str(), 0755);
    ovtest::writeFile(ProgramFile("lib/core.so"), "old core");
    const std::string zip = home.file("patch.zip");
    // The order is the point of the test: two files replaced, the updater put aside, a folder and
    // a file added, and then big.bin as entry 5, counted from 0. Random-like data keeps it large
    // in the archive as well.
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\Orvan", "new client"},
                                       {"files\\lib\\core.so", "new core"},
                                       {"files\\updatefile\\ovupd.exe", "new updater"},
                                       {"files\\added\\", ""},
                                       {"files\\added\\more.txt", "more"},
                                       {"files\\lib\\big.bin", ovtest::incompressible(256 * 1024)}}));
    const std::string bytes =
        GetParam().damaged ? ovtest::damageLastEntry(ovtest::readFile(zip)) : ovtest::readFile(zip);
    // The digest is taken from the bytes as offered, damage included, so the download passes its
    // check and the fault shows only while unpacking.
    Offer("patch.zip", bytes, false);
    const auto before = ovtest::folderSnapshot(program.path());
    Engine().Download(0);
    ASSERT_TRUE(events.WaitFor({evt_dl_done, evt_error}, 20000));
    ASSERT_EQ((std::vector<int>{0}), events.Values(evt_dl_done));
    {
        std::unique_ptr<ovtest::FileSizeLimit> limit;
        // The limit starts after the download, because the archive itself is larger than 128 KiB
        // and could not have been saved under it.
        if (GetParam().fileLimit)
            limit = std::make_unique<ovtest::FileSizeLimit>(GetParam().fileLimit);
        Engine().Install();
        ASSERT_TRUE(events.WaitFor({evt_inst_done}, 20000));
        // Cancel waits for a running install, so the install's work is over before the limit is
        // lifted and the folder is compared.
        Engine().Cancel();
    }
    EXPECT_EQ((std::vector<int>{1}), events.Values(evt_inst_done));
    EXPECT_EQ((std::vector<int>{err_install}), events.Values(evt_error));
    // Every file was reached; the last one failed.
    EXPECT_EQ(5u, events.Texts(evt_unzip).size());
    EXPECT_EQ(before, ovtest::folderSnapshot(program.path()));
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::UnzipFile\tUnzipItem [5] [", "big.bin] err"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, UpgradePatchFailTest,
                         ::testing::Values(FailCase{"damagedEntry", true, 0},
                                           FailCase{"fileSizeLimit", false, 128 * 1024}),
                         [](const auto& info) { return info.param.name; });

// A cancel while the last entry unpacks ends the install with nothing changed.
// The install, at that entry, waits until the cancel waits for it.
TEST_F(UpgradeInstallTest, aPatchCancelledAtItsLastEntryChangesNothing)
{
    ovtest::writeFile(ProgramFile("Orvan"), "old client");
    const std::string zip = home.file("patch.zip");
    // 32 MiB of data that does not compress make the last entry slow to unpack, so the cancel
    // arrives while it is being written.
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\Orvan", "new client"},
                                       {"files\\updatefile\\ovupd.exe", "new updater"},
                                       {"files\\big.bin", ovtest::incompressible(32 << 20)}}));
    Offer("patch.zip", ovtest::readFile(zip), false);
    const auto before = ovtest::folderSnapshot(program.path());
    Engine().Download(0);
    ASSERT_TRUE(events.WaitFor({evt_dl_done, evt_error}, 60000));
    ASSERT_EQ((std::vector<int>{0}), events.Values(evt_dl_done));
    std::thread canceller;
    std::atomic<pid_t> cancellerId{0};
    events.SetHook([&](const UpgradeEvents::Event& event) {
        // The hook runs on the install's thread after the event was recorded, so the count
        // includes the current one: 3 means that big.bin is about to unpack.
        if (event.type != evt_unzip || events.Texts(evt_unzip).size() != 3)
            return;
        // A thread of its own is needed: Cancel waits for the install, and the install is inside
        // this hook, so calling it here would wait for itself.
        canceller = std::thread([&] {
            cancellerId = ovtest::currentThreadId();
            Engine().Cancel();
        });
        // Holds the install until the canceller is seen blocked on a lock, which means the cancel
        // is under way. The id is 0 until that thread has started. The wait ends after 60 seconds
        // at the latest.
        ovtest::eventually([&] { return cancellerId != 0 && ovtest::waitsOnLock(cancellerId); }, 60000);
    });
    Engine().Install();
    // Kept and asserted only after the join. Leaving the test with the thread still joinable would
    // end the whole process in std::thread's destructor.
    const bool ended = events.WaitFor({evt_inst_done}, 60000);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    events.SetHook(nullptr);
    ASSERT_TRUE(canceller.joinable());
    canceller.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(3u, events.Texts(evt_unzip).size());
    EXPECT_EQ((std::vector<int>{1}), events.Values(evt_inst_done));
    EXPECT_EQ(before, ovtest::folderSnapshot(program.path()));
}

struct CapCase {
    const char* name;
    // Written into the end record in place of the true count, in 16 bits.
    uint64_t declared; // entries the end record declares
    size_t real;       // entries the directory holds
    const char* why;
};

class UpgradeArchiveCapTest : public UpgradeInstallTest, public ::testing::WithParamInterface<CapCase> {};

// The count an archive declares is checked against the cap and the archive's
// real directory before anything is allocated for it or written.
TEST_P(UpgradeArchiveCapTest, aLyingDirectoryWritesNothing)
{
    const CapCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < c.real; ++i)
        entries.emplace_back("files\\f" + std::to_string(i) + ".txt", "x");
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, entries));
    std::string bytes = ovtest::readFile(zip);
    // The end record: the entry counts of this disk and in all.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(std::string::npos, end);
    // Limited to what the two-byte field can hold. 0xffff is ZIP64's mark for a count stored
    // elsewhere, so the largest case uses 0xfffe.
    const uint16_t count = static_cast<uint16_t>(c.declared > 0xffff ? 0xffff : c.declared);
    // Both counts get the same value, low byte first: 5 becomes 05 00 and 0xfffe becomes fe ff.
    // They agree with each other, so only the directory can contradict them.
    for (size_t at : {end + 8, end + 10}) {
        bytes[at] = static_cast<char>(count & 0xff);
        bytes[at + 1] = static_cast<char>(count >> 8);
    }
    Offer("patch.zip", bytes, false);
    const auto before = ovtest::folderSnapshot(program.path());
    // Started after the archive and the snapshot are built, so the rise covers the download and
    // install and not the test's own preparations.
    ovtest::ResidentPeak peak;
    ASSERT_EQ(1, DownloadAndInstall());
    if (ovtest::kResidentPeakMeaningful) {
        // 64 MiB leaves room for ordinary work but not for large tables sized by a count the
        // archive merely declares.
        EXPECT_LT(peak.rise(), size_t(64) << 20);
    }
    EXPECT_EQ(before, ovtest::folderSnapshot(program.path()));
    EXPECT_TRUE(events.Texts(evt_unzip).empty());
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"COVUpgrade::UnzipFile\tarchive refused: ", c.why}));
}

// Each archive really holds three entries. 65534 fails at the cap, 5 because the directory ends
// too early, and 2 because a record is left over after the declared ones.
INSTANTIATE_TEST_SUITE_P(Archives, UpgradeArchiveCapTest,
                         ::testing::Values(CapCase{"overTheCap", 0xfffe, 3, "declares 65534 entries"},
                                           CapCase{"moreThanItHolds", 5, 3, "directory holds 3 of 5 entries"},
                                           CapCase{"fewerThanItHolds", 2, 3,
                                                   "directory holds more than 2 entries"}),
                         [](const auto& info) { return info.param.name; });

// Entries that together unpack past the cap are refused before any is written.
TEST_F(UpgradeInstallTest, anArchiveUnpackingPastTheCapWritesNothing)
{
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\a.txt", "a"}, {"files\\b.txt", std::string(1000, 'b')}}));
    std::string bytes = ovtest::readFile(zip);
    // The last central record's unpacked size: 4 GiB - 1.
    const size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
    for (size_t i = 0; i < 4; ++i)
        bytes[central + 24 + i] = '\xff';
    // The size field at offset 24 now reads fe ff ff ff, low byte first, which is 4294967294. With
    // all four bytes ff it would be ZIP64's mark for a size stored elsewhere.
    bytes[central + 24] = '\xfe';
    Offer("patch.zip", bytes, false);
    const auto before = ovtest::folderSnapshot(program.path());
    ASSERT_EQ(1, DownloadAndInstall());
    EXPECT_EQ(before, ovtest::folderSnapshot(program.path()));
    // The refusal has to rest on the declared sizes, since the data itself would unpack to just
    // 1001 bytes.
    EXPECT_TRUE(
        ovtest::logHasLine(LogLines(), {"COVUpgrade::UnzipFile\tarchive refused: unpacks to more than"}));
}

TEST_F(UpgradeInstallTest, restartStartsTheClientWithNoUpdate)
{
    // Both clients are present, so the record that appears shows which one RestartClient chose.
    ovtest::writeFile(ProgramFile("Orvan"), ovtest::readFile(ovtest::standInProgram()));
    ovtest::writeFile(ProgramFile("OrvanTest"), ovtest::readFile(ovtest::standInProgram()));
    ::chmod(ProgramFile("Orvan").c_str(), 0755);
    ::chmod(ProgramFile("OrvanTest").c_str(), 0755);
    // There is no config/appcfg.json yet, and its absence means production.
    EXPECT_TRUE(Engine().IsProductionEnv());
    ASSERT_TRUE(Engine().RestartClient());
    EXPECT_EQ("/noupd\n", ovtest::waitForRecord(ProgramFile("Orvan.args")));
    // The same engine has to answer differently after this, so the file is read at each question
    // and not once at the start.
    ovtest::writeFile(ProgramFile("config/appcfg.json"), "{\"app_env\": 110}");
    EXPECT_FALSE(Engine().IsProductionEnv());
    ASSERT_TRUE(Engine().RestartClient());
    EXPECT_EQ("/noupd\n", ovtest::waitForRecord(ProgramFile("OrvanTest.args")));
    // The same digits as a string do not count: only the number 110 selects the test client.
    ovtest::writeFile(ProgramFile("config/appcfg.json"), "{\"app_env\": \"110\"}");
    EXPECT_TRUE(Engine().IsProductionEnv());
}

} // namespace

} // namespace upgrade_install_test
