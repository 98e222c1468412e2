// The ovupd program itself with its real engine, against the loopback update
// server, headless: what the client and the user see of a run are its exit
// code, the client started again (or not) and the program folder.
#include "setup/ovupd/tests/UpdaterProgramFixture.h"

#include "common/util/CSMd5.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/FreshProcess.h"
#include "testing/LogReader.h"
#include "testing/asyncnet/Polling.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/upgrade/FolderSnapshot.h"
#include "testing/upgrade/PackageSigner.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ToolRun.h"
#include "testing/upgrade/ZipBuilder.h"

#include <json/json.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace updater_program_test {

namespace {

class UpdaterProgramTest : public UpdaterProgramFixture {
protected:
    UpdaterProgramTest() { env.set("QT_QPA_PLATFORM", "offscreen"); }
    size_t Requests(const std::string& method) const
    {
        size_t n = 0;
        for (const auto& request : server.requests())
            n += request.method == method ? 1 : 0;
        return n;
    }
};

TEST_F(UpdaterProgramTest, withoutAnUpdateTheClientIsStartedAgainAndNoWindowOpens)
{
    OfferFile("patch.zip", PatchArchive(), false);
    EXPECT_EQ(Wait(Start({"-v", "3.0.10", "-d", "3.0.10"})), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(server.checkRequests().size(), 1u);
    // The window would have started the download.
    const std::vector<std::string> lines = RunLogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"COVUpgrade::parse_upg_info", "type:0"}));
    EXPECT_FALSE(ovtest::logHasLine(lines, {"COVUpgrade::Download"}));
    EXPECT_EQ(Requests("GET"), 0u);
}

TEST_F(UpdaterProgramTest, aSecondUpdaterEndsAtOnceWhileTheFirstRuns)
{
    server.setSlow(true);
    OfferFile("patch.zip", PatchArchive(), false);
    const pid_t first = Start();
    // The first one's window started the download, which stalls.
    ASSERT_TRUE(ovtest::waitUntil([this] { return Requests("GET") == 1; }, 30000));
    const size_t checks = server.checkRequests().size();
    EXPECT_EQ(Wait(Start(), 30000), 0);
    EXPECT_EQ(server.checkRequests().size(), checks); // the second one checked nothing
    EXPECT_EQ(Requests("GET"), 1u);
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("Orvan.args")));
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0); // the first one runs on, untold
}

// An MSI update goes through the platform's package installer, which puts the
// package's files into the program folder; the configured app.cfg stays.
TEST_F(UpdaterProgramTest, anMsiUpdateIsInstalledIntoTheProgramFolder)
{
    ovtest::TempDir build;
    ASSERT_TRUE(ovtest::buildClientPackage(build.path(), "setup"));
    OfferFile("setup.msi", ovtest::readFile(build.file("setup.msi")), true);
    const std::string configured = ovtest::readFile(ProgramFile("config/app.cfg"));
    Wait(Start());
    const std::vector<std::string> lines = RunLogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"COVUpgrade::thd_run_install", "end [r]:0"}));
    EXPECT_EQ(ovtest::readFile(ProgramFile("config/app.cfg")), configured);
    EXPECT_EQ(ovtest::readFile(ProgramFile("Orvan")), "client");
}

// An MSI update over a folder whose app.cfg names a server, a CA and the
// update key: every value survives, the package's other members are added,
// and the next update, unsigned, is refused.
TEST_F(UpdaterProgramTest, anMsiUpdateKeepsTheConfigurationAndItsKey)
{
    const ovtest::PackageSigner signer = ovtest::PackageSigner::Ec();
    WriteAppCfg(", \"update_public_key\": " + Json::valueToQuotedString(signer.PublicPem().c_str()) +
                ", \"stun_server\": \"stun.example:3478\"");
    const std::string configured = ovtest::readFile(ProgramFile("config/app.cfg"));
    ovtest::TempDir build;
    ASSERT_TRUE(ovtest::buildClientPackage(
        build.path(), "setup",
        {{"Orvan", ovtest::readFile(ovtest::standInProgram())},
         {"config/app.cfg",
          R"({"cms_url": "https://cms.default", "tls_ca_file": "", "web_url": "http://web", "data_folder_name": "Orvan"})"}}));
    const std::string package = ovtest::readFile(build.file("setup.msi"));
    OfferFile("setup.msi", package, true);
    server.serveFile("/p/setup.msi.sig", signer.Sign(package));
    EXPECT_EQ(Wait(Start()), 0);
    EXPECT_TRUE(ovtest::logHasLine(RunLogLines(), {"COVUpgrade::thd_run_install", "end [r]:0"}));
    Json::Value mine;
    Json::Value after;
    ASSERT_TRUE(Json::Reader().parse(configured, mine));
    ASSERT_TRUE(Json::Reader().parse(ovtest::readFile(ProgramFile("config/app.cfg")), after));
    for (const std::string& name : mine.getMemberNames())
        EXPECT_EQ(mine[name], after[name]) << name;
    EXPECT_EQ("http://web", after["web_url"].asString());
    EXPECT_EQ("Orvan", after["data_folder_name"].asString());
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");

    // Refused: the failure page shows, nothing is installed.
    OfferFile("patch.zip", PatchArchive(), false);
    EXPECT_TRUE(EndOnceLogged(Start(), {"COVUpgrade::thd_run_download\tsignature [", "not fetched"}));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("readme.txt")));
}

struct KeyCase {
    const char* name;
    bool rsa;
    unsigned rsaBits;
    const char* curve;
    bool installs;
};

class UpdaterKeyTest : public UpdaterProgramTest, public ::testing::WithParamInterface<KeyCase> {};

// A key too weak to trust signs nothing: RSA below 2048 bits, EC below 256.
TEST_P(UpdaterKeyTest, onlyAStrongEnoughKeyVerifies)
{
    const KeyCase& c = GetParam();
    const ovtest::PackageSigner signer =
        c.rsa ? ovtest::PackageSigner::Rsa(c.rsaBits) : ovtest::PackageSigner::Ec(c.curve);
    WriteAppCfg(", \"update_public_key\": " + Json::valueToQuotedString(signer.PublicPem().c_str()));
    const std::string patch = PatchArchive();
    OfferFile("patch.zip", patch, false);
    server.serveFile("/p/patch.zip.sig", signer.Sign(patch));
    const pid_t pid = Start();
    if (c.installs) {
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    } else {
        // Refused: the failure page shows.
        EXPECT_TRUE(EndOnceLogged(pid, {"COVUpgrade::thd_run_download\tsignature [", "fewer than"}));
    }
    EXPECT_EQ(c.installs, ovtest::fileExists(ProgramFile("readme.txt")));
}

INSTANTIATE_TEST_SUITE_P(Keys, UpdaterKeyTest,
                         ::testing::Values(KeyCase{"rsa1024", true, 1024, "", false},
                                           KeyCase{"rsa2048", true, 2048, "", true},
                                           KeyCase{"ecP192", false, 0, "P-192", false},
                                           KeyCase{"ecP256", false, 0, "P-256", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    const char* file;
    bool package;
    bool restarts;
};

class UpdaterEndTest : public UpdaterProgramTest, public ::testing::WithParamInterface<EndCase> {};

// After a patch the client starts again; a started install package takes
// over and the updater ends without it.
TEST_P(UpdaterEndTest, theClientStartsAgainUnlessAStartedPackageTookOver)
{
    const EndCase& c = GetParam();
    OfferFile(c.file, c.package ? ovtest::readFile(ovtest::standInProgram()) : PatchArchive(), c.package);
    EXPECT_EQ(Wait(Start()), 0);
    const std::vector<std::string> lines = RunLogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"COVUpgrade::thd_run_install", "end [r]:0"}));
    if (c.package) {
        const std::string started = DataFile(std::string("orvan/temp/") + c.file + ".args");
        EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::fileExists(started); }, 10000));
    } else {
        EXPECT_EQ(ovtest::readFile(ProgramFile("readme.txt")), "patched");
    }
    // A restart happens before the updater ends: its client records at once.
    EXPECT_EQ(ClientArguments(c.restarts ? 10000 : 2000), c.restarts ? "/noupd\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Installs, UpdaterEndTest,
                         ::testing::Values(EndCase{"patch", "patch.zip", false, true},
                                           EndCase{"packageStarted", "setup.run", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder as the user sees it, without what the stand-in client records.
std::map<std::string, std::string> programFiles(const std::string& folder)
{
    std::map<std::string, std::string> files = ovtest::folderSnapshot(folder);
    files.erase("Orvan.args");
    files.erase("Orvan.env");
    files.erase("Orvan.uid");
    return files;
}

struct TrustCase {
    const char* name;
    bool plainHttp; // the check over plain http, else over TLS from another CA
    bool allowed;   // app.cfg allows an unverified check
};

class UpdaterTrustTest : public UpdaterProgramTest, public ::testing::WithParamInterface<TrustCase> {};

// Whoever answers an unverified check chooses nothing: the offered patch is
// neither downloaded nor installed, and the old client starts again.
TEST_P(UpdaterTrustTest, anUnverifiedCheckInstallsNothingUnlessAppCfgAllowsIt)
{
    const TrustCase& c = GetParam();
    OfferFile("patch.zip", PatchArchive(), false);
    ovtest::TestCa otherCa;
    ovtest::FakeUpgradeServer plain;
    ovtest::FakeUpgradeServer forged({otherCa.server().certPath, otherCa.server().keyPath});
    ovtest::FakeUpgradeServer& check = c.plainHttp ? plain : forged;
    const std::string url = server.url("/p/patch.zip");
    const std::string md5 = OHelper::Md5Upper(PatchArchive());
    check.setOffer(ovtest::FakeUpgradeServer::Offer(3, 0, 10, 0, url + "$$" + url, md5, md5));
    ovtest::writeFile(ProgramFile("config/app.cfg"),
                      "{\"cms_url\": \"" + check.url("/cms") + "\", \"tls_ca_file\": \"" + Ca().caCertPath() +
                          "\"" + (c.allowed ? ", \"update_allow_insecure_check\": true" : "") + "}");
    EXPECT_EQ(Wait(Start()), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(ovtest::fileExists(ProgramFile("readme.txt")), c.allowed && c.plainHttp);
    EXPECT_EQ(Requests("GET"), c.allowed && c.plainHttp ? 1u : 0u);
    if (!c.allowed && c.plainHttp) {
        EXPECT_TRUE(
            ovtest::logHasLine(RunLogLines(), {"no update over an unverified check: cms_url is not https"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, UpdaterTrustTest,
                         ::testing::Values(TrustCase{"plainHttp", true, false},
                                           TrustCase{"plainHttpAllowed", true, true},
                                           TrustCase{"wrongCa", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A check reply of 300 MB: the updater reads no more than its cap, stays
// small, writes a small log and starts the client again.
TEST_F(UpdaterProgramTest, aHugeCheckReplyCostsLittleMemoryAndLog)
{
    // A child's peak memory counts that of the process it was started from:
    // started from a fresh one, not from one that earlier tests grew.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::LoopbackAcceptor streamer([](int fd) {
        std::string head;
        char c = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            head += c;
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        if (!ovtest::sendAll(fd, reply.data(), reply.size()))
            return;
        const std::string block(1 << 20, ' ');
        for (int i = 0; i < 300; ++i)
            if (!ovtest::sendAll(fd, block.data(), block.size()))
                return;
    });
    ovtest::writeFile(ProgramFile("config/app.cfg"),
                      "{\"cms_url\": \"http://127.0.0.1:" + std::to_string(streamer.port()) +
                          "/cms\", \"update_allow_insecure_check\": true}");
    const pid_t pid = Start();
    int status = -1;
    rusage usage{};
    bool reaped = false;
    ASSERT_TRUE(ovtest::waitUntil(
        [&] { return reaped || (reaped = ::wait4(pid, &status, WNOHANG, &usage) == pid); }, 60000));
    Forget(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(usage.ru_maxrss, 50 * 1024); // KiB
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    size_t logBytes = 0;
    const std::string logs = home.path() + "/Documents/orvan/sys/log/";
    for (const std::string& name : ovtest::listFolder(logs))
        logBytes += ovtest::readFile(logs + name).size();
    EXPECT_LT(logBytes, 1u << 20);
    EXPECT_TRUE(ovtest::logHasLine(RunLogLines(), {"reply longer than"}));
    streamer.stop();
}

// A patch whose last entry is damaged changes nothing, and the client that
// starts again is the old one.
TEST_F(UpdaterProgramTest, aFailedPatchRestartsTheOldClientOnTheOldFolder)
{
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\Orvan", "new client"},
                                       {"files\\readme.txt", "patched"},
                                       {"files\\last.bin", ovtest::incompressible(64 * 1024)}}));
    OfferFile("patch.zip", ovtest::damageLastEntry(ovtest::readFile(zip)), false);
    const auto before = programFiles(program.path());
    EXPECT_EQ(Wait(Start()), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(before, programFiles(program.path()));
    EXPECT_TRUE(ovtest::logHasLine(RunLogLines(), {"COVUpgrade::thd_run_install", "end [r]:1"}));
}

// An updater killed while it unpacks leaves the client's files as they were;
// what it left half done is gone after the next run.
TEST_F(UpdaterProgramTest, aKilledPatchLeavesTheFolderAsItWas)
{
    // The last entry packs small and unpacks past the file size limit the
    // updater starts with: the kernel ends it there (SIGXFSZ), as abruptly
    // as a kill, however fast or slow the machine.
    const rlim_t limit = 1 << 20;
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\Orvan", "new client"},
                                       {"files\\readme.txt", "patched"},
                                       {"files\\last.bin", std::string(48 << 20, '\0')}}));
    ASSERT_LT(ovtest::readFile(zip).size(), limit);
    OfferFile("patch.zip", ovtest::readFile(zip), false);
    const auto before = programFiles(program.path());
    // No core file lands among the client's files.
    ASSERT_TRUE(EndedPastFileSize(StartWithFileSizeLimit(limit)));
    // It ended at its last entry, before any file was swapped in.
    EXPECT_TRUE(ovtest::fileExists(ProgramFile(".ovupd-stage/last.bin")));
    ASSERT_FALSE(ovtest::fileExists(ProgramFile(".ovupd-aside")));
    EXPECT_EQ(ovtest::readFile(ProgramFile("Orvan")), ovtest::readFile(ovtest::standInProgram()));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("readme.txt")));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("Orvan.args")));

    EXPECT_EQ(Wait(Start({"-v", "3.0.10", "-d", "3.0.10"})), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(before, programFiles(program.path()));
}

// MSI updates through the platform's real package installer.
class UpdaterMsiTest : public UpdaterProgramTest {
protected:
    // The client's product installed into the program folder, as the
    // installer left it: its client is the stand-in.
    void InstallOldProduct()
    {
        ASSERT_TRUE(ovtest::buildClientPackage(build.path(), "old",
                                               {{"Orvan", ovtest::readFile(ovtest::standInProgram())}}));
        setup::RegistryFile registry;
        setup::LocalPackageInstaller installer(registry);
        ASSERT_EQ(0u, installer.InstallProduct(build.file("old.msi"),
                                               "ACTION=INSTALL TARGETDIR=\"" + program.path() + "/\""));
    }

    ovtest::TempDir build;
};

struct MsiFailCase {
    const char* name;
    bool damaged;     // the package's cabinet cannot be found
    size_t fileLimit; // the updater cannot write files past this size (0: no limit)
};

class UpdaterMsiFailTest : public UpdaterMsiTest, public ::testing::WithParamInterface<MsiFailCase> {};

// An install that fails, before or while it writes, leaves the installed
// client in place and able to start.
TEST_P(UpdaterMsiFailTest, aFailedInstallLeavesTheOldClientWorking)
{
    const MsiFailCase& c = GetParam();
    InstallOldProduct();
    ::mkdir(build.file("new").c_str(), 0755);
    ASSERT_TRUE(ovtest::buildClientPackage(
        build.file("new"), "setup", {{"Orvan", "new client"}, {"Misc/big.bin", std::string(1 << 20, '\0')}}));
    if (c.damaged) {
        ASSERT_TRUE(
            ovtest::alterPackage(build.file("new/setup.msi"),
                                 {"DELETE FROM `Media`", "INSERT INTO `Media` (`DiskId`, `LastSequence`, "
                                                         "`Cabinet`) VALUES (1, 2, '../data.cab')"}));
    }
    const std::string package = ovtest::readFile(build.file("new/setup.msi"));
    ASSERT_LT(package.size(), c.fileLimit ? c.fileLimit : package.size() + 1);
    OfferFile("setup.msi", package, true);
    const auto before = programFiles(program.path());
    pid_t pid = -1;
    {
        // The updater inherits the limit; the package itself stays under it.
        std::unique_ptr<ovtest::FileSizeLimit> limit;
        if (c.fileLimit)
            limit = std::make_unique<ovtest::FileSizeLimit>(c.fileLimit);
        pid = Start();
    }
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(before, programFiles(program.path()));
    EXPECT_TRUE(ovtest::logHasLine(RunLogLines(), {"COVUpgrade::reinstall_orvan", "install msi failed"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, UpdaterMsiFailTest,
                         ::testing::Values(MsiFailCase{"damagedPackage", true, 0},
                                           MsiFailCase{"fileSizeLimit", false, 256 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// An updater killed while it stages an MSI update has not moved itself: it
// is in place, runs, and its next run finds the folder as it was.
TEST_F(UpdaterMsiTest, anUpdaterKilledWhileAnMsiStagesStaysInPlace)
{
    InstallOldProduct();
    const std::string updater = ovtest::readFile(ProgramFile("ovupd"));
    ::mkdir(build.file("new").c_str(), 0755);
    // Its last file packs small and unpacks past the limit the updater starts with.
    ASSERT_TRUE(ovtest::buildClientPackage(build.file("new"), "setup",
                                           {{"Orvan", "new client"},
                                            {"ovupd", updater + std::string("\0new", 4)},
                                            {"Misc/big.bin", std::string(48 << 20, '\0')}}));
    const std::string package = ovtest::readFile(build.file("new/setup.msi"));
    // The download stays under it.
    const rlim_t limit = package.size() + (64 << 10);
    OfferFile("setup.msi", package, true);
    const auto before = programFiles(program.path());
    ASSERT_TRUE(EndedPastFileSize(StartWithFileSizeLimit(limit)));
    EXPECT_EQ(updater, ovtest::readFile(ProgramFile("ovupd")));
    EXPECT_EQ(0, ::access(ProgramFile("ovupd").c_str(), X_OK));
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("u.old")));

    EXPECT_EQ(Wait(Start({"-v", "3.0.10", "-d", "3.0.10"})), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(before, programFiles(program.path()));
}

// After a successful install the package's updater is in place and runs the next update.
TEST_F(UpdaterMsiTest, theInstalledUpdaterRunsTheNextUpdate)
{
    InstallOldProduct();
    const std::string updater = ovtest::readFile(ProgramFile("ovupd"));
    ::mkdir(build.file("new").c_str(), 0755);
    ASSERT_TRUE(ovtest::buildClientPackage(build.file("new"), "setup",
                                           {{"Orvan", ovtest::readFile(ovtest::standInProgram())},
                                            {"ovupd", updater + std::string("\0new", 4)}}));
    OfferFile("setup.msi", ovtest::readFile(build.file("new/setup.msi")), true);
    EXPECT_EQ(Wait(Start()), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    EXPECT_EQ(ovtest::readFile(ProgramFile("ovupd")), updater + std::string("\0new", 4));
    EXPECT_EQ(0, ::access(ProgramFile("ovupd").c_str(), X_OK));
    EXPECT_EQ(ovtest::readFile(ProgramFile("u.old")), updater);

    ::unlink(ProgramFile("Orvan.args").c_str());
    OfferFile("patch.zip", PatchArchive(), false);
    EXPECT_EQ(Wait(Start()), 0);
    EXPECT_EQ(ovtest::readFile(ProgramFile("readme.txt")), "patched");
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
}

} // namespace

} // namespace updater_program_test
