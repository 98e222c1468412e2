// The ovupd program itself with its real engine, against the loopback update
// server, headless: what the client and the user see of a run are its exit
// code, the client started again (or not) and the program folder.
#include "setup/ovupd/tests/UpdaterProgramFixture.h"

#include "testing/LogReader.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ToolRun.h"

#include <sys/wait.h>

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
// package's files into the program folder.
TEST_F(UpdaterProgramTest, anMsiUpdateIsInstalledIntoTheProgramFolder)
{
    ovtest::TempDir build;
    ASSERT_TRUE(ovtest::buildClientPackage(build.path(), "setup"));
    OfferFile("setup.msi", ovtest::readFile(build.file("setup.msi")), true);
    Wait(Start());
    const std::vector<std::string> lines = RunLogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"COVUpgrade::thd_run_install", "end [r]:0"}));
    EXPECT_EQ(ovtest::readFile(ProgramFile("config/app.cfg")), "{}\n");
    EXPECT_EQ(ovtest::readFile(ProgramFile("Orvan")), "client");
}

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

} // namespace

} // namespace updater_program_test
