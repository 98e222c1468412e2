// The login window's roads beyond the password login, through the real core
// client against the loopback management and IM servers: sign-up with the
// details page, the forgotten password, the proxy page, removing a stored
// account, accounts held by another running client, and the re-login dialog.
// Pictures of every page are kept for review.
#include "client/app/LogInSheet.h"
#include "client/app/LogInWindow.h"
#include "client/app/NetworkSettingSheet.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ReEnterPswd.h"
#include "client/app/RegisterInforSheet.h"
#include "client/app/RegisterSheet.h"
#include "client/app/RemoveAccountSheet.h"
#include "client/app/SetPasswordSheet.h"
#include "client/app/WaittingSheet.h"
#include "client/app/tests/LogInTestKit.h"
#include "client/framework/Skin.h"
#include "common/util/CSMd5.h"
#include "common/util/FileLock.h"
#include "core/db/NetworkProxy.h"
#include "testing/TestTime.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace log_in_roads_test {

namespace {

// One client with its servers serves all tests of this file. Requests pile up across tests, so
// each test notes the length of the record before it acts and searches from there.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using ovtest::FakeCmsServer;

// An upper limit in milliseconds; a wait ends as soon as its condition holds.
const int kWaitMs = 15000;
// The answer of a request that succeeded and brings no data.
const char kOk[] = R"({"result":{"code":0,"msg":""}})";

QPushButton* button(QWidget* page, const char* name)
{
    return page->findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* field(QWidget* page, int index)
{
    return page->findChildren<QLineEdit*>().value(index);
}

// The position of the first request of the pair after `from`, or -1.
int indexOf(int subtype, size_t from = 0)
{
    // Positions count from the start of the whole record, even when the search begins at `from`.
    // Two results can therefore be compared to see which request came first, and used as an index
    // into requests().
    const std::vector<Json::Value> all = session->cms().requests();
    for (size_t i = from; i < all.size(); ++i) {
        if (all[i]["type"].asInt() == 11000 && all[i]["subtype"].asInt() == subtype)
            return static_cast<int>(i);
    }
    return -1;
}

// Shown as BaseWnd::exec shows it (window-modal, kept when closed), without
// blocking the test: login(0) accepts it.
void showModal(LogInWindow& window)
{
    window.setWindowModality(Qt::WindowModal);
    // The tests keep their windows on the stack. Deleting one when it closes would free memory
    // that did not come from new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
}

// Wraps the shared wait with this file's limit, for steps whose answer comes after the click has
// returned.
bool waitFor(const std::function<bool()>& condition)
{
    return ovtest::waitFor(condition, kWaitMs);
}

void keep(LogInWindow& window, const char* name)
{
    ovtest::saveScreenshot(window.grab().toImage(), QString::fromLatin1(name));
}

// Gives every test its own account and uid, servers that accept the usual requests, and the steps
// shared by several roads. Tests replace single answers after SetUp, which scripts the good ones
// again for the next test.
class LogInRoadsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::installLogInCatalogue();
        Skin::instance(true)->init();
    }
    void SetUp() override
    {
        // Static, so the numbering goes on from test to test and no test meets the folder or list
        // entry of another. The first test gets 13600002001 and uid 50001; the number keeps its
        // eleven digits while the count stays below 8000.
        static int accounts = 0;
        ++accounts;
        account = QString::fromStdString("1360000" + std::to_string(2000 + accounts));
        uid = 50000 + accounts;
        session->cms().script(11000, 102, FakeCmsServer::Json(R"({"validid":1,"expires":300})"));
        session->cms().script(11000, 512, FakeCmsServer::Json(kOk));
        session->cms().script(11000, 202, FakeCmsServer::Json(kOk));
        session->scriptLogin(uid, "殷素素");
        // Grows by 1000 with each test, so no two tests sign in with the same login date; the
        // first one uses 1810000001000.
        static uint64_t loginDate = 1810000000000ULL;
        session->im().setLoginDate(loginDate += 1000);
    }
    // No later window may log this account in by itself.
    void TearDown() override
    {
        session->signOut();
        QtOrvanClient::instance()->setLoginOption(0);
    }

    // Types the number on the shown code page, asks for the code, types it.
    void requestCode(LogInWindow& window, RegisterSheet* page, bool registered)
    {
        // A failed ASSERT leaves just this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(page, window.pages()->currentWidget());
        // Has to be scripted before the click, because the page asks about the number before it
        // requests a code.
        ovtest::scriptMobile(*session, registered);
        // The page may open with the account page's number in it, and typed digits would be added
        // to that.
        field(page, 0)->clear();
        QTest::keyClicks(field(page, 0), account);
        QTest::mouseClick(button(page, "btnGetValidate"), Qt::LeftButton);
        // A hidden label means that no error was reported; if it is shown, its text explains the
        // failure.
        ASSERT_TRUE(window.inforLabel()->isHidden()) << window.inforLabel()->text().toStdString();
        // Six digits, the length that enables the next button.
        QTest::keyClicks(field(page, 1), "246810");
    }
    // Fresh number, signed up, on the details page.
    void signUpToDetails(LogInWindow& window)
    {
        // For the first test the answer reads {"uid":50001,"passwd":"firstdigest"}. The uid is the
        // one given to scriptLogin(), so the sign-up and the later login speak of the same user.
        session->cms().script(
            11000, 103,
            FakeCmsServer::Json(R"({"uid":)" + std::to_string(uid) + R"(,"passwd":"firstdigest"})"));
        QTest::mouseClick(button(window.logInSheet(), "btnRegister"), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(requestCode(window, window.registerSheet(), false));
        keep(window, "login-signup");
        // Asking for a code made nothing for the number; the sign-up makes its folder.
        EXPECT_FALSE(QFileInfo::exists(accountFolder()));
        QTest::mouseClick(button(window.registerSheet(), "btnNext"), Qt::LeftButton);
        // The click returns before the sign-up is answered, and the details page is null until
        // then, so the pointer is tested before it is compared.
        ASSERT_TRUE(waitFor([&] {
            return window.registerInforSheet() &&
                   window.pages()->currentWidget() == window.registerInforSheet();
        }));
        ASSERT_TRUE(window.backButton()->isVisible());
        // The sign-up has been accepted, and from now on the account has its folder with a
        // database in it.
        EXPECT_TRUE(QFileInfo(accountFolder() + "/1002.db3").isFile());
    }
    // The folder carries the plain number, while the lock file beside it carries the number's MD5.
    QString accountFolder() const
    {
        return QString::fromStdString(session->home()) + "/Documents/Orvan/" + account;
    }

    QString account;
    uint32_t uid = 0;
};

TEST_F(LogInRoadsTest, signUpSetsNameAndPasswordThenSignsInWithIt)
{
    // Marks the end of the record so far, so that an earlier test's sign-up cannot be taken for
    // this one.
    const size_t start = session->cms().requests().size();
    LogInWindow window(nullptr);
    showModal(window);
    ASSERT_NO_FATAL_FAILURE(signUpToDetails(window));
    const int signup = indexOf(103, start);
    ASSERT_GE(signup, 0);
    EXPECT_EQ(account.toStdString(), session->cms().requests()[signup]["rawdata"]["mobile"].asString());
    EXPECT_EQ("246810", session->cms().requests()[signup]["rawdata"]["validcode"].asString());

    RegisterInforSheet* details = window.registerInforSheet();
    // The leading space is typed on purpose: the name that reaches the server below has none.
    ovtest::typeText(field(details, 0), QStringLiteral(" 殷素素"));
    QTest::keyClicks(field(details, 1), "secret88");
    keep(window, "login-signup-details");
    // Taken after the sign-up, so the three searches below see just what the finish button caused.
    const size_t beforeCommit = session->cms().requests().size();
    QTest::mouseClick(button(details, "btnFinish"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.result() == QDialog::Accepted; }));

    const int profile = indexOf(512, beforeCommit);
    const int password = indexOf(202, beforeCommit);
    const int login = indexOf(201, beforeCommit);
    ASSERT_GE(profile, 0);
    // A missing password or login request shows up here too: its position would be -1, which is
    // not greater than the one before it. That is why only the profile needs a check of its own.
    EXPECT_LT(profile, password);
    EXPECT_LT(password, login);
    const std::vector<Json::Value> sent = session->cms().requests();
    EXPECT_EQ("殷素素", sent[profile]["rawdata"]["userinfo"]["realname"].asString());
    // The password that is set and the one used to log in are both the TripleMd5 of the typed
    // text. The login thus uses the new password and not the one that came with the sign-up.
    EXPECT_EQ(OHelper::TripleMd5("secret88"), sent[password]["rawdata"]["passwd"].asString());
    EXPECT_EQ(OHelper::TripleMd5("secret88"), sent[login]["rawdata"]["passwd"].asString());
}

TEST_F(LogInRoadsTest, aFailingProfileUpdateStopsBeforeThePasswordIsSet)
{
    // Replaces the good answer from SetUp for the profile update, the first of the three requests
    // that follow the finish button.
    session->cms().script(11000, 512, FakeCmsServer::Refusal(-4, "bad parameter"));
    LogInWindow window(nullptr);
    showModal(window);
    ASSERT_NO_FATAL_FAILURE(signUpToDetails(window));
    ovtest::typeText(field(window.registerInforSheet(), 0), QStringLiteral("Yin"));
    QTest::keyClicks(field(window.registerInforSheet(), 1), "secret88");
    const size_t beforeCommit = session->cms().requests().size();
    QTest::mouseClick(button(window.registerInforSheet(), "btnFinish"), Qt::LeftButton);
    // Read straight after the click, so the refusal must be on show when the click returns. The
    // window puts four spaces before every message it displays here.
    EXPECT_EQ(QStringLiteral("    请求服务器端参数不正确。"), window.inforLabel()->text());
    EXPECT_EQ(window.registerInforSheet(), window.pages()->currentWidget());
    EXPECT_GE(indexOf(512, beforeCommit), 0);
    // Setting the password or logging in after a refused profile would leave an account that works
    // but has no name, so neither request may appear.
    EXPECT_EQ(-1, indexOf(202, beforeCommit));
    EXPECT_EQ(-1, indexOf(201, beforeCommit));
}

TEST_F(LogInRoadsTest, aRefusedSignUpStaysOnTheSignUpPageWithTheError)
{
    session->cms().script(11000, 103, FakeCmsServer::Refusal(-22002, "wrong code"));
    LogInWindow window(nullptr);
    showModal(window);
    QTest::mouseClick(button(window.logInSheet(), "btnRegister"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(requestCode(window, window.registerSheet(), false));
    QTest::mouseClick(button(window.registerSheet(), "btnNext"), Qt::LeftButton);
    // The sign-up is answered after the click has returned, so the test waits for the text itself.
    ASSERT_TRUE(waitFor([&] { return window.inforLabel()->text() == QStringLiteral("    验证码不对。"); }));
    EXPECT_EQ(window.registerSheet(), window.pages()->currentWidget());
    // The details page is not even created when the sign-up is refused.
    EXPECT_EQ(nullptr, window.registerInforSheet());
    // The folder comes with an accepted sign-up; a wrong code must leave nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(accountFolder()));
}

// Shown again, the sign-up page stops its countdown and takes the account
// page's number; the back button leads home from every road page.
TEST_F(LogInRoadsTest, theSignUpPageStartsAfreshWithTheAccountPagesNumber)
{
    LogInWindow window(nullptr);
    showModal(window);
    QTest::mouseClick(button(window.logInSheet(), "btnRegister"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(requestCode(window, window.registerSheet(), false));
    // The countdown is running and has locked the number. The second visit must undo this state.
    EXPECT_FALSE(field(window.registerSheet(), 0)->isEnabled());
    QTest::mouseClick(window.backButton(), Qt::LeftButton);
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    EXPECT_FALSE(window.backButton()->isVisible());

    auto* box = window.logInSheet()->findChild<QComboBox*>();
    // The box may hold an earlier account, and the number typed next has to stand alone.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "13911112222");
    QTest::mouseClick(button(window.logInSheet(), "btnRegister"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("13911112222"), window.registerSheet()->mobile());
    // An open number field and the plain caption together show that the countdown of the first
    // visit has ended.
    EXPECT_TRUE(field(window.registerSheet(), 0)->isEnabled());
    EXPECT_EQ(QStringLiteral("获取验证码"), button(window.registerSheet(), "btnGetValidate")->text());
    // Being the default button, it is the one Enter presses on this page.
    EXPECT_TRUE(button(window.registerSheet(), "btnNext")->isDefault());
}

TEST_F(LogInRoadsTest, aForgottenPasswordIsSetAfterACodeLoginAndSignsIn)
{
    LogInWindow window(nullptr);
    showModal(window);
    QTest::mouseClick(button(window.logInSheet(), "btnGetPwd"), Qt::LeftButton);
    ASSERT_NE(nullptr, window.forgetPasswordSheet());
    // The number must be registered on this road, the opposite of the sign-up.
    ASSERT_NO_FATAL_FAILURE(requestCode(window, window.forgetPasswordSheet(), true));
    keep(window, "login-forgotten-password");
    EXPECT_FALSE(QFileInfo::exists(accountFolder()));
    // Taken after the code was requested, so the search below starts with the login that the next
    // button sends.
    const size_t beforeCode = session->cms().requests().size();
    QTest::mouseClick(button(window.forgetPasswordSheet(), "btnNext"), Qt::LeftButton);
    // Logging in with a code uses the same request as logging in with a password; the validcode
    // field tells them apart. It is answered before the click returns, so no wait is needed.
    const int codeLogin = indexOf(201, beforeCode);
    ASSERT_GE(codeLogin, 0);
    EXPECT_EQ("246810", session->cms().requests()[codeLogin]["rawdata"]["validcode"].asString());
    SetPasswordSheet* setPassword = window.setPasswordSheet();
    ASSERT_EQ(setPassword, window.pages()->currentWidget());
    // The code login was accepted, which creates the folder that asking for the code did not.
    EXPECT_TRUE(QFileInfo(accountFolder() + "/1002.db3").isFile());

    const size_t beforeCommit = session->cms().requests().size();
    QTest::keyClicks(field(setPassword, 0), "renewed7");
    // Differs from the first entry in its last character. The mismatch has to be caught in the
    // page, so the number of requests stays the same.
    QTest::keyClicks(field(setPassword, 1), "renewed8");
    QTest::mouseClick(button(setPassword, "btnFinish"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("    两次输入的密码不一致"), window.inforLabel()->text());
    EXPECT_EQ(beforeCommit, session->cms().requests().size());
    keep(window, "login-set-password");

    // Replaces the 8 with a 7, which makes both entries renewed7.
    QTest::keyClick(field(setPassword, 1), Qt::Key_Backspace);
    QTest::keyClicks(field(setPassword, 1), "7");
    QTest::mouseClick(button(setPassword, "btnFinish"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.result() == QDialog::Accepted; }));
    const int reset = indexOf(202, beforeCommit);
    ASSERT_GE(reset, 0);
    EXPECT_EQ(OHelper::TripleMd5("renewed7"),
              session->cms().requests()[reset]["rawdata"]["passwd"].asString());
    // The search starts at beforeCommit, so it finds the login with the new password and not the
    // earlier one with the code. The new password has to be set before it can be used.
    EXPECT_LT(reset, indexOf(201, beforeCommit));
}

TEST_F(LogInRoadsTest, aWrongCodeKeepsTheForgottenPasswordPage)
{
    // From here the login with the code is refused, while the code request itself still succeeds.
    session->cms().script(11000, 201, FakeCmsServer::Refusal(-22002, "wrong code"));
    LogInWindow window(nullptr);
    showModal(window);
    QTest::mouseClick(button(window.logInSheet(), "btnGetPwd"), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(requestCode(window, window.forgetPasswordSheet(), true));
    QTest::mouseClick(button(window.forgetPasswordSheet(), "btnNext"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("    验证码不对。"), window.inforLabel()->text());
    EXPECT_EQ(window.forgetPasswordSheet(), window.pages()->currentWidget());
    // The page for the new password is created after an accepted code, so it must not exist here.
    EXPECT_EQ(nullptr, window.setPasswordSheet());
    EXPECT_FALSE(QFileInfo::exists(accountFolder()));
}

TEST_F(LogInRoadsTest, theProxyPageOpensWithTheBackButtonAndReturnsHome)
{
    LogInWindow window(nullptr);
    showModal(window);
    QTest::mouseClick(button(window.logInSheet(), "btnProxySetting"), Qt::LeftButton);
    ASSERT_EQ(window.networkSettingSheet(), window.pages()->currentWidget());
    EXPECT_TRUE(window.backButton()->isVisible());
    // Changes the choice on the page without storing it. Cancel must leave the client's proxy type
    // at 0, as the last check shows.
    window.networkSettingSheet()->findChild<QComboBox*>()->setCurrentIndex(1);
    keep(window, "login-proxy");
    QTest::mouseClick(button(window.networkSettingSheet(), "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    EXPECT_EQ(0, QtOrvanClient::instance()->GetNetworkProxy().type);
}

// The two ways to remove an account: dropping it from the list, or deleting its local data as
// well.
struct RemovalCase {
    const char* name;
    bool removeAll;
};

class AccountRemovalTest : public LogInRoadsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(AccountRemovalTest, okDropsTheEntryAndRemoveAllAlsoTheAccountsFolder)
{
    // Signing in creates what the removal works on, the entry in the list and the account's
    // folder. The sign-out that follows leaves the account unused.
    ASSERT_TRUE(session->signIn(account.toStdString(), uid, "殷素素"));
    session->signOut();
    const QString folder = QString::fromStdString(session->home()) + "/Documents/Orvan/" + account;
    ASSERT_TRUE(QDir(folder).exists());

    LogInWindow window(nullptr);
    showModal(window);
    auto* box = window.logInSheet()->findChild<QComboBox*>();
    ASSERT_GE(box->findText(account), 0);
    // Emits the signal of the account page directly, so the list need not be opened.
    emit window.logInSheet()->removeAccount(account);
    RemoveAccountSheet* page = window.removeAccountSheet();
    ASSERT_EQ(page, window.pages()->currentWidget());
    EXPECT_EQ(QStringLiteral("删除账号： ") + account, page->findChild<QLabel*>("labelRemoveTitle")->text());
    // Removal from the list is the page's initial choice, so that case clicks nothing.
    if (GetParam().removeAll) {
        for (QRadioButton* choice : page->findChildren<QRadioButton*>()) {
            if (choice->text() == QStringLiteral("删除此账号在本地的所有数据"))
                QTest::mouseClick(choice, Qt::LeftButton);
        }
        keep(window, "login-remove-account");
    }
    ASSERT_EQ(GetParam().removeAll, page->isRemoveAll());
    QTest::mouseClick(button(page, "btnOk"), Qt::LeftButton);

    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    EXPECT_EQ(-1, box->findText(account));
    // The folder must be gone exactly when all data was to be removed; the plain removal has to
    // keep it.
    EXPECT_EQ(!GetParam().removeAll, QDir(folder).exists());
}

INSTANTIATE_TEST_SUITE_P(LogInRoadsTest, AccountRemovalTest,
                         ::testing::Values(RemovalCase{"fromTheList", false},
                                           RemovalCase{"withItsData", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogInRoadsTest, forgottenPasswordAndRemovalRefuseAnAccountHeldByAnotherRunningClient)
{
    // The same name that the client gives its lock: the MD5 of the number in lower case. With
    // another name the account would not count as held, and both roads would open.
    const std::string lock =
        session->home() + "/Documents/Orvan/orvan-" + OHelper::Md5Lower(account.toStdString()) + ".lock";
    FileLock otherClient;
    ASSERT_TRUE(otherClient.Lock(lock));
    LogInWindow window(nullptr);
    showModal(window);
    auto* box = window.logInSheet()->findChild<QComboBox*>();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), account);
    QTest::mouseClick(button(window.logInSheet(), "btnGetPwd"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("    该账号已经在本地登录。"), window.inforLabel()->text());
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    // Both roads report the same text. Clearing it first makes sure that the second message comes
    // from the removal and is not left over from the first.
    window.setInforText(QString());
    emit window.logInSheet()->removeAccount(account);
    EXPECT_EQ(QStringLiteral("    该账号已经在本地登录。"), window.inforLabel()->text());
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
}

// The two ways to leave the dialog, which must have the same effect.
struct ReEnterCase {
    const char* name;
    bool byCancel; // else the caption's close button, which closes the window
};

class ReEnterPswdTest : public LogInRoadsTest, public ::testing::WithParamInterface<ReEnterCase> {};

TEST_P(ReEnterPswdTest, refusesAnEmptyPasswordAndClosingThenAsksTheMainWindowAgain)
{
    // With true the call creates the dialog if needed; with false it only returns the existing
    // one, or null once that is gone.
    ReEnterPswd* dialog = ReEnterPswd::instance(true);
    dialog->show();
    QSignalSpy reShow(dialog, &ReEnterPswd::signalReShowWnd);
    // Earlier tests have logged in too, so the check below compares with this count.
    const size_t logins = session->cms().requestsOf(11000, 201).size();
    QString tip;
    {
        // Set up before the click, since the popup may keep the click from returning until it is
        // closed. The handler copies the text while the popup exists and then closes it; the block
        // ends the driver before the checks.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* shown) {
            if (auto* text = shown->findChild<QLabel*>(QStringLiteral("tipText")))
                tip = text->text();
            shown->close();
        });
        QTest::mouseClick(button(dialog, "btnOK"), Qt::LeftButton);
    }
    EXPECT_EQ(QStringLiteral("请输入您的密码"), tip);
    // An empty password leaves the dialog as it was: same object, still visible, no signal and no
    // login sent.
    EXPECT_EQ(dialog, ReEnterPswd::instance(false));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(0, reShow.count());
    EXPECT_EQ(logins, session->cms().requestsOf(11000, 201).size());

    if (GetParam().byCancel)
        QTest::mouseClick(button(dialog, "btnCancel"), Qt::LeftButton);
    else
        dialog->close();
    EXPECT_EQ(1, reShow.count());
    // Qt deletes an object passed to deleteLater() when its event is delivered. No event loop runs
    // here, so the event is sent by hand before the dialog is looked up again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, ReEnterPswd::instance(false));
}

INSTANTIATE_TEST_SUITE_P(LogInRoadsTest, ReEnterPswdTest,
                         ::testing::Values(ReEnterCase{"cancelButton", true},
                                           ReEnterCase{"closeButton", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Enter in the password field signs in, as the login window's does.
TEST_F(LogInRoadsTest, enterInTheReEnteredPasswordSignsIn)
{
    // Becomes null by itself when the dialog is destroyed, so the check below can see the
    // deletion; a plain pointer would dangle.
    QPointer<ReEnterPswd> dialog = ReEnterPswd::instance(true);
    dialog->show();
    ASSERT_TRUE(ovtest::waitExposed(dialog));
    const size_t logins = session->cms().requestsOf(11000, 201).size();
    // Connected before Enter is pressed, so a quick answer cannot be missed.
    ovtest::CoreSignalSpy signedIn(QtOrvanClient::instance(), &QtOrvanClient::login);
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("editPwd"));
    ASSERT_NE(password, nullptr);
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("orvan123"));
    QTest::keyClick(password, Qt::Key_Return);
    // The login is sent some time after the key press, so the test waits for the count to grow.
    EXPECT_TRUE(ovtest::waitFor([&] { return session->cms().requestsOf(11000, 201).size() > logins; }))
        << "Enter in the password field sent no login";
    // Delivers the pending deletion, after which the dialog must be gone although the sign-in may
    // still be running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // A sign-out before the sign-in ended would leave it running, and the
    // next test's sign-in would be refused as one already under way.
    ASSERT_TRUE(signedIn.waitForFirst(ovtest::scaled(kWaitMs)));
    // The value 0 stands for a login that succeeded, the same one that makes the login window
    // accept.
    EXPECT_EQ(0, signedIn.at(0).at(0).toInt());
}

} // namespace

} // namespace log_in_roads_test
