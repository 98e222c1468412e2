#include "setup/platform/LocalPackageInstaller.h"

#include "setup/platform/MsiInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "testing/TempDir.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    size_t cancelAt = SIZE_MAX;

    static int Handle(void* context, uint32_t type, const char* text)
    {
        auto* self = static_cast<Recorder*>(context);
        self->messages.push_back({type, text});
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
    ovtest::writeFile(target() + "user.txt", "mine");
    ASSERT_EQ(msi::kSuccess, installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                                        msi::kInstallStateAbsent));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
    EXPECT_FALSE(ovtest::fileExists(target() + "config"));
    EXPECT_TRUE(ovtest::fileExists(target() + "user.txt"));
    EXPECT_FALSE(registry.KeyExists(RegHive::LocalMachine, uninstallKey()));
    EXPECT_EQ(LocalPackageInstaller::kErrorUnknownProduct,
              installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                         msi::kInstallStateAbsent));
}

// A record that names files outside the install folder removes nothing there.
TEST_F(LocalPackageInstallerTest, aForgedRecordDeletesNothingOutsideTheFolder)
{
    ASSERT_EQ(msi::kSuccess, install(target()));
    ovtest::writeFile(dir.file("outside.txt"), "keep");
    ASSERT_TRUE(registry.WriteString(RegHive::LocalMachine, uninstallKey(), "InstalledFiles",
                                     "../outside.txt\n" + dir.file("outside.txt") + "\nOrvan"));
    ASSERT_EQ(msi::kSuccess, installer.ConfigureProduct(ovtest::kClientProductCode, msi::kInstallLevelMaximum,
                                                        msi::kInstallStateAbsent));
    EXPECT_TRUE(ovtest::fileExists(dir.file("outside.txt")));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
}

TEST_F(LocalPackageInstallerTest, cancelStopsAfterTheCurrentFile)
{
    recorder.cancelAt = 2; // the first file's record
    EXPECT_EQ(LocalPackageInstaller::kErrorUserExit, install(target()));
    EXPECT_TRUE(ovtest::fileExists(target() + "Orvan"));
    EXPECT_FALSE(ovtest::fileExists(target() + "config/app.cfg"));
}

struct BadCommand {
    const char* commandLine;
};

class LocalPackageInstallerCommandTest : public LocalPackageInstallerTest,
                                         public ::testing::WithParamInterface<BadCommand> {};

TEST_P(LocalPackageInstallerCommandTest, refusesCommandLinesWithoutAnAbsoluteTarget)
{
    EXPECT_EQ(LocalPackageInstaller::kErrorCommandLine,
              installer.InstallProduct(package(), GetParam().commandLine));
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(msi::kMessageError, recorder.messages.back().type);
}

INSTANTIATE_TEST_SUITE_P(Lines, LocalPackageInstallerCommandTest,
                         ::testing::Values(BadCommand{"ACTION=INSTALL"},
                                           BadCommand{"TARGETDIR=\"relative/\""},
                                           BadCommand{"TARGETDIR=\"/open"},
                                           BadCommand{"ACTION=ADMIN TARGETDIR=/t/"},
                                           BadCommand{"=x TARGETDIR=/t/"}));

TEST(LocalPackageInstallerParseTest, readsPlainAndQuotedProperties)
{
    std::map<std::string, std::string> p;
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
    ASSERT_TRUE(ovtest::alterPackage(package(), {"DELETE FROM `Media`",
                                                 "INSERT INTO `Media` (`DiskId`, `LastSequence`, `Cabinet`) "
                                                 "VALUES (1, 2, '../data.cab')"}));
    EXPECT_EQ(LocalPackageInstaller::kErrorInstallFailure, install(target()));
    EXPECT_FALSE(ovtest::fileExists(target() + "Orvan"));
}

} // namespace

} // namespace
} // namespace local_package_installer_test
