// The per-user settings in the account's config2.ini, with the account set
// by a real sign-in against the loopback servers.
#include "client/app/UserConfig.h"

#include "client/app/QtOrvanClient.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/FreshProcess.h"
#include "testing/gui/SignedInClient.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace user_config_test {

namespace {

// Initialised before main() runs, so the helper is in place before the first case; all cases sign
// in and out through this one object.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// Asked anew on each call, because the folder changes with the account that is signed in.
QString accountFolder()
{
    return QString::fromStdString(QtOrvanClient::instance()->GetUserPath());
}

// The key as the account's file holds it; null when missing.
QVariant stored(const char* key)
{
    // A separate QSettings object shows what was written under the key, not what a UserConfig
    // field holds. A missing key gives an invalid QVariant, which the cases test with isValid().
    return QSettings(accountFolder() + "/config2.ini", QSettings::IniFormat).value(key);
}

class UserConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter gives each case an account of its own, so no settings from an earlier case
        // are found. The first one signs in as 13700001001 with uid 40001.
        static int accounts = 0;
        ++accounts;
        ASSERT_TRUE(session->signIn("1370000" + std::to_string(1000 + accounts), 40000 + accounts, "钱进"));
    }
    void TearDown() override { session->signOut(); }

    // Constructed with the fixture, before SetUp() signs in, so it holds no account's settings
    // until a case calls load().
    UserConfig config;
};

TEST_F(UserConfigTest, beforeTheFirstLoadTheFieldsHoldTheConstructionValues)
{
    // Nothing loaded any account's settings yet.
    if (!ovtest::inFreshProcess())
        return;
    // The path is static and shared by all UserConfig objects, so a load() in an earlier case
    // would have filled it; hence the fresh process.
    EXPECT_TRUE(UserConfig::filePath().isEmpty());
    EXPECT_EQ(5, config.mouseIdleTime);
    EXPECT_EQ(52428800, config.offSdFileSize);
    // Construction values are not the defaults of an empty account: trackMouseIdle and
    // hideMsgDetail are false here but true after load(), and chatWndSize is invalid here but 626
    // by 546 then.
    EXPECT_FALSE(config.trackMouseIdle);
    EXPECT_FALSE(config.hideMsgDetail);
    EXPECT_TRUE(config.remindMsg);
    EXPECT_TRUE(config.bubbleChat);
    EXPECT_TRUE(config.fileStorePath.isEmpty());
    EXPECT_FALSE(config.chatWndSize.isValid());
}

TEST_F(UserConfigTest, aFreshAccountHasTheDefaultsAndItsFileFolderWithoutWritingIt)
{
    config.load();
    EXPECT_EQ(accountFolder() + "/config2.ini", UserConfig::filePath());
    EXPECT_EQ(accountFolder() + "/File", config.fileStorePath);
    // The default folder is worked out from the account's folder and only kept in the field;
    // load() leaves the key missing.
    EXPECT_FALSE(stored("common/fileStorePath").isValid());
    EXPECT_EQ(5, config.mouseIdleTime);
    EXPECT_EQ(52428800, config.offSdFileSize);
    EXPECT_TRUE(config.mainWndRect.isNull());
    EXPECT_EQ(QSize(626, 546), config.chatWndSize);
    EXPECT_TRUE(config.remindMsg);
    EXPECT_TRUE(config.hideMsgDetail);
    EXPECT_TRUE(config.wndTopMost);
    EXPECT_TRUE(config.trackMouseIdle);
    EXPECT_TRUE(config.sendMsgOnCtrlKey);
    EXPECT_FALSE(config.quitAppWhenCloseMainpain);
    EXPECT_FALSE(config.hideOnScrnShot);
    EXPECT_TRUE(config.scrnShotShortCut().isEmpty());
}

TEST_F(UserConfigTest, theAlertOfAllRoomsSetsReminderAndDetailsAndOneRoomsChangesNothing)
{
    config.load();
    emit QtOrvanClient::instance()->roomAlert("project@conference.test", 0, 1);
    // The alert reaches the settings as a queued event, so it must be delivered by hand before the
    // fields are checked.
    QCoreApplication::sendPostedEvents(&config);
    EXPECT_TRUE(config.remindMsg);
    EXPECT_FALSE(stored("common/remindMsg").isValid());
    EXPECT_FALSE(stored("common/hideMsgDetail").isValid());

    emit QtOrvanClient::instance()->roomAlert(IMBusinessMngr::GetAllRoomJid(), 0, 1);
    QCoreApplication::sendPostedEvents(&config);
    EXPECT_FALSE(config.remindMsg);
    // This field was already true after load(), so only the stored key below proves that the alert
    // set it.
    EXPECT_TRUE(config.hideMsgDetail);
    EXPECT_EQ("false", stored("common/remindMsg").toString());
    EXPECT_EQ("true", stored("common/hideMsgDetail").toString());
}

// One row for each setter. The functions hide the different setter and field types, and QVariant
// makes the values comparable. The key is spelled as in the file, which can differ from the field:
// offSdFileSize is stored as "OffSdFileSize".
struct SetterCase {
    const char* name;
    const char* key;
    std::function<void(UserConfig&)> set;
    std::function<QVariant(const UserConfig&)> field;
    QVariant value;
};

class UserConfigSetterTest : public UserConfigTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(UserConfigSetterTest, writesItsKeyAtOnceAndTheNextLoadReadsIt)
{
    const SetterCase& c = GetParam();
    // Loading first ties the object to the account's file, which the setter then writes to.
    config.load();
    c.set(config);
    EXPECT_EQ(c.value, c.field(config));
    EXPECT_EQ(c.value, stored(c.key));
    // A second object has nothing but the file to read from, so an equal field proves that the
    // value survives the first object.
    UserConfig next;
    next.load();
    EXPECT_EQ(c.value, c.field(next));
}

// Each value differs from what a fresh account loads, such as 1024 against 52428800, 0 against 5,
// or false where the default is true. A setter that did nothing would therefore fail. The folder
// name also takes non-ASCII text through the ini file.
INSTANTIATE_TEST_SUITE_P(
    UserConfigTest, UserConfigSetterTest,
    ::testing::Values(
        SetterCase{"fileStorePath", "common/fileStorePath",
                   [](UserConfig& c) { c.setFileStorePath("/data/收件"); },
                   [](const UserConfig& c) { return QVariant(c.fileStorePath); }, QVariant("/data/收件")},
        SetterCase{"offSdFileSize", "common/OffSdFileSize", [](UserConfig& c) { c.setOffSdFileSize(1024); },
                   [](const UserConfig& c) { return QVariant(c.offSdFileSize); }, QVariant(1024)},
        SetterCase{"mouseIdleTime", "common/mouseIdleTime", [](UserConfig& c) { c.setMouseIdleTime(0); },
                   [](const UserConfig& c) { return QVariant(c.mouseIdleTime); }, QVariant(0)},
        SetterCase{"mainWndRect", "common/mainWndRect",
                   [](UserConfig& c) { c.setMainWndRect(QRect(1, 2, 300, 400)); },
                   [](const UserConfig& c) { return QVariant(c.mainWndRect); },
                   QVariant(QRect(1, 2, 300, 400))},
        SetterCase{"quitOnClose", "common/quitAppWhenCloseMainpain",
                   [](UserConfig& c) { c.setQuitAppWhenCloseMainpain(true); },
                   [](const UserConfig& c) { return QVariant(c.quitAppWhenCloseMainpain); }, QVariant(true)},
        SetterCase{"wndTopMost", "common/wndTopMost", [](UserConfig& c) { c.setWndTopMost(false); },
                   [](const UserConfig& c) { return QVariant(c.wndTopMost); }, QVariant(false)},
        SetterCase{"trackMouseIdle", "common/trackMouseIdle",
                   [](UserConfig& c) { c.setTrackMouseIdle(false); },
                   [](const UserConfig& c) { return QVariant(c.trackMouseIdle); }, QVariant(false)},
        SetterCase{"sendMsgOnCtrlKey", "common/sendMsgOnCtrlKey",
                   [](UserConfig& c) { c.setSendMsgOnCtrlKey(false); },
                   [](const UserConfig& c) { return QVariant(c.sendMsgOnCtrlKey); }, QVariant(false)},
        SetterCase{"hideOnScrnShot", "common/hideOnScrnShot",
                   [](UserConfig& c) { c.setHideOnScrnShot(true); },
                   [](const UserConfig& c) { return QVariant(c.hideOnScrnShot); }, QVariant(true)},
        SetterCase{"scrnShotShortCut", "common/scrnShotShortCut",
                   [](UserConfig& c) { c.setScrnShotShortCut("Ctrl+Shift+X"); },
                   [](const UserConfig& c) { return QVariant(c.scrnShotShortCut()); },
                   QVariant("Ctrl+Shift+X")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace user_config_test
