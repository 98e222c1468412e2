/*
 * Drives the settings window through its named controls and checks what each change leaves in the
 * user's configuration, the login option, files on disk or the requests to a fake CMS server. Each
 * test signs in its own account, opens the window and lets it go before signing out. Several tests
 * close the window, run the deferred deletion and open it again, so that the second window must
 * show what was stored and not what the first one still held. The last tests follow the effects on
 * other windows: the phrase panel and the reminder popup.
 */
#include "client/dialogs/SettingWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindItemDelegate.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/dialogs/AutoStartEntry.h"
#include "client/dialogs/ChatPhraseSetting.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UserFolders.h"
#include "client/framework/VersionResource.h"
#include "client/pickers/MsgRemindWnd.h"
#include "core/db/AccountInfo.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace setting_wnd_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const int kUserType = 11000;

// The window is held by a QPointer because closing it leads to its deletion, which tests check
// through the pointer turning null.
class SettingWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::initEmoticonSubset();
    }
    void SetUp() override
    {
        // Counts across tests, so settings stored by one do not show up in the next. The first
        // test asks for 13900001001 with the ID 7101.
        static int account = 0;
        ++account;
        accountName = "1390000" + std::to_string(1000 + account);
        ASSERT_TRUE(me.signIn(*session, accountName, 7100 + account, "赵敏"));
        // The account signed in (a later round of the program signs in one of its own).
        accountName = QtOrvanClient::instance()->account().toStdString();
        // Default replies: 101 says whether a number is registered, here not, and 102 grants a
        // validation code. Tests that need another answer script it again.
        session->cms().script(kUserType, 101,
                              ovtest::FakeCmsServer::Json(R"({"result":{"code":0},"exists":0})"));
        session->cms().script(
            kUserType, 102,
            ovtest::FakeCmsServer::Json(R"({"result":{"code":0},"validid":1,"expires":300})"));
    }
    void TearDown() override
    {
        if (wnd)
            wnd->close();
        // Closing only posts the deletion, and with no event loop running it must be carried out
        // by hand. It is done before signOut(), while the account is still there for the window's
        // destructor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session->signOut();
    }
    void open()
    {
        wnd = SettingWnd::instance(true);
        wnd->show();
    }
    template <typename T> T* child(const char* name) const { return wnd->findChild<T*>(name); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    UserConfig& config() const { return User::instance(false)->config; }
    // Reads the option back from the client, not from the check boxes, so it shows what was really
    // stored.
    int loginOption() const
    {
        Orvan::AccountInfo info;
        QtOrvanClient::instance()->GetAccountInfo(accountName, info);
        return info.option;
    }

    ovtest::ChatAccount me;
    std::string accountName;
    QPointer<SettingWnd> wnd;
};

TEST_F(SettingWndTest, offlineFileLimitShowsFiftyForUnlistedSizesAndStoresBytes)
{
    // 30 MB, which is none of the five entries. The window falls back to showing 50M but must not
    // write that back just by opening.
    config().setOffSdFileSize(31457280);
    open();
    auto* combo = child<QComboBox>("OffSendFileMaxSize_combo");
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentText(), QString("50M"));
    EXPECT_EQ(config().offSdFileSize, 31457280);
    // Index 3 is 100 MB. Going there first matters: 50M is already shown, and setting a combo box
    // to its current index sends no signal, so nothing would be stored.
    combo->setCurrentIndex(3);
    EXPECT_EQ(config().offSdFileSize, 104857600);
    combo->setCurrentIndex(2);
    EXPECT_EQ(config().offSdFileSize, 52428800);
    ovtest::saveScreenshot(wnd->grab().toImage(), "settings-basic");
}

TEST_F(SettingWndTest, autoLoginStoresBothBitsOnlyWithARememberedPassword)
{
    // Bit 1 is the remembered password; automatic login adds bit 2, which makes 3. It is set
    // before open() so that the window starts with the check box enabled.
    QtOrvanClient::instance()->setLoginOption(1);
    open();
    auto* autoLogin = child<QCheckBox>("chkAutoLogin");
    ASSERT_TRUE(autoLogin->isEnabled());
    EXPECT_EQ(child<QLabel>("labelPwd")->text(), QString("您设置了记住密码，登录时无需再输入。"));
    autoLogin->setChecked(true);
    EXPECT_EQ(loginOption(), 3);
    autoLogin->setChecked(false);
    EXPECT_EQ(loginOption(), 1);
    // Switched on again so that cancelling the remembered password has both bits to clear: the
    // option goes from 3 to 0, not to 2.
    autoLogin->setChecked(true);
    click("btnCancelRbrPwd");
    EXPECT_EQ(loginOption(), 0);
    EXPECT_FALSE(autoLogin->isChecked());
    EXPECT_FALSE(autoLogin->isEnabled());
    wnd->close();
    // Without this the old window would still exist when open() asks for the instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    EXPECT_FALSE(child<QCheckBox>("chkAutoLogin")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnCancelRbrPwd")->isEnabled());
    EXPECT_EQ(child<QLabel>("labelPwd")->text(), QString("您没有设置记住登录密码。"));
}

TEST_F(SettingWndTest, recordingKeepsTheFirstCombinationInShortcutIni)
{
    open();
    const QString ini = QString::fromStdString(productSubDir("Shortcut", false).string()) + "/shortcut.ini";
    auto* edit = child<QKeySequenceEdit>("shortcutEdit");
    EXPECT_EQ(edit->keySequence(), QKeySequence("Ctrl+Alt+A"));
    click("btnRecord");
    EXPECT_EQ(child<QPushButton>("btnRecord")->text(), QString("停止记录"));
    // A key sequence edit takes several combinations in a row. Of Ctrl+K and Ctrl+L only the first
    // may be stored.
    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_L, Qt::ControlModifier);
    click("btnRecord");
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("scrnShotShortCut").toString(), QString("Ctrl+K"));
    EXPECT_EQ(config().scrnShotShortCut(), QString("Ctrl+K"));
    // Starting and stopping without pressing a key must keep the stored shortcut, not replace it
    // with an empty one.
    click("btnRecord");
    click("btnRecord");
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("scrnShotShortCut").toString(), QString("Ctrl+K"));
}

TEST_F(SettingWndTest, theCodeButtonCountsDownByTheClockAndComesBack)
{
    // Set before the window opens, so the countdown runs on this clock and the test need not wait
    // a minute.
    ovtest::TestClock clock(1765000000000LL);
    open();
    auto* account = child<QLineEdit>("lineEditAccount");
    auto* button = child<QPushButton>("btnGetValidate");
    // Ten digits are not enough; the eleventh completes the number and enables the button.
    QTest::keyClicks(account, "1370000123");
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClicks(account, "4");
    ASSERT_TRUE(button->isEnabled());
    // The session's server also holds requests from earlier tests, so only the difference counts.
    const size_t before = session->cms().requestsOf(kUserType, 102).size();
    button->click();
    EXPECT_EQ(session->cms().requestsOf(kUserType, 102).size(), before + 1);
    EXPECT_TRUE(child<QLabel>("labelTips")->text().isEmpty())
        << child<QLabel>("labelTips")->text().toStdString();
    EXPECT_FALSE(account->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("lineEditValidate")->isEnabled());
    // One second into a countdown of 60 leaves 59. The next step brings the total to 61 seconds,
    // past the end. The label is refreshed later by the running window, hence the waits.
    clock.advance(1000);
    EXPECT_TRUE(ovtest::waitFor([&] { return button->text() == QString("Left: 59s"); }, 3000));
    clock.advance(60000);
    EXPECT_TRUE(ovtest::waitFor([&] { return button->text() == QString("获取验证码"); }, 3000));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(account->isEnabled());
}

TEST_F(SettingWndTest, aRegisteredNumberGetsNoCode)
{
    // Replaces the reply from SetUp(). The window asks this first and must stop there, so the
    // count of 102 requests stays the same.
    session->cms().script(kUserType, 101, ovtest::FakeCmsServer::Json(R"({"result":{"code":0},"exists":1})"));
    open();
    QTest::keyClicks(child<QLineEdit>("lineEditAccount"), "13700001234");
    const size_t before = session->cms().requestsOf(kUserType, 102).size();
    click("btnGetValidate");
    EXPECT_EQ(child<QLabel>("labelTips")->text(), QString("该手机号已注册！"));
    EXPECT_EQ(session->cms().requestsOf(kUserType, 102).size(), before);
    const QString red = child<QLabel>("labelTips")->styleSheet();
    EXPECT_TRUE(red.contains("color:red")) << red.toStdString();
    // The same tip again leaves the same look.
    session->cms().script(kUserType, 101, ovtest::FakeCmsServer::Json(R"({"result":{"code":0},"exists":1})"));
    // Would show a style that is appended again for each tip, as the style sheet would then grow.
    click("btnGetValidate");
    EXPECT_EQ(child<QLabel>("labelTips")->styleSheet(), red);
}

// One state of the new number's folder before the change, and whether it should end up as a link
// to the old folder.
struct MobileCase {
    const char* name;
    bool nonEmptyNewFolder;
    bool linked;
};
class MobileChange : public SettingWndTest, public ::testing::WithParamInterface<MobileCase> {};

TEST_P(MobileChange, linksTheNewNumbersFolderToTheOldOneUnlessItHoldsFiles)
{
    // Keeps the last four digits and changes the start: 13900001001 becomes 13600001001. The new
    // number is thus as unique as the account's.
    const std::string newNumber = "1360000" + accountName.substr(7);
    const std::filesystem::path oldFolder = accountDir(nullptr, true).string();
    const std::filesystem::path newFolder = oldFolder.parent_path() / newNumber;
    // The folder exists in both cases, so linking means replacing an empty folder, while one with
    // a file in it must be kept.
    std::filesystem::create_directories(newFolder);
    if (GetParam().nonEmptyNewFolder)
        QFile((QString::fromStdString(newFolder.string()) + "/keep.txt")).open(QIODevice::WriteOnly);
    open();
    QTest::keyClicks(child<QLineEdit>("lineEditAccount"), QString::fromStdString(newNumber));
    click("btnGetValidate");
    auto* code = child<QLineEdit>("lineEditValidate");
    // The button stays disabled with five digits of the code and is usable with the sixth.
    QTest::keyClicks(code, "12345");
    EXPECT_FALSE(child<QPushButton>("btnChangeMobile")->isEnabled());
    QTest::keyClicks(code, "6");
    click("btnChangeMobile");
    // The last request is this test's own; the other case may have left one on the same server.
    const auto sent = session->cms().requestsOf(kUserType, 605);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()["rawdata"]["mobile"].asString(), newNumber);
    // Looks at the path itself and does not follow the link, so a real folder gives false.
    EXPECT_EQ(std::filesystem::is_symlink(newFolder), GetParam().linked);
    if (GetParam().linked) {
        EXPECT_EQ(std::filesystem::read_symlink(newFolder), oldFolder);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A successful change closes the window by itself; no close() is called here.
    EXPECT_TRUE(wnd.isNull());
    // Removes the link only, not the old folder it points to; a real folder goes with its file.
    std::filesystem::remove_all(newFolder);
}

INSTANTIATE_TEST_SUITE_P(Cases, MobileChange,
                         ::testing::Values(MobileCase{"emptyFolder", false, true},
                                           MobileCase{"folderWithFiles", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingWndTest, autoRunWritesAQuotedAutostartEntryAndRemovesIt)
{
    ovtest::TempDir xdg;
    // Sends the autostart entry to a temporary folder instead of the desktop user's own. It must
    // be set before open(), since the check box is filled from the entry's presence.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(xdg.path()));
    const QString name = QString::fromStdString(productInternalName());
    open();
    auto* autoRun = child<QCheckBox>("chkAutoRun");
    EXPECT_FALSE(autoRun->isChecked());
    autoRun->setChecked(true);
    QFile entry(AutoStartEntry::entryPath(name));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The program's path is compared in the form execArgument() gives it, because a plain path
    // with special characters would not match the Exec line.
    EXPECT_TRUE(
        text.contains("Exec=" + AutoStartEntry::execArgument(QCoreApplication::applicationFilePath())));
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    // The new window must find the entry on disk, as the first window and its check box are gone.
    EXPECT_TRUE(child<QCheckBox>("chkAutoRun")->isChecked());
    child<QCheckBox>("chkAutoRun")->setChecked(false);
    EXPECT_FALSE(QFile::exists(AutoStartEntry::entryPath(name)));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingWndTest, cancellingTheFolderChooserStoresAnEmptyPathShownAsTheFileFolder)
{
    open();
    // An empty list stands for a cancelled chooser. The answer is set before the click, which
    // opens the chooser.
    FileDialogAnswerer::instance().setNextAnswer(QStringList());
    click("btnChFileDir");
    EXPECT_TRUE(child<QLineEdit>("editRecvdDir")->text().isEmpty());
    EXPECT_TRUE(config().fileStorePath.isEmpty());
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    // The stored path is still empty; only the display falls back to the default file folder on
    // the next opening.
    EXPECT_EQ(child<QLineEdit>("editRecvdDir")->text(), QString::fromStdString(fileDir().string()));
    child<QPushButton>("btnSecure")->click();
    emit child<QPushButton>("btnSecure")->pressed();
    ovtest::saveScreenshot(wnd->grab().toImage(), "settings-secure");
}

// A long folder shows from its start and whole in the tool tip.
TEST_F(SettingWndTest, aLongReceivedFilesFolderShowsItsStartAndWholeInTheToolTip)
{
    open();
    // Long enough not to fit the field. Setting a line edit's text normally leaves the cursor at
    // the end and shows the tail, so position 0 is what brings the start into view.
    const QString folder = QDir::tempPath() + "/很长的文件夹名称/" + QString(60, QChar('d')) + "/收到的文件";
    FileDialogAnswerer::instance().setNextAnswer(QStringList{folder});
    click("btnChFileDir");
    auto* edit = child<QLineEdit>("editRecvdDir");
    EXPECT_EQ(folder, edit->text());
    EXPECT_EQ(0, edit->cursorPosition());
    EXPECT_EQ(folder, edit->toolTip());
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    EXPECT_EQ(0, child<QLineEdit>("editRecvdDir")->cursorPosition());
    EXPECT_EQ(folder, child<QLineEdit>("editRecvdDir")->toolTip());
}

// The screenshot row's bracketed hint stays on one line, whole.
TEST_F(SettingWndTest, theRecordingHintIsOneWholeLine)
{
    open();
    wnd->showPage("快捷键");
    // Delivers the pending layout requests, so the sizes measured below are the final ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* hint = child<QLabel>("labelRecordHint");
    EXPECT_FALSE(hint->wordWrap());
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));
    // Less than two line heights means one line, and the width check above rules out a cut text.
    EXPECT_LT(hint->height(), 2 * hint->fontMetrics().height());
}

// The chat windows' "常用语设置..." road: the basic page scrolled down to the
// quick-phrase row, out of sight at first.
TEST_F(SettingWndTest, showPageBringsTheQuickPhraseRowIntoView)
{
    open();
    auto* scroll = child<QScrollArea>("basicScroll");
    auto* button = child<QPushButton>("btnChatCmnSetting");
    // Translates the widget's rectangle into viewport coordinates. A row that is only partly
    // visible does not count.
    const auto inView = [&](QWidget* w) {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint()), w->size()));
    };
    ASSERT_FALSE(inView(button));
    wnd->showPage("常用语");
    EXPECT_EQ(child<QListWidget>("listBasic")->currentItem()->text(), QString("常用语"));
    EXPECT_TRUE(inView(button));
    EXPECT_TRUE(inView(child<QLabel>("labelPhrases")));
    // An unknown page name is ignored and the current entry stays.
    wnd->showPage("没有这一页");
    EXPECT_EQ(child<QListWidget>("listBasic")->currentItem()->text(), QString("常用语"));
}

// Without a horizontal scroll bar, a page wider than its view would cut off
// the buttons at the right.
TEST_F(SettingWndTest, bothPagesFitTheirViewsSoNoControlIsCutOff)
{
    open();
    for (const char* name : {"basicScroll", "secureScroll"}) {
        auto* scroll = child<QScrollArea>(name);
        // Only one of the two pages is visible at a time, and the hidden one must be shown before
        // its width means anything. The page buttons react to pressed(), so the signal is enough.
        if (!scroll->isVisible())
            emit child<QPushButton>("btnSecure")->pressed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << name;
    }
    emit child<QPushButton>("btnBasic")->pressed();
    wnd->showPage("快捷键");
    ovtest::saveScreenshot(wnd->grab().toImage(), "settings-basic-shortcut");
}

TEST_F(SettingWndTest, thePhraseButtonOpensOnePanelOverTheWindowWhichWaitsForIt)
{
    open();
    click("btnChatCmnSetting");
    // Asking with false only finds an existing panel, so it proves that the click made one.
    QPointer<ChatPhraseSetting> panel = ChatPhraseSetting::instance(false);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), wnd.data());
    EXPECT_TRUE(panel->isWindow());
    EXPECT_TRUE(panel->isVisible());
    // The window waits by disabling these three widgets, and closing the panel must enable them
    // again.
    for (const char* name : {"stackedWidget", "btnBasic", "btnSecure"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(panel->findChild<QListView*>("listPhrase")->model()->rowCount(),
              int(ChatPhraseStore::instance()->phrases().size()));
    ovtest::saveScreenshot(panel->grab().toImage(), "settings-quick-phrases");
    panel->close();
    for (const char* name : {"stackedWidget", "btnBasic", "btnSecure"})
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
    // The panel is deleted after closing, while its parent, the settings window, stays open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(wnd);
}

TEST_F(SettingWndTest, closingTheWindowWithThePanelOpenSelectsThePanelsCurrentPhrase)
{
    ChatPhraseStore& store = *ChatPhraseStore::instance();
    ASSERT_EQ(store.phrases().size(), 2u); // the account's own copy of the shipped phrases
    // The selection must start at 1; otherwise the 0 expected at the end would not show that
    // anything was stored.
    ASSERT_EQ(store.selectedIndex(), 1);
    open();
    click("btnChatCmnSetting");
    QPointer<ChatPhraseSetting> panel = ChatPhraseSetting::instance(false);
    ASSERT_TRUE(panel);
    auto* list = panel->findChild<QListView*>("listPhrase");
    EXPECT_EQ(list->currentIndex().row(), 1);
    const QModelIndex first = list->model()->index(0, 0);
    // An item view takes mouse events on its viewport, and visualRect() is in the viewport's
    // coordinates as well.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    wnd->close();
    // Checked before the deferred deletion runs: closing the window stores the panel's selection
    // at once, not in a destructor later.
    EXPECT_EQ(store.selectedIndex(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(ChatPhraseSetting::instance(false), nullptr);
}

// Escape in the window closes it, as it closes the other windows that are not
// modal, and frees it: the next request builds a fresh one.
TEST_F(SettingWndTest, escapeClosesTheWindowAndTheNextRequestBuildsAFreshOne)
{
    open();
    // Keyboard focus exists only in an active window; without it focusWidget() could be null.
    ASSERT_TRUE(ovtest::waitActive(wnd));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused == wnd || wnd->isAncestorOf(focused));
    QTest::keyClick(focused, Qt::Key_Escape);
    // The pointer is tested first, as the window may already be deleted at this point.
    EXPECT_FALSE(wnd && wnd->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wnd.isNull());
    EXPECT_EQ(SettingWnd::instance(false), nullptr);
}

TEST_F(SettingWndTest, theReminderSwitchesReachAnOpenReminderPopup)
{
    RemindMsg reminder;
    reminder.kind = RemindMsg::Other;
    reminder.id = 1;
    reminder.count = 1;
    reminder.title = "提醒";
    // Adding the reminder brings up the popup, which must exist before the settings change.
    MsgRemindModel::instance(true)->addOtherRemind(reminder);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    // Known starting values, so that each setChecked() below is a real change and sends its
    // signal.
    config().setRemindMsg(true);
    config().setHideMsgDetail(false);
    open();
    auto* delegate = qobject_cast<MsgRemindItemDelegate*>(popup->findChild<QListView*>()->itemDelegate());
    ASSERT_TRUE(delegate);
    child<QCheckBox>("chkHideMsgDetail")->setChecked(true);
    EXPECT_TRUE(delegate->hideDetail());
    child<QCheckBox>("chkMsgRemind")->setChecked(false);
    EXPECT_FALSE(popup->remindEnabled());
    EXPECT_FALSE(popup->isVisible());
    // The reminder is still in the model, so switching reminders on again brings the same popup
    // back.
    child<QCheckBox>("chkMsgRemind")->setChecked(true);
    EXPECT_TRUE(popup->isVisible());
    // The model is shared by the whole program, so the reminder must not remain for the tests that
    // follow.
    MsgRemindModel::instance(true)->clearAll(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

} // namespace setting_wnd_test
