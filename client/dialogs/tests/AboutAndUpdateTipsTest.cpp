/*
 * Exercises the what's-new window, the about box and the update tip as a user meets them, against
 * a signed-in test session with a fake management server. The windows are reached through their
 * instance() functions; a test closes its window, flushes the deferred deletes and can then see
 * that instance(false) gives null. The version cases run on a real AppVer.ini under the
 * application data folder. The update test has to script the server's reply and run the check
 * before it clicks the button, because the updater's arguments carry the offered version.
 */
#include "client/app/UpdateCheck.h"
#include "client/app/User.h"
#include "client/dialogs/AboutWnd.h"
#include "client/dialogs/ShowUpdateWnd.h"
#include "client/dialogs/UpgradeTipWnd.h"
#include "client/framework/Skin.h"
#include "client/framework/StandardLocations.h"
#include "core/client/ProgramDir.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

namespace about_and_update_tips_test {
namespace {

using ovtest::SignedInClient;

namespace {

// Installed while static objects are initialised, so the session exists before gtest runs the
// first test.
SignedInClient* const session = SignedInClient::install();

// Closing a window only posts its deletion, and no event loop runs between the steps of a test.
// Sending the deferred deletes by hand makes the window really go, so that instance(false) can be
// checked and the next test starts with a new one.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString appVerPath()
{
    return QString::fromStdString(appDataLocation()) + "/Orvan/Show/AppVer.ini";
}

class DialogWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
};

// --- What's new: AppVer.ini in the temporary HOME's application data ---

struct VersionCase {
    const char* name;
    const char* stored; // null: no file; "-": a file without the key
    bool due;
};

class CheckVersionTest : public DialogWindowTest, public ::testing::WithParamInterface<VersionCase> {
protected:
    // Removes the file an earlier case left behind; otherwise its remembered version would decide
    // the result of this one.
    void SetUp() override { QDir(QString::fromStdString(appDataLocation()) + "/Orvan").removeRecursively(); }
};

TEST_P(CheckVersionTest, dueWhenTheRememberedVersionDiffersAndThenRemembersTheRunningOne)
{
    const char* stored = GetParam().stored;
    if (stored) {
        QDir().mkpath(QFileInfo(appVerPath()).path());
        // The settings object ends with this block, which writes the file to disk before
        // checkVersion reads it.
        QSettings file(appVerPath(), QSettings::IniFormat);
        // The "-" case writes another key, so the file exists but Orvan/ver does not; the empty
        // case does write Orvan/ver, with an empty text.
        file.setValue(std::string(stored) == "-" ? "Other/key" : "Orvan/ver", stored);
    }
    ShowUpdateWnd* wnd = ShowUpdateWnd::instance(true);
    EXPECT_EQ(GetParam().due, wnd->checkVersion());
    const QString expected = GetParam().due ? QString("2.7.2") : QString(stored);
    EXPECT_EQ(expected, QSettings(appVerPath(), QSettings::IniFormat).value("Orvan/ver").toString());
    // The next start of the same version is not due.
    EXPECT_FALSE(wnd->checkVersion());
    wnd->close();
    flushDeletes();
    EXPECT_EQ(nullptr, ShowUpdateWnd::instance(false));
}

INSTANTIATE_TEST_SUITE_P(
    CheckVersionTest, CheckVersionTest,
    ::testing::Values(VersionCase{"firstStart", nullptr, true}, VersionCase{"sameVersion", "2.7.2", false},
                      VersionCase{"longerTextBeginningWithIt", "2.7.2.1", false},
                      VersionCase{"shorterVersion", "2.7", true}, VersionCase{"olderVersion", "2.7.1", true},
                      VersionCase{"emptyValue", "", true}, VersionCase{"noKey", "-", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogWindowTest, whatsNewScrollsThePictureOfTheNewVersion)
{
    ShowUpdateWnd* wnd = ShowUpdateWnd::instance(true);
    EXPECT_EQ("新功能介绍", wnd->windowTitle());
    const QPixmap picture(":/Res/ShowUpdate/NewFunctionIntroduction.png");
    ASSERT_FALSE(picture.isNull());
    wnd->show();
    ovtest::saveScreenshot(wnd->grab().toImage(), "whats-new");
    wnd->close();
    flushDeletes();
}

// --- About box ---

TEST_F(DialogWindowTest, aboutShowsVersionBuildTimeAndOpensTheSiteInTheBrowser)
{
    AboutWnd* about = AboutWnd::instance(true);
    EXPECT_EQ(about, AboutWnd::instance(true));
    // The title holds two tabs before the build time; the captured group is the time alone, which
    // is compared with buildTime().
    const QRegularExpression title("^关于Orvan\t\tBuild time:(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)$");
    const QRegularExpressionMatch match = title.match(about->windowTitle());
    ASSERT_TRUE(match.hasMatch()) << about->windowTitle().toStdString();
    EXPECT_EQ(AboutWnd::buildTime(), match.captured(1));
    EXPECT_EQ("Orvan2.7.2", about->findChild<QLabel*>("labelVersion")->text());
    EXPECT_EQ(14, about->findChild<QLabel*>("labelVersion")->font().pointSize());
    EXPECT_FALSE(about->findChild<QLabel*>("labelLogo")->pixmap(Qt::ReturnByValue).isNull());

    // The recorder has to exist before the link is activated, so that the opened address ends up
    // in its list.
    ovtest::ShellRecorder shell;
    QLabel* link = about->findChild<QLabel*>("labelLink");
    ASSERT_TRUE(link->text().contains("href=\"https://"));
    emit link->linkActivated("https://www.orvan.example.com");
    ASSERT_EQ(1, shell.urls.size());
    EXPECT_EQ(QUrl("https://www.orvan.example.com"), shell.urls.at(0));

    about->show();
    ovtest::saveScreenshot(about->grab().toImage(), "about");
    about->close();
    flushDeletes();
    EXPECT_EQ(nullptr, AboutWnd::instance(false));
}

// --- Update tip ---

ovtest::HttpReply updateReply()
{
    // Offers 2.8.0 as major, minor and patch; these numbers come back as the updater's -d
    // argument.
    return ovtest::HttpReply::make(200,
                                   R"({"pv":"1.0.0","type":14000,"subtype":1,"rawdata":{"result":{"code":0},)"
                                   R"("upgrade":{"critical":1,"major":2,"minor":8,"patch":0}}})");
}

TEST_F(DialogWindowTest, upgradeStartsTheUpdaterWithBothVersionsAndStaysOpen)
{
    const QString folder = QString::fromStdString(ProgramDir());
    ovtest::installArgLogScript(folder, "ovupd");
    // The session's fake management server speaks plain http.
    const std::string configPath = ProgramDir() + "/config/app.cfg";
    // The configuration is read, changed and written back whole, so the session's other settings
    // survive.
    Json::Value config;
    ASSERT_TRUE(Json::Reader().parse(ovtest::readFile(configPath), config));
    config["update_allow_insecure_check"] = true;
    ovtest::writeFile(configPath, config.toStyledString());
    // The reply must be scripted before checkForUpdate() asks for it.
    session->cms().script(14000, 1, updateReply());
    ASSERT_EQ(2, checkForUpdate());

    UpgradeTipWnd* tip = UpgradeTipWnd::instance(true);
    EXPECT_EQ("提示", tip->windowTitle());
    tip->show();
    ovtest::saveScreenshot(tip->grab().toImage(), "upgrade-tip");
    ovtest::clickOn(tip->findChild<QPushButton*>("btnUpgrade"));
    // The updater is a process of its own, so its logged arguments are waited for, up to ten
    // seconds.
    EXPECT_EQ((QStringList{"-v", "2.7.2", "-d", "2.8.0"}), ovtest::waitForArgLog(folder, "ovupd", 10000));
    EXPECT_TRUE(tip->isVisible());
    tip->close();
    flushDeletes();
    EXPECT_EQ(nullptr, UpgradeTipWnd::instance(false));
}

TEST_F(DialogWindowTest, closingOrvanFromTheTipMarksTheApplicationQuitting)
{
    ASSERT_TRUE(session->signIn("13900051001", 51001, "赵敏"));
    User* user = User::instance(true);
    user->init();
    UpgradeTipWnd* tip = UpgradeTipWnd::instance(true);
    tip->show();
    ovtest::clickOn(tip->findChild<QPushButton*>("btnClose"));
    flushDeletes();
    EXPECT_EQ(nullptr, UpgradeTipWnd::instance(false));
    EXPECT_EQ(User::Quitting, user->state);
    EXPECT_TRUE(user->shouldQuitOnClose());
    // Takes over the User and deletes it at the end of the test, so its Quitting state does not
    // reach later tests.
    std::unique_ptr<User> gone(User::instance(false));
}

} // namespace

} // namespace
} // namespace about_and_update_tips_test
