/*
 * Drives the package installer from end to end: packages built in a temporary folder are
 * installed, upgraded and removed, and the tests compare the files, the uninstall record in the
 * registry file and the messages sent to the user interface handler. The Recorder is that handler;
 * it keeps the messages and can answer with a cancel. The upgrade tests start from an installed
 * v1, try v2 and compare folder snapshots taken before and after, so that a failed install shows
 * whatever it changed. Where rights or free space decide the outcome, a test changes its user,
 * forks a child or mounts a small file system.
 */
#include "setup/platform/LocalPackageInstaller.h"

#include "setup/platform/MsiInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/upgrade/FolderSnapshot.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace local_package_installer_test {
namespace {

using namespace setup;

namespace {

struct Message {
    uint32_t type;
    std::string text;
};

// Records every message; answers cancel from the cancelAt-th message on.
struct Recorder {
    std::vector<Message> messages;
    // A count that is not reached in practice, so by default the answer is OK throughout.
    size_t cancelAt = SIZE_MAX;

    // Static because the installer takes a plain function with a context pointer; the context is
    // the Recorder given to SetExternalUi.
    static int Handle(void* context, uint32_t type, const char* text)
    {
        auto* self = static_cast<Recorder*>(context);
        self->messages.push_back({type, text});
        // The current message is already counted here. With cancelAt = 2 the first call compares 1
        // >= 2 and answers OK, the second compares 2 >= 2 and cancels.
        return self->messages.size() >= self->cancelAt ? msi::kIdCancel : msi::kIdOk;
    }
};

class LocalPackageInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ovtest::buildClientPackage(dir.path(), "client")); // "Orvan" 6 bytes, "config/app.cfg" 3
        installer.SetExternalUi(&Recorder::Handle, msi::kMessageFilterAll, &recorder);
    }
    std::string package() const { return dir.file("client.msi"); }
    // The slash at the end belongs to the value: the tests append file names directly, and the
    // recorded InstallLocation is compared with it as it stands.
    std::string target() const { return dir.file("target/"); }
    unsigned install(const std::string& folder)
    {
        return installer.InstallProduct(package(), "ACTION=INSTALL REINSTALLMODE=\"a\" TARGETDIR=\"" +
                                                       folder + "\" ALLUSER=1");
    }
    std::string uninstallKey() const
    {
        return std::string(LocalPackageInstaller::kUninstallKey) + "\\" + ovtest::kClientProductCode;
    }

    // The order of these members matters: registry takes its path from dir, and installer is built
    // from registry.
    ovtest::TempDir dir;
    RegistryFile registry{dir.file("registry.ini")};
    LocalPackageInstaller installer{registry};
    Recorder recorder;
};

TEST_F(LocalPackageInstallerTest, extractsFilesByTheDirectoryTableWithProgressRecords)
{
    ASSERT_EQ(msi::kSuccess, install(target()));
    EXPECT_EQ("client", ovtest::readFile(target() + "Orvan"));
    EXPECT_EQ("{}\n", ovtest::readFile(target() + "config/app.cfg"));
    std::vector<std::string> progress;
    for (const Message& m : recorder.messages)
        if (m.type == msi::kMessageProgress)
            progress.push_back(m.text);
    // The first record announces the total, 6 + 3 = 9 bytes. The two after it report one file
    // each, 6 bytes for Orvan and 3 for config/app.cfg, and so add up to that total.
    EXPECT_EQ((std::vector<std::string>{"1: 0 2: 9 3: 0", "1: 2 2: 6", "1: 2 2: 3"}), progress);
    std::string location;
    ASSERT_TRUE(registry.ReadString(RegHive::LocalMachine, uninstallKey(), "InstallLocation", location, 259));
    EXPECT_EQ(target(), location);
}

// The updater's installer class, over this backend, reaches 100 percent.
TEST_F(LocalPackageInstallerTest, drivesTheInstallerClassToTheEnd)
{
    struct Shares : IMsiListener {
        std::vector<float> seen;
        void OnProgress(float share) override { seen.push_back(share); }
    } shares;
    // Declared after shares, so the listener outlives the object that is given a pointer to it.
    MsiInstaller msi(&installer);
    msi.SetListener(&shares);
    ASSERT_TRUE(msi.Install(package(), target(), true, false));
    ASSERT_FALSE(shares.seen.empty());
    EXPECT_FLOAT_EQ(1.0f, shares.seen.back());
    EXPECT_TRUE(ovtest::fileExists(target() + "config/app.cfg"));
}

TEST_F(LocalPackageInstallerTest, removingTheProductDeletesItsFilesAndRecord)
{
    ASSERT_EQ(msi::kSuccess, install(target()));
    // A file the package does not have. It must survive the removal, while the config folder,
    // which holds nothing but a file of the product, goes.
    ovtest::writeFile(target() + "user.txt", "mine");
    ASSERT_EQ(msi::kSuccess, installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                                        msi::kInstallStateAbsent));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
    EXPECT_FALSE(ovtest::fileExists(target() + "config"));
    EXPECT_TRUE(ovtest::fileExists(target() + "user.txt"));
    EXPECT_FALSE(registry.KeyExists(RegHive::LocalMachine, uninstallKey()));
    // The record went with the files, so a second removal no longer finds the product.
    EXPECT_EQ(LocalPackageInstaller::kErrorUnknownProduct,
              installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                         msi::kInstallStateAbsent));
}

// A record that names files outside the install folder removes nothing there.
TEST_F(LocalPackageInstallerTest, aForgedRecordDeletesNothingOutsideTheFolder)
{
    ASSERT_EQ(msi::kSuccess, install(target()));
    ovtest::writeFile(dir.file("outside.txt"), "keep");
    // The forged list has a path that climbs out of the folder, an absolute path and a genuine
    // file. The removal still succeeds and deletes Orvan, so the two bad lines are passed over and
    // do not stop it.
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine, uninstallKey(), "InstalledFiles",
                                     "../outside.txt\n" + dir.file("outside.txt") + "\nOrvan"));
    ASSERT_EQ(msi::kSuccess, installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                                        msi::kInstallStateAbsent));
    EXPECT_TRUE(ovtest::fileExists(dir.file("outside.txt")));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
}

TEST_F(LocalPackageInstallerTest, cancelPutsNothingInPlace)
{
    recorder.cancelAt = 2; // the first file's record
    EXPECT_EQ(LocalPackageInstaller::kErrorUserExit, install(target()));
    EXPECT_TRUE(ovtest::listFolder(target()).empty());
    // A record left behind here would describe a product that was never put in place.
    EXPECT_FALSE(registry.KeyExists(RegHive::LocalMachine, uninstallKey()));
}

// Over an installed product ----------------------------------------------

class InstalledProductTest : public LocalPackageInstallerTest {
protected:
    void SetUp() override
    {
        LocalPackageInstallerTest::SetUp();
        // The two versions differ so that an upgrade meets several cases at once: Orvan changes,
        // old.dat is only in v1, Misc/Sound/msg.wav is only in v2, and app.cfg has another value
        // for v and a new member w.
        ASSERT_TRUE(ovtest::buildClientPackage(
            dir.path(), "v1",
            {{"Orvan", "client 1"}, {"config/app.cfg", "{\"v\":1}"}, {"old.dat", "only in 1"}}));
        // Orvan has 8 + 65536 = 65544 bytes here, well above the limit of 16 << 10 = 16384 that
        // the fileSizeLimit case sets, so that case fails while this file is being written.
        ASSERT_TRUE(ovtest::buildClientPackage(dir.path(), "v2",
                                               {{"Orvan", "client 2" + std::string(64 << 10, 'x')},
                                                {"config/app.cfg", "{\"v\":2, \"w\":2}"},
                                                {"Misc/Sound/msg.wav", "sound"}}));
        ASSERT_EQ(msi::kSuccess, installVersion("v1", target()));
        // Put there after the install, so no record lists it; an upgrade must leave it alone.
        ovtest::writeFile(target() + "user.txt", "mine");
    }
    unsigned installVersion(const std::string& version, const std::string& folder)
    {
        return installer.InstallProduct(dir.file(version + ".msi"),
                                        "ACTION=INSTALL REINSTALLMODE=\"a\" TARGETDIR=\"" + folder + "\"");
    }
    std::string record(const char* name)
    {
        std::string value;
        registry.ReadString(RegHive::LocalMachine, uninstallKey(), name, value, 1 << 20);
        return value;
    }
};

TEST_F(InstalledProductTest, anUpgradeReplacesFilesAndRemovesOnlyWhatTheNewOneLacks)
{
    ASSERT_EQ(msi::kSuccess, installVersion("v2", target()));
    const auto files = ovtest::folderSnapshot(dir.file("target"));
    // The snapshot is a sorted map, and capitals sort before small letters, hence "Misc/" and
    // "Orvan" ahead of "config/". old.dat is absent because v2 does not have it.
    EXPECT_EQ((std::vector<std::string>{"Misc/", "Misc/Sound/", "Misc/Sound/msg.wav", "Orvan", "config/",
                                        "config/app.cfg", "user.txt"}),
              [&] {
                  std::vector<std::string> names;
                  for (const auto& [name, content] : files)
                      names.push_back(name);
                  return names;
              }());
    // The installed configuration keeps its value and takes the new member.
    EXPECT_EQ("{\"v\":1,\n   \"w\" : 2\n}", ovtest::readFile(target() + "config/app.cfg"));
    EXPECT_EQ("mine", ovtest::readFile(target() + "user.txt"));
    // The record keeps an order of its own, not the sorted one of the snapshot, and has dropped
    // old.dat together with the file.
    EXPECT_EQ("Orvan\nMisc/Sound/msg.wav\nconfig/app.cfg", record("InstalledFiles"));
}

// The record lies in a file its user writes: one that names another folder
// than the one installed into removes nothing there, whatever it lists.
TEST_F(InstalledProductTest, aRecordOfAnotherFolderRemovesNothingThere)
{
    const auto before = ovtest::folderSnapshot(dir.file("target"));
    const std::string moved = dir.file("moved/");
    ASSERT_EQ(msi::kSuccess, installVersion("v2", moved));
    EXPECT_EQ("sound", ovtest::readFile(moved + "Misc/Sound/msg.wav"));
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.file("target")));
    // The product has a single record, which now describes the new folder. The v1 files in target
    // stay on disk, but the record no longer names them.
    EXPECT_EQ(moved, record("InstallLocation"));
}

// A failure at any step leaves the installed product byte for byte as it was.
struct FailureCase {
    const char* name;
    // Makes the install of v2 fail: the folder it installs into, given the
    // test's folder (the product is installed in its "target").
    std::function<std::string(const std::string& root)> arrange;
    unsigned expected;
};

class FailedUpgradeTest : public InstalledProductTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedUpgradeTest, leavesTheInstalledProductAsItWas)
{
    // Runs before the snapshot is taken, so whatever a case creates inside target counts as part
    // of the state to be kept.
    const std::string folder = GetParam().arrange(dir.path());
    const auto before = ovtest::folderSnapshot(dir.file("target"));
    const std::string files = record("InstalledFiles");
    // Held by a pointer so that the limit starts only after the set-up and is lifted again before
    // the results are read. Other cases leave it null, and the reset below then does nothing.
    std::unique_ptr<ovtest::FileSizeLimit> limit;
    if (std::string(GetParam().name) == "fileSizeLimit")
        limit = std::make_unique<ovtest::FileSizeLimit>(16 << 10);
    EXPECT_EQ(GetParam().expected, installVersion("v2", folder));
    limit.reset();
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.file("target")));
    EXPECT_EQ(files, record("InstalledFiles"));
    // Some cases try to install into a folder other than target; the record must go on naming the
    // one that holds v1.
    EXPECT_EQ(target(), record("InstallLocation"));
    ASSERT_FALSE(recorder.messages.empty());
    // The failure has to reach the user as a message too, not only the caller as a return value.
    EXPECT_EQ(msi::kMessageError, recorder.messages.back().type);
}

// In quotedFolder the lone quote ends the value early, and the rest, b/", is no valid property, so
// the command line is refused. quoteInAQuotedValue doubles the quote, which parses as one, and the
// failure comes from the install instead. In folderUnderAFile user.txt is a plain file, so no
// folder can be made below it.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedUpgradeTest,
    ::testing::Values(FailureCase{"quotedFolder", [](const std::string& root) { return root + "/a\"b/"; },
                                  LocalPackageInstaller::kErrorCommandLine},
                      FailureCase{"quoteInAQuotedValue",
                                  [](const std::string& root) { return root + "/a\"\"b/"; },
                                  LocalPackageInstaller::kErrorInstallFailure},
                      FailureCase{"folderUnderAFile",
                                  [](const std::string& root) { return root + "/target/user.txt/sub/"; },
                                  LocalPackageInstaller::kErrorInstallFailure},
                      // Staging runs out of room: nothing was swapped yet.
                      FailureCase{"fileSizeLimit", [](const std::string& root) { return root + "/target/"; },
                                  LocalPackageInstaller::kErrorInstallFailure},
                      // The last file cannot be swapped in: the first two are put back.
                      FailureCase{"swapFailsAtTheLastFile",
                                  [](const std::string& root) {
                                      // With a slash at the end, MakeDirs makes msg.wav itself a
                                      // folder, in the place where the package has a file.
                                      EXPECT_TRUE(MakeDirs(root + "/target/Misc/Sound/msg.wav/"));
                                      return root + "/target/";
                                  },
                                  LocalPackageInstaller::kErrorInstallFailure}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A file system without room for the new files: refused before anything of
// the installed product changes.
TEST_F(InstalledProductTest, aFullFileSystemIsRefused)
{
    const std::string small = dir.file("small");
    ASSERT_EQ(0, ::mkdir(small.c_str(), 0755));
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1200k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Undoes the mount on any way out of the test, a failed assertion included. As a local object
    // it goes before the fixture's temporary folder is removed, which could not succeed with the
    // mount still in it.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    ASSERT_EQ(msi::kSuccess, installVersion("v1", small + "/"));
    // At most 1200 - 150 = 1050 KiB are free after this, while the files of v2 need about 64 KiB.
    // The refusal expected below therefore means that the installer asks for clearly more free
    // space than the plain size of the new files.
    ovtest::writeFile(small + "/filler", std::string(150 << 10, 'f'));
    const auto before = ovtest::folderSnapshot(small);
    EXPECT_EQ(LocalPackageInstaller::kErrorInstallFailure, installVersion("v2", small + "/"));
    EXPECT_EQ(before, ovtest::folderSnapshot(small));
    // Other failures return the same code, so the text is what shows that the missing room was the
    // reason.
    EXPECT_NE(std::string::npos, recorder.messages.back().text.find("not enough room"));
    EXPECT_EQ(small + "/", record("InstallLocation"));
}

// A folder the installing user cannot write: refused before anything changes.
// Root writes anywhere, so the install runs as an unprivileged user then.
TEST_F(InstalledProductTest, anUnwritableFolderIsRefused)
{
    const auto before = ovtest::folderSnapshot(dir.file("target"));
    // The child may run as another user, who has to pass through this folder and read the package.
    // Only target and its config folder lose their write permission.
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(dir.file("v2.msi").c_str(), 0644));
    for (const char* name : {"target", "target/config"})
        ASSERT_EQ(0, ::chmod(dir.file(name).c_str(), 0555));
    // A process that has given up root cannot take it back, so the install runs in a child and
    // answers through its exit code: 0 for the expected refusal, 1 for any other result, 2 if the
    // user could not be changed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order is needed: the groups and the group id can be changed only while the process
        // is still root, so setuid comes last.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        // The record is read only after the refusal: none is needed here.
        RegistryFile none(dir.file("none/registry.ini"));
        // The child ends with _exit, which runs no destructors or exit handlers; otherwise it
        // could clean up folders that the parent still uses.
        LocalPackageInstaller engine(none);
        ::_exit(engine.InstallProduct(dir.file("v2.msi"), "TARGETDIR=\"" + target() + "\"") ==
                        LocalPackageInstaller::kErrorInstallFailure
                    ? 0
                    : 1);
    }
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::chmod(dir.file("target").c_str(), 0755);
    ::chmod(dir.file("target/config").c_str(), 0755);
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.file("target")));
}

struct SettingsCase {
    const char* name;
    // What the folder has at config/app.cfg before the install: its text, or
    // "->" and a link to a file outside; null for nothing.
    const char* installed;
    // The file's text afterwards; null: byte for byte as it was.
    const char* expected;
};

class InstalledSettingsTest : public LocalPackageInstallerTest,
                              public ::testing::WithParamInterface<SettingsCase> {};

// config/app.cfg is the user's: an install writes it only when it is
// missing, or adds only the members it lacks; a value is never replaced.
TEST_P(InstalledSettingsTest, theInstalledConfigurationKeepsEveryValue)
{
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(ovtest::buildClientPackage(
        dir.path(), "defaults",
        {{"Orvan", "client"},
         {"config/app.cfg",
          R"({"cms_url": "https://cms.default", "data_folder_name": "Orvan", "web_url": "x"})"}}));
    const std::string cfg = target() + "config/app.cfg";
    ovtest::TempDir outside;
    // The link case points app.cfg at this file. Its text is compared after the install, so a
    // write that followed the link would show.
    ovtest::writeFile(outside.file("app.cfg"), R"({"update_public_key": "outside"})");
    if (c.installed) {
        ASSERT_TRUE(MakeDirs(cfg));
        if (std::string(c.installed) == "->")
            ASSERT_EQ(0, ::symlink(outside.file("app.cfg").c_str(), cfg.c_str()));
        else
            ovtest::writeFile(cfg, c.installed);
    }
    const auto before = ovtest::folderSnapshot(target());
    ASSERT_EQ(msi::kSuccess,
              installer.InstallProduct(dir.file("defaults.msi"), "TARGETDIR=\"" + target() + "\""));
    // With an expected text the content is compared; with null the snapshot entry from before and
    // the one from after. at() throws for a missing entry, but the cases with null all put a file
    // or a link there first.
    EXPECT_EQ(c.expected ? c.expected : before.at("config/app.cfg"),
              c.expected ? ovtest::readFile(cfg) : ovtest::folderSnapshot(target()).at("config/app.cfg"));
    EXPECT_EQ(R"({"update_public_key": "outside"})", ovtest::readFile(outside.file("app.cfg")));
    // The rest of the package is installed even where the settings are left alone, as with notJson
    // and link.
    EXPECT_EQ("client", ovtest::readFile(target() + "Orvan"));
}

// The package brings cms_url, data_folder_name and web_url. "complete" has all three, in another
// order and with its own values, so the file is not touched. "configured" has only cms_url of
// them, so the other two are added behind its last member, with a comma, and the text before them
// stays, comment included. "notJson" offers no members to add to and is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Files, InstalledSettingsTest,
    ::testing::Values(
        SettingsCase{"missing", nullptr,
                     R"({"cms_url": "https://cms.default", "data_folder_name": "Orvan", "web_url": "x"})"},
        SettingsCase{
            "complete",
            "{\"cms_url\": \"https://cms.example\", \"web_url\": \"y\", \"data_folder_name\": \"Work\"}\n",
            nullptr},
        SettingsCase{
            "configured",
            "{\n  \"cms_url\": \"https://cms.example\", // ours\n  \"tls_ca_file\": \"/etc/ca.pem\",\n"
            "  \"update_public_key\": \"KEY\"\n}\n",
            "{\n  \"cms_url\": \"https://cms.example\", // ours\n  \"tls_ca_file\": \"/etc/ca.pem\",\n"
            "  \"update_public_key\": \"KEY\",\n   \"data_folder_name\" : \"Orvan\",\n   \"web_url\" : "
            "\"x\"\n}\n"},
        SettingsCase{
            "blockCommentLast", "{\"cms_url\": \"https://cms.example\" /* ours */}",
            "{\"cms_url\": \"https://cms.example\" /* ours */,\n   \"data_folder_name\" : \"Orvan\",\n"
            "   \"web_url\" : \"x\"\n}"},
        // The members cannot follow a line comment: the values are written anew.
        SettingsCase{
            "lineCommentLast", "{\"cms_url\": \"https://cms.example\" // ours\n}",
            "{\n\t\"cms_url\" : \"https://cms.example\", // ours\n\t\"data_folder_name\" : \"Orvan\",\n"
            "\t\"web_url\" : \"x\"\n}\n"},
        SettingsCase{"notJson", "cms_url=https://cms.example\n", nullptr},
        SettingsCase{"link", "->", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A link where a folder of the package goes is never written through: the
// install fails and nothing outside changes.
TEST_F(LocalPackageInstallerTest, aLinkedFolderInTheTargetIsNotFollowed)
{
    ovtest::TempDir outside;
    // Named like the package's own file in config, so a write through the link would replace
    // exactly this text.
    ovtest::writeFile(outside.file("app.cfg"), "theirs");
    ASSERT_TRUE(MakeDirs(target()));
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), (target() + "config").c_str()));
    const auto before = ovtest::folderSnapshot(target());
    EXPECT_EQ(LocalPackageInstaller::kErrorInstallFailure, install(target()));
    // Only the link was in the target before, so not even Orvan, which could have been put in
    // place, may be left behind.
    EXPECT_EQ(before, ovtest::folderSnapshot(target()));
    EXPECT_EQ((std::vector<std::string>{"app.cfg"}), ovtest::listFolder(outside.path()));
    EXPECT_EQ("theirs", ovtest::readFile(outside.file("app.cfg")));
}

// Root acting for a user (sudo) removes an installed product with that
// user's rights only: a forged record naming a folder of root's removes
// nothing there.
TEST_F(LocalPackageInstallerTest, aForgedRecordRemovesNothingAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ovtest::TempDir rootsOwn;
    // Others can enter and read the folder but not write to it, so what keeps the file is the
    // missing right to delete, not a folder that cannot be reached.
    ASSERT_EQ(0, ::chmod(rootsOwn.path().c_str(), 0755));
    ovtest::writeFile(rootsOwn.file("passwd"), "root:x:0:0");
    // Written by hand, without an install: together the two values claim root's passwd file as an
    // installed file of the product.
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine, uninstallKey(), "InstallLocation",
                                     rootsOwn.path() + "/"));
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine, uninstallKey(), "InstalledFiles", "passwd"));
    ovtest::ScopedEnv env;
    // Cleared so that SUDO_UID alone decides which user root is acting for.
    env.unset("PKEXEC_UID");
    env.set("SUDO_UID", "65534");
    // The result is left unchecked on purpose of the test's question, which is only whether the
    // file is still there.
    installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                               msi::kInstallStateAbsent);
    EXPECT_EQ("root:x:0:0", ovtest::readFile(rootsOwn.file("passwd")));
}

struct BadCommand {
    const char* commandLine;
};

class LocalPackageInstallerCommandTest : public LocalPackageInstallerTest,
                                         public ::testing::WithParamInterface<BadCommand> {};

TEST_P(LocalPackageInstallerCommandTest, refusesCommandLinesWithoutAnAbsoluteTarget)
{
    // The package itself is a good one, so the refusal can only come from the command line.
    EXPECT_EQ(LocalPackageInstaller::kErrorCommandLine,
              installer.InstallProduct(package(), GetParam().commandLine));
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(msi::kMessageError, recorder.messages.back().type);
}

// In order: no TARGETDIR, a relative one, a quote that is never closed, an action other than
// INSTALL, and a property without a name. The last two do have an absolute target and are refused
// all the same.
INSTANTIATE_TEST_SUITE_P(Lines, LocalPackageInstallerCommandTest,
                         ::testing::Values(BadCommand{"ACTION=INSTALL"},
                                           BadCommand{"TARGETDIR=\"relative/\""},
                                           BadCommand{"TARGETDIR=\"/open"},
                                           BadCommand{"ACTION=ADMIN TARGETDIR=/t/"},
                                           BadCommand{"=x TARGETDIR=/t/"}));

TEST(LocalPackageInstallerParseTest, readsPlainAndQuotedProperties)
{
    std::map<std::string, std::string> p;
    // Names are raised to capitals, as reinstallmode shows. A quoted value may hold spaces, and a
    // doubled quote inside it stands for one, so "/my apps/""x""/" is read as /my apps/"x"/.
    ASSERT_TRUE(LocalPackageInstaller::ParseCommandLine(
        "ACTION=INSTALL reinstallmode=\"a\" TARGETDIR=\"/my apps/\"\"x\"\"/\" ALLUSER=1", p));
    EXPECT_EQ((std::map<std::string, std::string>{{"ACTION", "INSTALL"},
                                                  {"REINSTALLMODE", "a"},
                                                  {"TARGETDIR", "/my apps/\"x\"/"},
                                                  {"ALLUSER", "1"}}),
              p);
}

TEST_F(LocalPackageInstallerTest, failsOnAMissingOrDamagedPackage)
{
    EXPECT_EQ(LocalPackageInstaller::kErrorPackageOpen,
              installer.InstallProduct(dir.file("missing.msi"), "TARGETDIR=\"" + target() + "\""));
    // Replaces the media row with one whose cabinet name climbs out of the package's folder. This
    // ends as an install failure, unlike the missing package above, and no file may have been put
    // in place by then.
    ASSERT_TRUE(ovtest::alterPackage(package(), {"DELETE FROM `Media`",
                                                 "INSERT INTO `Media` (`DiskId`, `LastSequence`, `Cabinet`) "
                                                 "VALUES (1, 2, '../data.cab')"}));
    EXPECT_EQ(LocalPackageInstaller::kErrorInstallFailure, install(target()));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
}

} // namespace

} // namespace
} // namespace local_package_installer_test
