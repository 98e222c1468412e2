/*
 * Drives the installer's window from the welcome page to the end and checks what the user sees and
 * what is left on disk. Most tests open the window, set the folder, queue answers for the message
 * boxes and click controls by their ids. They then pump messages until the worker's result shows
 * in the page or the window is gone. Others use the app without a main window, for the message
 * box, the lock against a second instance and the search for running clients. Whether the client
 * is started is checked only after Finish has been called, once the window is closed.
 */
#include "setup/installer/tests/InstallerWindowFixture.h"

#include "setup/dx/dxLabel.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/installer/PathBox.h"
#include "setup/platform/DesktopEntry.h"
#include "setup/platform/InstanceLock.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/UserFolders.h"

#include "setup/platform/LocalPackageInstaller.h"
#include "testing/upgrade/StandIn.h"

#include <QLineEdit>
#include <QString>

#include <json/json.h>

#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace installer_window_test {

namespace {

using InstallerWindowTest = InstallerWindowFixture;

TEST_F(InstallerWindowTest, theAgreementBoxEnablesTheInstallButton)
{
    Open();
    EXPECT_EQ(0, Page());
    EXPECT_TRUE(Control(2001)->HasState(dxStateChecked));
    EXPECT_TRUE(Enabled(1015));
    // The box is checked at the start, so the first click clears the agreement and the second one
    // gives it again.
    Click(2001);
    EXPECT_FALSE(Enabled(1015));
    Click(1015); // disabled: nothing happens
    EXPECT_EQ(0, Page());
    Click(2001);
    EXPECT_TRUE(Enabled(1015));
}

TEST_F(InstallerWindowTest, theCustomLinkShowsAndHidesTheAreaWithThePathBox)
{
    Open();
    // The sizes are taken before the area opens, so that the second click can be checked to
    // restore them exactly.
    const int height = dxUser::GetWindowRect(hwnd).Height();
    const int tabHeight = Wnd().Tabs()->Height();
    ASSERT_NE(nullptr, Wnd().Box());
    EXPECT_FALSE(Wnd().Box()->IsVisible());
    Click(3002);
    // Window and tab control grow by the same 50 pixels. If only one of them did, the area would
    // be cut off or leave a gap.
    EXPECT_EQ(height + 50, dxUser::GetWindowRect(hwnd).Height());
    EXPECT_EQ(tabHeight + 50, Wnd().Tabs()->Height());
    EXPECT_TRUE(Wnd().Box()->IsVisible());
    const dxRect window = dxUser::GetWindowRect(hwnd);
    // The edit field is placed in screen coordinates and not inside the window's own, so the
    // window's corner is added to the offset of (40, 453).
    EXPECT_EQ(QPoint(window.left + 40, window.top + 453), Wnd().Box()->Edit()->pos());
    Click(3002);
    EXPECT_EQ(height, dxUser::GetWindowRect(hwnd).Height());
    EXPECT_EQ(tabHeight, Wnd().Tabs()->Height());
    EXPECT_FALSE(Wnd().Box()->IsVisible());
}

TEST_F(InstallerWindowTest, thePathBoxShowsThePreviousLocationElseTheProgramFolder)
{
    Open();
    EXPECT_EQ(setup::ProgramFilesFolder() + "/Orvan", Wnd().Box()->Text());
    // The first app is removed before the registry is written and a second one opened, as the path
    // box gets its text when the window is made.
    app.reset();
    ASSERT_TRUE(
        registry.WriteString(setup::RegHive::CurrentUser, "Software\\Orvan", "InstallPath", "/old/Orvan"));
    Open();
    EXPECT_EQ("/old/Orvan", Wnd().Box()->Text());
}

TEST_F(InstallerWindowTest, theBrowseButtonPutsTheChosenFolderInThePathBox)
{
    Open();
    Click(3002);
    const std::string before = Wnd().Box()->Text();
    // chosenFolder is still empty, so the chooser reports a cancel and the text must stay.
    Click(1013); // cancelled
    EXPECT_EQ(before, Wnd().Box()->Text());
    chosenFolder = "/srv/my apps";
    Click(1013);
    EXPECT_EQ("/srv/my apps", Wnd().Box()->Text());
    // Both calls begin at the same folder: the first was cancelled, and the second is recorded
    // before its result reaches the path box.
    EXPECT_EQ((std::vector<std::string>{"请选择安装路径|" + before, "请选择安装路径|" + before}),
              chooserCalls);
}

TEST_F(InstallerWindowTest, theTermsLinkOpensTheTermsPage)
{
    Open();
    Click(3001);
    ASSERT_EQ(1u, urls.size());
    // Only the path is looked for, as the host in front of it is not this test's concern.
    EXPECT_NE(std::string::npos, urls[0].rfind("/index/index/foot?t=terms"));
}

// A folder that cannot take the install (a quote in its name, here) is
// refused on the welcome page, before the worker touches anything.
TEST_F(InstallerWindowTest, aFolderThatCannotTakeTheInstallIsRefusedBeforeAnything)
{
    // A file and a registry key stand for an earlier installation. They show below that the
    // refusal comes before anything old is removed.
    ASSERT_TRUE(setup::MakeDirs(home.file("old/")));
    ovtest::writeFile(home.file("old/Orvan"), "old client");
    ASSERT_TRUE(registry.WriteString(setup::RegHive::CurrentUser, "Software\\Orvan", "InstallPath",
                                     home.file("old")));
    Open();
    Wnd().Box()->SetText(home.file("my \"apps\""));
    BoxSeen seen;
    // Queued before the click, because the click on install opens the box and waits in it for the
    // answer.
    AnswerBox(1002, &seen);
    Click(1015);
    EXPECT_EQ(L"您选择的安装路径无效，请重新选择。", seen.text);
    EXPECT_EQ(0, Page());
    // The refusal must not create the folder either, so nothing is left behind for a path that was
    // turned down.
    EXPECT_FALSE(ovtest::fileExists(home.file("my \"apps\"")));
    EXPECT_EQ("old client", ovtest::readFile(home.file("old/Orvan")));
    EXPECT_TRUE(registry.KeyExists(setup::RegHive::CurrentUser, "Software\\Orvan"));
}

TEST_F(InstallerWindowTest, anInvalidFolderIsRefusedWithAMessage)
{
    Open();
    // A path that does not start at the root would depend on the directory the installer was
    // started from.
    Wnd().Box()->SetText("relative/Orvan");
    BoxSeen seen;
    AnswerBox(1002, &seen);
    Click(1015);
    EXPECT_EQ(L"您选择的安装路径无效，请重新选择。", seen.text);
    EXPECT_EQ(L"Orvan安装向导", seen.caption);
    // The message offers no choice, so it has OK alone. The install has not begun and the welcome
    // page stays.
    EXPECT_FALSE(seen.cancelVisible);
    EXPECT_EQ(0, Page());
    // The one queued answer was enough: no second box was left waiting for one.
    EXPECT_FALSE(display.ranDry);
}

struct FinishCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool autostart;
};

class InstallerFinishTest : public InstallerWindowFixture,
                            public ::testing::WithParamInterface<FinishCase> {};

TEST_P(InstallerFinishTest, installsShowsTheFinishPageAndSetsTheAutostartEntry)
{
    const std::string entry = setup::AutostartEntryPath("Orvan");
    // An entry for an old path exists in both cases, so each has something to change: with the box
    // checked it must be rewritten, without it the entry must be gone.
    ASSERT_TRUE(setup::WriteDesktopEntry(entry, "/old/Orvan", "/old"));
    Open();
    const std::string folder = home.file("my apps/Orvan"); // typed without the separator
    Wnd().Box()->SetText(folder);
    // Opened on purpose before the install, to show that starting it closes the custom area and
    // removes the path box.
    Click(3002);
    // Shut before the install button is clicked. A fast install could otherwise be over before the
    // checks of the progress page.
    gate.Shut();
    Click(1015);
    EXPECT_EQ(1, Page());
    EXPECT_FALSE(Enabled(1002));
    // From here on the path box is gone, so its text can be set only before the click on install.
    EXPECT_EQ(nullptr, Wnd().Box());
    EXPECT_FALSE(Wnd().CustomAreaShown());
    // The session adds the missing separator, so "my apps/Orvan" is used as "my apps/Orvan/" from
    // here to the start of the client.
    EXPECT_EQ(folder + "/", app->Session()->InstallFolder());
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return Page() == 2; }));
    EXPECT_TRUE(Enabled(1002));
    EXPECT_EQ(100, static_cast<dxProgressCtrl*>(Control(2005))->Pos());
    EXPECT_EQ(L"正在安装...", static_cast<dxLabel*>(Control(2004))->Text());
    EXPECT_EQ("client", ovtest::readFile(folder + "/Orvan"));
    // The folder has a space in it, so the quotes around the program's path are needed for the
    // shortcut to start it.
    EXPECT_NE(std::string::npos,
              ovtest::readFile(setup::DesktopShortcutPath()).find("Exec=\"" + folder + "/Orvan\"\n"));
    // The choice is made before the finish button is pressed, as that click ends the window and
    // there is no later moment to change it.
    if (!GetParam().autostart)
        Click(2002);
    Click(1018);
    EXPECT_TRUE(PumpUntil([&] { return !dxUser::IsWindow(hwnd); }));
    EXPECT_FALSE(display.ranDry); // closed without asking
    if (GetParam().autostart)
        EXPECT_NE(std::string::npos, ovtest::readFile(entry).find("Exec=\"" + folder + "/Orvan\"\n"));
    else
        EXPECT_FALSE(ovtest::fileExists(entry));
    app->Finish();
    EXPECT_EQ((std::vector<std::string>{folder + "/"}), started);
}

INSTANTIATE_TEST_SUITE_P(Autostart, InstallerFinishTest,
                         ::testing::Values(FinishCase{"checked", true}, FinishCase{"unchecked", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installer over a folder it installed before, whose app.cfg the
// deployment configured: every value stays, the members the package adds
// come in, and the update key still guards the next update.
TEST_F(InstallerWindowTest, installingAgainKeepsTheConfiguration)
{
    const std::string defaults =
        R"({"cms_url": "https://cms.orvan.example:10000", "data_folder_name": "Orvan", "web_url": "http://web"})";
    ASSERT_TRUE(ovtest::buildClientPackage(home.file("pkg"), "defaults",
                                           {{"Orvan", "client"}, {"config/app.cfg", defaults}}));
    package = ovtest::readFile(home.file("pkg/defaults.msi"));
    const std::string folder = home.file("Orvan/");
    // A failed ASSERT leaves only this lambda, not the test. The checks after each call would then
    // show what did not happen.
    const auto install = [&] {
        Open();
        Wnd().Box()->SetText(folder);
        Click(1015);
        ASSERT_TRUE(PumpUntil([&] { return Page() == 2; }));
        Click(1018);
        ASSERT_TRUE(PumpUntil([&] { return !dxUser::IsWindow(hwnd); }));
        app->Finish();
        app.reset();
        // The closed window's quit message goes with it.
        dxMSG msg;
        // Left in the queue, it would be waiting for the window of the second install.
        while (dxUser::PeekMessage(msg)) {
        }
    };
    install();
    // With no configuration there before, the package's own file arrives unchanged, byte for byte.
    ASSERT_EQ(defaults, ovtest::readFile(folder + "config/app.cfg"));
    // This file changes cms_url, adds three members that the package does not have, and leaves out
    // data_folder_name and web_url. The second install therefore has values to keep as well as
    // members to fill in.
    const std::string configured =
        "{\n  \"cms_url\": \"https://cms.corp.example\",\n  \"tls_ca_file\": \"/etc/corp-ca.pem\",\n"
        "  \"stun_server\": \"stun.corp.example\",\n  \"update_public_key\": \"KEY\"\n}\n";
    ovtest::writeFile(folder + "config/app.cfg", configured);

    install();
    Json::Value after;
    ASSERT_TRUE(Json::Reader().parse(ovtest::readFile(folder + "config/app.cfg"), after));
    Json::Value mine;
    ASSERT_TRUE(Json::Reader().parse(configured, mine));
    for (const std::string& name : mine.getMemberNames())
        EXPECT_EQ(mine[name], after[name]) << name;
    EXPECT_EQ("Orvan", after["data_folder_name"].asString());
    EXPECT_EQ("http://web", after["web_url"].asString());
    // Compares text, not only values: everything up to the closing quote of "KEY" must stand at
    // the very start of the new file. The spacing and the order of the deployment's lines
    // therefore stay, and new members come after them.
    EXPECT_EQ(
        0u,
        ovtest::readFile(folder + "config/app.cfg").find(configured.substr(0, configured.rfind('"') + 1)));
}

TEST_F(InstallerWindowTest, aFailedInstallShowsAFailureAndNoFinishPage)
{
    // Set before Open, as the app is given its package when it is made. With none, the install
    // cannot succeed.
    withPackage = false;
    Open();
    Wnd().Box()->SetText(home.file("Orvan"));
    BoxSeen seen;
    AnswerBox(1002, &seen);
    Click(1015);
    // Nothing closes the window here but the installer itself, after the failure box has been
    // answered.
    const std::vector<int> pages = PumpUntilClosed();
    EXPECT_EQ(pages.end(), std::find(pages.begin(), pages.end(), 2));
    // Only a part of the text is compared, so the message may say more about the failure.
    EXPECT_NE(std::wstring::npos, seen.text.find(L"安装失败"));
    EXPECT_FALSE(ovtest::fileExists(setup::DesktopShortcutPath()));
    // Finish is called as after a good install, and still it must start no client.
    app->Finish();
    EXPECT_TRUE(started.empty());
}

TEST_F(InstallerWindowTest, closingOnTheWelcomePageAsksFirst)
{
    Open();
    BoxSeen seen;
    AnswerBox(1003, &seen);
    // In the main window 1002 is the close button, while in the message box the same id is OK. The
    // ids count within one window only.
    Click(1002);
    EXPECT_EQ(L"您确定要退出Orvan的安装吗?", seen.text);
    EXPECT_EQ(L"提示", seen.caption);
    EXPECT_TRUE(seen.cancelVisible);
    EXPECT_TRUE(dxUser::IsWindow(hwnd));
    // The first box was cancelled and the window stayed. This second round answers OK, to show
    // that the question is asked anew and that OK does close.
    AnswerBox(1002);
    Click(1002);
    dxUser::PumpPending();
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    app->Finish();
    EXPECT_TRUE(started.empty());
}

// Closing while the worker runs waits for it: the window stays until the
// installation ended, then closes without the finish page.
TEST_F(InstallerWindowTest, closingDuringTheInstallWaitsForTheWorker)
{
    Open();
    Wnd().Box()->SetText(home.file("Orvan"));
    gate.Shut();
    Click(1015);
    AnswerBox(1002);
    // The close button is disabled while the install runs, so the close request is posted as the
    // window manager would send it.
    dxUser::PostMessage(hwnd, WM_CLOSE);
    dxUser::PumpPending();
    // The user has agreed to quit, but the worker is still at the gate, so the window has to stay.
    EXPECT_TRUE(dxUser::IsWindow(hwnd));
    gate.Open();
    const std::vector<int> pages = PumpUntilClosed();
    EXPECT_EQ(pages.end(), std::find(pages.begin(), pages.end(), 2));
    // The window object outlives its handle, so the worker can still be asked. It must have ended
    // by the time the window closed.
    EXPECT_FALSE(Wnd().Worker().Running());
    // The request to close does not cut the installation short: the files of the package are all
    // put in place first.
    EXPECT_EQ("client", ovtest::readFile(home.file("Orvan/Orvan")));
}

struct WidthCase {
    const char* name;
    // The three cases fit a box that is 180 wider than its text: 100 gives 280 and 222 gives 402.
    // A text of 230 would need 410, so the box stays at 402 and the text goes over several lines.
    int textWidth;
    int boxWidth;
    bool multiLine;
};

class MsgBoxWidthTest : public InstallerWindowFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(MsgBoxWidthTest, theBoxWidthFollowsTheText)
{
    MakeApp();
    // No main window is made here, so the skin that the box is built from has to be opened by the
    // test.
    ASSERT_TRUE(dxSkin::Instance().Open(InstallerSkin().data, InstallerSkin().size));
    textWidth = GetParam().textWidth;
    BoxSeen seen;
    AnswerBox(1002, &seen);
    // 1 is the answer for OK.
    EXPECT_EQ(1, CMsgBox::Show(0, L"text", L"caption", true));
    EXPECT_EQ(GetParam().boxWidth, seen.width);
    EXPECT_EQ(GetParam().multiLine, seen.multiLine);
}

INSTANTIATE_TEST_SUITE_P(Widths, MsgBoxWidthTest,
                         ::testing::Values(WidthCase{"wide", 230, 402, true},
                                           WidthCase{"narrow", 100, 280, false},
                                           WidthCase{"limit", 222, 402, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerWindowTest, theMessageBoxAnswers)
{
    ASSERT_TRUE(dxSkin::Instance().Open(InstallerSkin().data, InstallerSkin().size));
    BoxSeen withCancel;
    AnswerBox(1003, &withCancel);
    EXPECT_EQ(2, CMsgBox::Show(0, L"t", L"c", true));
    AnswerBox(1001);
    // Closing the box with its own close button counts as cancel, so both give 2.
    EXPECT_EQ(2, CMsgBox::Show(0, L"t", L"c", true));
    BoxSeen withoutCancel;
    AnswerBox(1002, &withoutCancel);
    EXPECT_EQ(1, CMsgBox::Show(0, L"t", L"c", false));
    // Without cancel, OK sits where cancel would be.
    EXPECT_TRUE(withCancel.cancelVisible);
    EXPECT_FALSE(withoutCancel.cancelVisible);
    // OK moves right by 168 - 89 = 79 pixels. The positions can be compared because both boxes
    // show the same text and so have the same width.
    EXPECT_EQ(withCancel.okX + 168 - 89, withoutCancel.okX);
}

TEST_F(InstallerWindowTest, aSecondInstanceSaysSoAndEndsWithZero)
{
    const std::string lock = home.file("installer.lock");
    InstanceLock running(lock);
    // The lock is held by this same process, and Run must still find it taken.
    ASSERT_TRUE(running.Acquire());
    MakeApp();
    BoxSeen seen;
    AnswerBox(1003, &seen);
    // A second instance is no failure for the caller, so the result is 0 whichever button closed
    // the notice.
    EXPECT_EQ(0, app->Run(lock));
    EXPECT_EQ(L"Orvan安装程序正在运行", seen.text);
    EXPECT_EQ(L"Orvan安装向导", seen.caption);
    // Run ended before it made the window, and it closed the skin that it had opened for the box.
    EXPECT_EQ(nullptr, app->Window());
    EXPECT_FALSE(dxSkin::Instance().IsOpen());
}

TEST_F(InstallerWindowTest, aRunningClientKeptByCancelEndsTheInstallerUntouched)
{
    // A real process is used, so that the test can see whether the installer ended it. The child
    // only sleeps until a signal comes.
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        ::pause();
        ::_exit(0);
    }
    runningClient = client;
    MakeApp();
    BoxSeen seen;
    AnswerBox(1003, &seen);
    EXPECT_EQ(0, app->Run(home.file("installer.lock")));
    EXPECT_EQ(L"安装程序需要先关闭正在运行的Orvan才能继续，点击确定继续安装。\n/opt/Orvan/Orvan", seen.text);
    EXPECT_EQ(nullptr, app->Window());
    // With WNOHANG the call gives 0 for a child that still runs, and its process id if it had
    // ended.
    EXPECT_EQ(0, ::waitpid(client, nullptr, WNOHANG)); // still running
    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
}

// Run as root, the installer looks only at the invoking user's processes:
// another user's client of the same folder is neither listed nor ended.
TEST_F(InstallerWindowTest, onlyTheInvokingUsersClientsAreListedAndEnded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const std::string previous = home.file("prev/");
    ASSERT_TRUE(setup::MakeDirs(previous));
    // The other user must be able to pass through the temporary home to reach the program, and to
    // write the program's record files in its folder.
    ASSERT_EQ(0, ::chmod(home.path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(previous.c_str(), 0777));
    // The uninstall entry's InstallLocation tells the installer where the client was installed,
    // and so which programs to look for.
    ASSERT_TRUE(registry.WriteString(setup::RegHive::LocalMachine,
                                     std::string(setup::LocalPackageInstaller::kUninstallKey) + "\\" +
                                         ovtest::kClientProductCode,
                                     "InstallLocation", previous));
    const std::string program = ovtest::installStandIn(home.file("prev"), "Orvan");
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The groups are dropped before the user id, because after setuid the process no longer
        // has the right to change them.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            ::setenv("ORVAN_STANDIN_LINGER", "1", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    // Waits for the program's own record of its user id, which proves that the change took effect
    // before anything is compared.
    ASSERT_EQ("65534\n", ovtest::waitForRecord(program + ".uid"));
    ovtest::waitForRecord(program + ".args"); // written last: the other client has started
    ::unlink((program + ".args").c_str());
    // The same program, now run by the test's own user, so the two processes differ only in their
    // owner.
    const int own = ovtest::startLingering(program);
    // Without the fixture's replacement the app searches the real processes. This must be done
    // before MakeApp, which hands the functions over.
    seams.runningClients = nullptr;
    MakeApp();

    const std::vector<RunningClient> clients = app->FindRunningClients();
    ASSERT_EQ(1u, clients.size());
    EXPECT_EQ(own, clients[0].pid);
    EXPECT_EQ(program, clients[0].program);
    ASSERT_TRUE(dxSkin::Instance().Open(InstallerSkin().data, InstallerSkin().size));
    BoxSeen seen;
    AnswerBox(1002, &seen);
    // OK is queued for the question, so the client is really ended and not left alone as after a
    // cancel.
    EXPECT_TRUE(app->StopRunningClient());
    EXPECT_EQ(L"安装程序需要先关闭正在运行的Orvan才能继续，点击确定继续安装。\n" +
                  QString::fromStdString(program).toStdWString(),
              seen.text);
    // Waits without WNOHANG, so it returns the process id as soon as the ended client can be
    // collected.
    EXPECT_EQ(own, ::waitpid(own, nullptr, 0));
    EXPECT_EQ(0, ::waitpid(other, nullptr, WNOHANG)); // the other user's client runs on

    // Through sudo for that user, the installer acts for that user.
    ovtest::ScopedEnv sudo;
    // The installer still runs as root but takes this id as the invoking user, so the search now
    // finds the client it passed over before.
    sudo.set("SUDO_UID", "65534");
    const std::vector<RunningClient> theirs = app->FindRunningClients();
    ASSERT_EQ(1u, theirs.size());
    EXPECT_EQ(other, theirs[0].pid);
    ovtest::endLingering({other});
}

TEST_F(InstallerWindowTest, noSkinEndsWithMinusOne)
{
    // Made directly and not through MakeApp, which always passes the real skin. An empty resource
    // cannot be opened, and Run reports that with -1, unlike the 0 of a user who cancels.
    app = std::make_unique<InstallerApp>(dxSkinResource{}, Env(), seams);
    EXPECT_EQ(-1, app->Run(home.file("installer.lock")));
}

} // namespace

} // namespace installer_window_test
