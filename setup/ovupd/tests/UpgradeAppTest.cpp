/*
 * Exercises the updater from its arguments to its exit code: the switches are parsed, the instance
 * lock decides whether a run may start, and UpgradeApp::Run then plays a scripted FakeEngine to
 * its end. The engine's recorded calls show which stages ran and whether the client was restarted.
 * The last tests call UpgradeNotify directly on an open window to check which events are
 * forwarded. Engine and app share state across worker threads, so the app has to be destroyed
 * before the engine it refers to.
 */
#include "setup/dx/dxProgressCtrl.h"
#include "setup/ovupd/CommandLine.h"
#include "setup/platform/InstanceLock.h"
#include "setup/ovupd/UpdaterMain.h"
#include "setup/ovupd/tests/UpgradeWindowFixture.h"

#include "testing/TempDir.h"

namespace upgrade_app_test {
namespace {

using Events = FakeEngine::Events;

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    std::string running, offered;
};

class CommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, takesEachValueAfterItsOwnSwitch)
{
    const CommandLine line = CommandLine::Parse(GetParam().args);
    EXPECT_EQ(line.runningVersion, GetParam().running);
    EXPECT_EQ(line.offeredVersion, GetParam().offered);
}

// A switch takes the argument after it whatever that looks like: in "-v -d 2.7.4" the running
// version becomes "-d", and 2.7.4 is left without a switch, so the offered version stays empty. A
// switch at the very end has nothing to take and leaves its value empty too.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        ParseCase{"inOrder", {"ovupd", "-v", "2.7.3", "-d", "2.7.4"}, "2.7.3", "2.7.4"},
        ParseCase{"offeredFirst", {"ovupd", "-d", "2.7.4", "-v", "2.7.3"}, "2.7.3", "2.7.4"},
        ParseCase{"othersIgnored", {"ovupd", "-x", "-v", "2.7.3", "y", "-d", "2.7.4"}, "2.7.3", "2.7.4"},
        ParseCase{"switchWithoutValue", {"ovupd", "-d", "2.7.4", "-v"}, "", "2.7.4"},
        ParseCase{"valueIsNotASwitch", {"ovupd", "-v", "-d", "2.7.4"}, "-d", ""},
        ParseCase{"longKeptWhole", {"ovupd", "-v", std::string(40, '7')}, std::string(40, '7'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both locks live in one process, so the refusal holds between two objects on the same path as
// well. Release frees the path while the first object still exists.
TEST(InstanceLockTest, aSecondInstanceIsRefusedWhileTheLockIsHeld)
{
    ovtest::TempDir dir;
    const std::string path = dir.file(InstanceLock::kName);
    InstanceLock first(path);
    ASSERT_TRUE(first.Acquire());
    InstanceLock second(path);
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST(InstanceLockTest, aSecondUpdaterEndsAtOnceWithZeroWhileTheLockIsHeld)
{
    ovtest::TempDir dir;
    const std::string path = dir.file(InstanceLock::kName);
    InstanceLock running(path);
    ASSERT_TRUE(running.Acquire());
    FakeEngine engine;
    std::vector<std::string> args{"ovupd", "-v", "2.7.3", "-d", "2.7.4"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged for as long as argv is
    // used.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    EXPECT_EQ(UpdaterMain(static_cast<int>(argv.size()), argv.data(), engine, path), 0);
    EXPECT_TRUE(engine.Calls().empty()); // no check, no restart
}

// The whole run with a scripted engine on its own worker threads. The
// forwarding waits end at once, as when their time ran out before the window
// came up: the type event still reaches the window.
class UpgradeRunTest : public UpgradeWindowFixture {
protected:
    // Call it once per test: a second call would replace the engine while the earlier app still
    // refers to it. The Cancel after the run is the test's own and is counted by the engine like
    // any other, so a test that counts Cancel has to call Run itself.
    int RunWith(FakeEngine::Script script,
                std::vector<std::string> args = {"ovupd", "-v", "2.7.3", "-d", "2.7.4"})
    {
        scripted = std::make_unique<FakeEngine>(std::move(script));
        run = std::make_unique<UpgradeApp>(*scripted, skin, [] { return std::make_unique<TrayRecorder>(); });
        run->SetForwardWait([](int, std::chrono::milliseconds) { return false; });
        const int code = run->Run(args);
        scripted->Cancel();
        return code;
    }
    // The app refers to the engine and goes first; the base then empties the message queue and
    // closes the skin.
    void TearDown() override
    {
        run.reset();
        scripted.reset();
        UpgradeWindowFixture::TearDown();
    }

    dxSkinResource skin = OvupdSkin();
    std::unique_ptr<FakeEngine> scripted;
    std::unique_ptr<UpgradeApp> run;
};

// The result is what UpgradeResult gives after the run, 0 for an upgrade that went through and 1
// otherwise; the exit code of Run is 0 in either case.
struct RunCase {
    const char* name;
    FakeEngine::Script script;
    bool restarts;
    int result;
};

class UpgradeRunCaseTest : public UpgradeRunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(UpgradeRunCaseTest, theRunEndsAndRestartsTheClientUnlessAPackageTookOver)
{
    EXPECT_EQ(RunWith(GetParam().script), 0);
    EXPECT_EQ(scripted->Count("RestartClient"), GetParam().restarts ? 1 : 0);
    EXPECT_EQ(scripted->Count("LocalAppVer 2.7.3"), 1);
    EXPECT_EQ(run->UpgradeResult(), GetParam().result);
    EXPECT_EQ(scripted->Count("Download 3"), GetParam().script.type == 0 ? 0 : 1);
}

// Two progress reports and then type 6 with value 0, the successful end of a download, which lets
// the run go on to the install events.
const Events kDownloaded{{4, 50}, {4, 100}, {6, 0}};

// In downloadFailed the {6, 1} ends the run before any install, so its second event list is empty,
// the result is 1 and the client is still restarted. Only packageStarted, with 2 as its last
// value, expects no restart.
INSTANTIATE_TEST_SUITE_P(
    Scripts, UpgradeRunCaseTest,
    ::testing::Values(RunCase{"noUpdate", {0, {}, {}, 0}, true, 1},
                      RunCase{"patch", {1, kDownloaded, {{5, 50}, {5, 100}, {7, 0}}, 1}, true, 0},
                      RunCase{"packageStarted", {2, kDownloaded, {{7, 0}}, 2}, false, 0},
                      RunCase{"packageInstalled", {2, kDownloaded, {{5, 100}, {7, 0}}, 3}, true, 0},
                      RunCase{"packageFailed", {2, kDownloaded, {{7, 1}}, 0}, true, 1},
                      RunCase{"downloadFailed", {2, {{4, 10}, {6, 1}}, {}, 0}, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With no running version the engine is not even asked for the upgrade type, yet the client is
// started again.
TEST_F(UpgradeRunTest, withoutTheRunningVersionTheUpdaterEndsAsWithoutAnUpdate)
{
    EXPECT_EQ(RunWith({1, kDownloaded, {}, 0}, {"ovupd", "-d", "2.7.4"}), 0);
    EXPECT_EQ(scripted->Count("GetUpgradeType"), 0);
    EXPECT_EQ(scripted->Count("RestartClient"), 1);
}

// Without an update the run ends while the engine's worker may still report;
// the end waits for it before the state it uses goes.
TEST_F(UpgradeRunTest, theEndWaitsForTheWorkersStillReporting)
{
    scripted = std::make_unique<FakeEngine>(FakeEngine::Script{0, {}, {}, 0});
    run = std::make_unique<UpgradeApp>(*scripted, skin, [] { return std::make_unique<TrayRecorder>(); });
    EXPECT_EQ(run->Run({"ovupd", "-v", "2.7.3", "-d", "2.7.4"}), 0);
    EXPECT_EQ(scripted->Count("RestartClient"), 1);
    // Destroying the app is what waits: afterwards no worker is playing, and the single Cancel
    // covers the run and the destruction together.
    run.reset();
    EXPECT_EQ(scripted->Playing(), 0);
    EXPECT_EQ(scripted->Count("Cancel"), 1);
}

// An empty skin resource is enough to make the run fail, and -1 sets this apart from the 0 of a
// run that merely found no update.
TEST_F(UpgradeRunTest, aMissingSkinEndsWithMinusOneWithoutRestart)
{
    skin = dxSkinResource{};
    EXPECT_EQ(RunWith({1, {}, {}, 0}), -1);
    EXPECT_EQ(scripted->Count("RestartClient"), 0);
}

TEST_F(UpgradeWindowFixture, aCloseSignalStopsTheForwardingOfTheWaitingEvent)
{
    Open();
    app->SignalClose();
    app->UpgradeNotify(IUpgradeEngine::kEvtDlDone, 0);
    // Open has already drained the queue, so 0 means that the finished download was not posted at
    // all.
    EXPECT_EQ(dxUser::PumpPending(), 0);
    EXPECT_EQ(app->UpgradeResult(), 0);
    EXPECT_EQ(engine.Count("Install"), 0);
    // Progress is still forwarded after the close signal: 40 percent of the download moves the bar
    // to 20.
    app->UpgradeNotify(IUpgradeEngine::kEvtDlProgress, 40);
    dxUser::PumpPending();
    EXPECT_EQ(Wnd().Progress().Bar()->Pos(), 20);
}

TEST_F(UpgradeWindowFixture, aRetrysTypeEventReachesTheOpenWindowAfterItsWait)
{
    Open();
    std::vector<int> waited;
    // Returning false plays a wait that ran out; the event must be posted all the same, and the
    // wait is asked for just once.
    app->SetForwardWait([&waited](int type, std::chrono::milliseconds) {
        waited.push_back(type);
        return false;
    });
    app->UpgradeNotify(IUpgradeEngine::kEvtType, 1);
    dxUser::PumpPending();
    EXPECT_EQ(waited, std::vector<int>{IUpgradeEngine::kEvtType});
    EXPECT_EQ(engine.Count("Download 3"), 1);
}

} // namespace
} // namespace upgrade_app_test
