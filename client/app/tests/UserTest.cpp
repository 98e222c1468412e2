// The signed-in user's session through the real core client, signed in
// against the loopback management and IM servers under a temporary HOME.
#include "client/app/User.h"

#include "client/app/AppMainFrame.h"
#include "client/app/AvatarMgr.h"
#include "client/app/IdleSource.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/framework/CAmr.h"
#include "client/framework/ChatPhraseStore.h"
#include "core/db/AccountInfo.h"
#include "core/messaging/IMBusinessMngr.h"
#include "richcore/rich/RichCore.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace user_test {

namespace {

// Installed during static initialisation, before the first case runs, and shared by all of them.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// Reports whatever idle time the case last stored in ms, so no real mouse or keyboard input
// affects the idle check.
struct FixedIdle : IdleSource {
    uint32_t idleMs() override { return ms; }
    uint32_t ms = 0;
};

// A resource that cannot be opened gives an empty string instead of a failure, so a comparison
// with it proves little unless the size is checked too.
std::string resourceBytes(const char* path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The mask drops the file type and keeps the permission bits. The zeroed struct makes a missing
// file read as mode 0.
mode_t modeOf(const std::string& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A fresh account signed in for each case, the tray icon shown and the idle
// time fixed; the user is made the way the main window makes it.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each case gets a new account and so an empty account folder; the first is 13900001001
        // with uid 30001.
        static int accounts = 0;
        ++accounts;
        account = "1390000" + std::to_string(1000 + accounts);
        myUid = 30000 + accounts;
        auto source = std::make_unique<FixedIdle>();
        // The raw pointer is kept because ownership moves away on the next line. It lets a case
        // change the idle time later and is valid only until TearDown() replaces the source.
        idle = source.get();
        setIdleSource(std::move(source));
        ASSERT_TRUE(session->signIn(account, myUid, "赵敏"));
        tray = AppMainFrame::instance(true)->showTrayIcon();
        user = User::instance(true);
    }
    void TearDown() override
    {
        // The user goes before the session it works on is signed out. After a case that quit,
        // instance(false) is already null and there is nothing to delete.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
        setIdleSource(nullptr);
    }

    std::string accountFolder() const { return QtOrvanClient::instance()->GetUserPath(); }
    // Writes settings into the account's file before the session loads it.
    void presetConfig(const char* key, const QVariant& value) const
    {
        // The temporary QSettings writes its change out when it is destroyed at the end of the
        // statement, so an init() called next finds the value.
        QSettings(QString::fromStdString(accountFolder() + "/config2.ini"), QSettings::IniFormat)
            .setValue(key, value);
    }
    // The presence reports with that "show" value that the IM server received.
    size_t presences(const std::string& show) const
    {
        // The count is cumulative, so a case notes it before acting and then waits for one more.
        size_t n = 0;
        for (const ovtest::XmlElement& e : session->im().receivedNamed("presence"))
            n += e.attr("show") == show ? 1 : 0;
        return n;
    }
    // Runs the queued core events that reached the user.
    void deliverEvents() const { QCoreApplication::sendPostedEvents(user); }
    // Reports travel over the network to the server, so they arrive some time after the call that
    // sent them.
    bool waitForPresences(const std::string& show, size_t count) const
    {
        return ovtest::waitFor([&] { return presences(show) >= count; }, 10000);
    }

    std::string account;
    uint32_t myUid = 0;
    FixedIdle* idle = nullptr;
    TrayIcon* tray = nullptr;
    User* user = nullptr;
};

TEST_F(UserTest, initPreparesTheUserRecordAndTheAccountsResources)
{
    // Nothing is in the documents folder yet.
    if (!ovtest::inFreshProcess())
        return;
    const std::string emoPath = session->home() + "/Documents/Orvan/Common/emo.dat";
    ASSERT_FALSE(ovtest::fileExists(emoPath));
    user->init();
    EXPECT_TRUE(user->loggedIn);
    EXPECT_EQ(myUid, user->uid);
    EXPECT_EQ(QString("赵敏"), user->name);
    EXPECT_EQ(resourceBytes(":/Res/FaceMgr/face.xml"), ovtest::readFile(emoPath));
    EXPECT_GT(RichCore::getClassicCount(), 0);

    const std::string reply = accountFolder() + "/reply.ini";
    EXPECT_EQ(resourceBytes(":/misc/reply.ini"), ovtest::readFile(reply));
    // The fixed size rules out that both sides of the comparison above were empty.
    EXPECT_EQ(108u, ovtest::readFile(reply).size());
    EXPECT_EQ(mode_t(0644), modeOf(reply));
    EXPECT_EQ(1, ChatPhraseStore::instance()->selectedIndex());
    EXPECT_EQ(2u, ChatPhraseStore::instance()->phrases().size());

    EXPECT_TRUE(createCAmr()->ready());
    EXPECT_EQ(accountFolder() + "/Audio", createCAmr()->audioFolder());
    EXPECT_EQ(QString::fromStdString(accountFolder() + "/File"), user->config.fileStorePath);
    EXPECT_EQ(QString::fromStdString(accountFolder() + "/config2.ini"), UserConfig::filePath());
}

TEST_F(UserTest, existingEmoticonTableAndQuickRepliesAreKeptButOnlyTheOwnerMayWriteThem)
{
    const std::string emoPath = session->home() + "/Documents/Orvan/Common/emo.dat";
    // The folder is made by hand, since init() has not run yet and the file must be there before
    // it does.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(session->home() + "/Documents/Orvan/Common")));
    ovtest::writeFile(emoPath, "<face/>");
    const std::string reply = accountFolder() + "/reply.ini";
    ovtest::writeFile(reply, "[0]\r\nv=mine\r\n");
    ::chmod(reply.c_str(), 0466);
    user->init();
    EXPECT_EQ("<face/>", ovtest::readFile(emoPath));
    EXPECT_EQ("[0]\r\nv=mine\r\n", ovtest::readFile(reply));
    // The file started as 0466, read-only for its owner and writable for everyone else. init()
    // corrects the mode while leaving the content alone.
    EXPECT_EQ(mode_t(0644), modeOf(reply));
    EXPECT_TRUE(ChatPhraseStore::instance()->phrases() == std::vector<std::string>{"mine"});
}

TEST_F(UserTest, anIdleTimeOfZeroMinutesReportsIdleAtTheFirstCheckAndReturnAtTheNext)
{
    // Must come before init(), which loads the settings. With a limit of zero minutes, an idle
    // time of 0 ms already counts as idle.
    presetConfig("common/mouseIdleTime", 0);
    QSignalSpy changes(user, &User::mouseIdleChanged);
    const size_t aways = presences("away");
    user->init();
    ASSERT_TRUE(changes.wait(ovtest::scaled(5000)));
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_EQ(":/Res/TrayIcon/ICON_16_LEAVE.png", tray->iconPath());
    EXPECT_TRUE(waitForPresences("away", aways + 1));
    // Idleness changes the icon and the reported presence but not the state the user chose.
    EXPECT_EQ(User::Online, user->state);

    const size_t actives = presences("active");
    user->config.setMouseIdleTime(5);
    // Five minutes are 300000 ms, so this is one millisecond short of the limit and counts as
    // activity. Limit and idle time both change before the event loop runs again, so the next
    // check sees them together.
    idle->ms = 299999;
    ASSERT_TRUE(changes.wait(ovtest::scaled(5000)));
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    EXPECT_EQ(":/Res/TrayIcon/ICON_16.png", tray->iconPath());
    EXPECT_TRUE(waitForPresences("active", actives + 1));
}

TEST_F(UserTest, withIdleTrackingOffInTheSettingsTheCheckDoesNotStart)
{
    presetConfig("common/trackMouseIdle", false);
    user->init();
    // The setting wins over the request to start, so the call returns false; stopping still
    // succeeds.
    EXPECT_FALSE(user->trackMouseIdle(true));
    EXPECT_TRUE(user->trackMouseIdle(false));
}

TEST_F(UserTest, anOfflineEventWhileLoggedOutIsIgnored)
{
    user->init();
    QSignalSpy offline(user, &User::userOffline);
    // The event is queued for the user and takes effect only in deliverEvents().
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_PASSWORD_CHANGED);
    deliverEvents();
    EXPECT_EQ(1, offline.count());
    EXPECT_FALSE(user->loggedIn);
    EXPECT_EQ(1, user->offlineReason);
    EXPECT_EQ(":/Res/TrayIcon/ICON_16_Hui.png", tray->iconPath());
    // The user is logged out by now, so neither a second signal nor a new reason may result.
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_CONNECT_CONFLICT);
    deliverEvents();
    EXPECT_EQ(1, offline.count());
    EXPECT_EQ(1, user->offlineReason);
}

TEST_F(UserTest, awayAndOnlineReportThePresenceAndOfflineLogsOutKeepingTheAccount)
{
    user->init();
    const size_t aways = presences("away");
    const size_t actives = presences("active");
    user->away();
    EXPECT_EQ(User::Away, user->state);
    EXPECT_EQ(":/Res/TrayIcon/ICON_16_LEAVE.png", tray->iconPath());
    // While the user is away by choice the idle check cannot be started, although the setting
    // allows it.
    EXPECT_FALSE(user->trackMouseIdle(true));
    EXPECT_TRUE(waitForPresences("away", aways + 1));
    user->online();
    EXPECT_EQ(":/Res/TrayIcon/ICON_16.png", tray->iconPath());
    EXPECT_TRUE(waitForPresences("active", actives + 1));

    // Asking for the avatar of another uid leaves a load timer running, which lets the case see
    // that going offline stops it.
    AvatarMgr::instance(true)->requestAvatar(myUid + 500, true);
    ASSERT_TRUE(AvatarMgr::instance(false)->hasLoadTimer());
    QSignalSpy offline(user, &User::userOffline);
    user->offline();
    EXPECT_EQ(1, offline.count());
    EXPECT_FALSE(AvatarMgr::instance(false)->hasLoadTimer());
    EXPECT_FALSE(user->loggedIn);
    EXPECT_EQ(User::Offline, user->state);
    EXPECT_EQ(":/Res/TrayIcon/ICON_16_Hui.png", tray->iconPath());
    EXPECT_TRUE(ovtest::waitFor([&] { return !session->im().online(std::to_string(myUid)); }, 10000));
    // A second call finds the user already logged out and must not signal again.
    user->offline();
    EXPECT_EQ(1, offline.count());
}

TEST_F(UserTest, awayWhileLoggedOutLogsInAgainAndTheLoginReportsAway)
{
    user->init();
    user->offline();
    const size_t aways = presences("away");
    user->away();
    // The login runs in the background, so the flag is still false right after the call and turns
    // true only while the case waits.
    EXPECT_FALSE(user->loggedIn);
    ASSERT_TRUE(ovtest::waitFor([&] { return user->loggedIn; }, 15000));
    EXPECT_EQ(":/Res/TrayIcon/ICON_16_LEAVE.png", tray->iconPath());
    EXPECT_TRUE(waitForPresences("away", aways + 1));
}

// One change event and the name and signature expected after it. aboutMe chooses between the
// user's own uid and a foreign one.
struct ChangeCase {
    const char* name;
    Orvan::DATA_CHANGE_TYPE type;
    bool aboutMe;
    bool onlySignature;
    const char* expectedName;
    const char* expectedSignature;
};

class UserChangeTest : public UserTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(UserChangeTest, onlyChangesOfTheOwnRecordReachNameAndSignature)
{
    const ChangeCase& c = GetParam();
    user->init();
    Orvan::FriendInfo info;
    info.uid = c.aboutMe ? myUid : myUid + 1000;
    info.name = "周芷若";
    info.signature = "第一行\n第二行";
    emit QtOrvanClient::instance()->friendChanged(c.type, info, c.onlySignature);
    // An empty name must be ignored: in the row "ownName" it would otherwise wipe out the name
    // that the event before it has just set.
    emit QtOrvanClient::instance()->userNameChanged(myUid, std::string());
    deliverEvents();
    EXPECT_EQ(QString(c.expectedName), user->name);
    EXPECT_EQ(QString(c.expectedSignature), user->signature);
}

// The signed-in user starts as 赵敏 without a signature. A change takes over either the name or,
// with onlySignature, the signature, whose line feed becomes a space. Events about another uid,
// and added or removed records, alter neither.
INSTANTIATE_TEST_SUITE_P(
    UserTest, UserChangeTest,
    ::testing::Values(ChangeCase{"ownName", Orvan::DATA_CHANGED, true, false, "周芷若", ""},
                      ChangeCase{"ownSignature", Orvan::DATA_CHANGED, true, true, "赵敏", "第一行 第二行"},
                      ChangeCase{"anotherUser", Orvan::DATA_CHANGED, false, false, "赵敏", ""},
                      ChangeCase{"added", Orvan::DATA_ADDED, true, false, "赵敏", ""},
                      ChangeCase{"removed", Orvan::DATA_REMOVED, true, true, "赵敏", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserTest, quitEndsTheEventLoopWithZeroAndFreesTheUser)
{
    user->init();
    EXPECT_FALSE(user->shouldQuitOnClose());
    // Queued so that quit() runs inside exec(); a request to leave the event loop has no effect
    // before the loop has started.
    QTimer::singleShot(0, user, [this] { user->quit(); });
    EXPECT_EQ(0, QApplication::exec());
    EXPECT_EQ(nullptr, User::instance(false));
    EXPECT_FALSE(QtOrvanClient::instance()->IsAnotherLogined(account));
}

TEST_F(UserTest, switchingAccountKeepsOnlyRememberPasswordAndEndsTheLoopWithOne)
{
    user->init();
    // Option 3 is stored first and 1 is expected back, so the part with value 2 is dropped and the
    // part with value 1 stays.
    QtOrvanClient::instance()->setLoginOption(3);
    QMenu menu;
    // Gives the icon a menu, so that the null checked below shows it was detached by
    // switchAccount().
    tray->setContextMenu(&menu);
    user->switchAccount();
    EXPECT_EQ(User::SwitchingAccount, user->state);
    EXPECT_TRUE(user->shouldQuitOnClose());
    EXPECT_EQ(nullptr, tray->contextMenu());
    Orvan::AccountInfo stored;
    ASSERT_TRUE(QtOrvanClient::instance()->GetAccountInfo(account, stored));
    EXPECT_EQ(1, stored.option);
    QTimer::singleShot(0, user, [this] { user->quit(true); });
    // The exit code tells the two endings apart: 1 after switching accounts, 0 after a plain quit.
    EXPECT_EQ(1, QApplication::exec());
    EXPECT_EQ(nullptr, User::instance(false));
}

TEST_F(UserTest, quitLaterOnlyLogsOutAndLeavesTheClosingToTheMainWindow)
{
    user->init();
    user->quit(false);
    EXPECT_EQ(User::Quitting, user->state);
    EXPECT_TRUE(user->shouldQuitOnClose());
    // Unlike the other two forms, quit(false) keeps the object alive; here TearDown() deletes it.
    EXPECT_EQ(user, User::instance(false));
    EXPECT_FALSE(QtOrvanClient::instance()->IsAnotherLogined(account));
}

TEST_F(UserTest, aNewSignatureHasNoLineFeeds)
{
    // Each line feed becomes one space, the last one included, so the text keeps its length of
    // four characters.
    user->setSignature("a\nb\n");
    EXPECT_EQ(QString("a b "), user->signature);
}

} // namespace

} // namespace user_test
