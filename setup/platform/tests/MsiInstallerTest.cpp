/*
 * Runs MsiInstaller against an in-memory package backend, so nothing is really installed. A test
 * fills the backend's script and calls Install or Uninstall; the backend then plays the script
 * through the handler and context registered on it. The recorded calls, the handler's answers and
 * the shares passed to the listener are compared with exact expected lists. The last test also
 * calls the handler directly, with a context it builds itself.
 */
#include "setup/platform/MsiInstaller.h"

#include "setup/platform/IPackageInstaller.h"

#include <gtest/gtest.h>

#include <vector>

namespace msi_installer_test {
namespace {

using namespace setup;

namespace {

// A package installer that records its calls and plays a script of messages
// through the registered handler, stopping at the first cancel.
class ScriptedInstaller : public IPackageInstaller {
public:
    struct Message {
        uint32_t type;
        std::string text;
    };

    void SetInternalUi(int level) override { uiLevels.push_back(level); }
    void SetExternalUi(UiHandler h, uint32_t filter, void* context) override
    {
        handler = h;
        this->context = context;
        // A null handler means unregistering and adds no filter, so two installs leave two filters
        // although the handler ends up null.
        if (h)
            filters.push_back(filter);
    }
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        calls.push_back(package + " " + commandLine);
        return play();
    }
    unsigned ConfigureProduct(const std::string& code, int level, int state) override
    {
        calls.push_back(code + " " + std::to_string(level) + " " + std::to_string(state));
        return play();
    }

    std::vector<Message> script;
    // Returned by play() when the script ends without a cancel; a test sets 1603 here to make the
    // backend fail.
    unsigned result = msi::kSuccess;
    // Grows by one for each delivered message and carries over between installs, so it must be
    // cleared before a second install's answers are compared.
    std::vector<int> answers;
    std::vector<std::string> calls;
    std::vector<int> uiLevels;
    // Must be registered before a non-empty script is played; with an empty script it is not
    // called.
    UiHandler handler = nullptr;
    std::vector<uint32_t> filters;
    void* context = nullptr;

private:
    unsigned play()
    {
        for (const Message& m : script) {
            answers.push_back(handler(context, m.type, m.text.c_str()));
            // A cancel ends the script at once, so the cancel is the last answer and the preset
            // result is not returned.
            if (answers.back() == msi::kIdCancel)
                return 1602; // user exit
        }
        return result;
    }
};

// Keeps the reported shares in order, repeats included, so a missing or extra report changes the
// list.
struct ShareRecorder : IMsiListener {
    void OnProgress(float share) override { shares.push_back(share); }
    std::vector<float> shares;
};

TEST(MsiInstallerTest, installsWithTheFixedCommandLine)
{
    ScriptedInstaller backend;
    MsiInstaller installer(&backend);
    ASSERT_TRUE(installer.Install("/tmp/p.msi", "/opt/orvan/", true, false));
    // Both flags flip between the two calls: true, false gives ALLUSER=1 with kUiLevelNone, while
    // false, true drops ALLUSER and gives kUiLevelDefault.
    ASSERT_TRUE(installer.Install("/tmp/p.msi", "/opt/orvan/", false, true));
    EXPECT_EQ(
        (std::vector<std::string>{"/tmp/p.msi ACTION=INSTALL REINSTALLMODE=a TARGETDIR=\"/opt/orvan/\" "
                                  "ALLUSER=1",
                                  "/tmp/p.msi ACTION=INSTALL REINSTALLMODE=a TARGETDIR=\"/opt/orvan/\""}),
        backend.calls);
    EXPECT_EQ((std::vector<int>{msi::kUiLevelNone, msi::kUiLevelDefault}), backend.uiLevels);
    EXPECT_EQ((std::vector<uint32_t>{msi::kMessageFilterAll, msi::kMessageFilterAll}), backend.filters);
    EXPECT_EQ(nullptr, backend.handler); // the progress context lives only during the install
}

TEST(MsiInstallerTest, failsOnInstallerErrorsAndWithoutInstaller)
{
    ScriptedInstaller backend;
    backend.result = 1603;
    MsiInstaller installer(&backend);
    EXPECT_FALSE(installer.Install("/tmp/p.msi", "/opt/orvan/", true, false));
    EXPECT_FALSE(installer.Uninstall("{CODE}", false));
    EXPECT_FALSE(MsiInstaller().Install("/tmp/p.msi", "/opt/orvan/", true, false));
    // The folder is 1102 characters long, 1100 letters and two slashes, and is refused before the
    // backend is called.
    EXPECT_FALSE(installer.Install("/tmp/p.msi", "/" + std::string(1100, 'a') + "/", true, false));
    // The two calls are the first Install and the Uninstall, which reached the backend and got
    // 1603.
    EXPECT_EQ(2u, backend.calls.size());
}

TEST(MsiInstallerTest, uninstallRemovesTheProductAndCancelsOnErrors)
{
    ScriptedInstaller backend;
    // The first message is answered with OK and the error with cancel, so play() returns 1602 and
    // Uninstall fails although result is still kSuccess.
    backend.script = {{0x03000000, "info"}, {msi::kMessageError, "fatal"}};
    MsiInstaller installer(&backend);
    EXPECT_FALSE(installer.Uninstall("{CODE}", false));
    EXPECT_EQ((std::vector<std::string>{"{CODE} 65535 2"}), backend.calls);
    EXPECT_EQ((std::vector<int>{msi::kIdOk, msi::kIdCancel}), backend.answers);
}

struct ProgressCase {
    // Becomes part of the gtest name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> records;
    // Compared with exact float equality, so the cases use fractions a float holds exactly, such
    // as 0.25 and 0.75.
    std::vector<float> shares;
};

class MsiProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(MsiProgressTest, reportsTheShareDone)
{
    ScriptedInstaller backend;
    for (const std::string& record : GetParam().records)
        backend.script.push_back({msi::kMessageProgress, record});
    ShareRecorder listener;
    MsiInstaller installer(&backend);
    installer.SetListener(&listener);
    ASSERT_TRUE(installer.Install("/tmp/p.msi", "/opt/orvan/", true, false));
    EXPECT_EQ(GetParam().shares, listener.shares);
}

// With a total of 1000, a tick of 250 gives 0.25 going forward and 1.0 - 0.25 = 0.75 going
// backward. A second reset to 50 keeps the 1000, so 500 gives 0.5. Action information of 50 out of
// 200 adds 0.25 when field 3 is 1 and nothing when it is 0. Once 150 has passed a total of 100,
// the later tick of 10 is not reported either, and a total of 0 yields no share at all.
INSTANTIATE_TEST_SUITE_P(
    Records, MsiProgressTest,
    ::testing::Values(
        ProgressCase{"ticksBeforeAResetAreIgnored",
                     {"1: 2 2: 100", "1: 0 2: 1000 3: 0 4: 1", "1: 2 2: 250"},
                     {0.0f, 0.25f}},
        ProgressCase{"secondResetKeepsTheFirstTotal",
                     {"1: 0 2: 1000 3: 0", "1: 0 2: 50 3: 0", "1: 2 2: 500"},
                     {0.0f, 0.0f, 0.5f}},
        ProgressCase{"backwardStartsAtTheTotal", {"1: 0 2: 1000 3: 1", "1: 2 2: 250"}, {1.0f, 0.75f}},
        ProgressCase{"actionInformationMovesOnlyWithField3",
                     {"1: 0 2: 200 3: 0", "1: 1 2: 50 3: 0", "1: 1 2: 50 3: 1", "1: 2 2: 0"},
                     {0.0f, 0.0f, 0.25f, 0.25f}},
        ProgressCase{
            "beyondTheTotalIsNotReported", {"1: 0 2: 100 3: 0", "1: 2 2: 150", "1: 2 2: 10"}, {0.0f}},
        ProgressCase{
            "emptyOrMalformedTextsChangeNothing", {"", "garbage", "1: 0 2: 0 3: 0", "1: 2 2: 5"}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(MsiInstallerTest, cancelAnswersEveryLaterMessage)
{
    ScriptedInstaller backend;
    ShareRecorder listener;
    MsiInstaller installer(&backend);
    installer.SetListener(&listener);
    backend.script = {{msi::kMessageProgress, "1: 0 2: 100 3: 0"}, {0x04000000, "action"}};
    ASSERT_TRUE(installer.Install("/tmp/p.msi", "/opt/orvan/", true, false));
    EXPECT_EQ((std::vector<int>{msi::kIdOk, msi::kIdOk}), backend.answers);

    // A cancel while the installer runs: the next message is answered with cancel.
    MsiProgressContext progress;
    // The handler reaches the installer, and with it the cancel state, through this context.
    progress.installer = &installer;
    installer.Cancel();
    EXPECT_EQ(msi::kIdCancel, MsiInstallUiHandler(&progress, 0x04000000, "action"));
    EXPECT_EQ(msi::kIdCancel, MsiInstallUiHandler(&progress, msi::kMessageProgress, "1: 2 2: 1"));
    // Without a context there is no installer to ask, so the answer is OK even though the
    // installer is cancelled.
    EXPECT_EQ(msi::kIdOk, MsiInstallUiHandler(nullptr, 0x04000000, "action"));
    // Each install starts uncancelled.
    backend.answers.clear();
    ASSERT_TRUE(installer.Install("/tmp/p.msi", "/opt/orvan/", true, false));
    EXPECT_EQ((std::vector<int>{msi::kIdOk, msi::kIdOk}), backend.answers);
}

} // namespace

} // namespace
} // namespace msi_installer_test
