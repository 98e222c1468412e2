// The login window through the real core client against the loopback
// management and IM servers: the input checks and the information line, the
// password login with its options, the automatic login of the next start and
// its cancel, and an account that another running client holds.
#include "client/app/LogInWindow.h"

#include "client/app/LogInInput.h"
#include "client/app/LogInSheet.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/WaittingSheet.h"
#include "client/app/tests/LogInTestKit.h"
#include "client/framework/Skin.h"
#include "common/util/CSMd5.h"
#include "common/util/FileLock.h"
#include "core/db/AccountInfo.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace log_in_window_test {

namespace {

// Drives a LogInWindow through its child widgets and judges it by three things: what the window
// shows, what the core stores, and how many requests reach the management server. The session is
// installed during static initialisation and shared by the whole file, so scripted replies, the
// request log and a running login carry over from case to case. The fixture therefore gives its
// cases accounts of their own, and TearDown leaves the session signed out.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using ovtest::FakeCmsServer;

// Finds the field by its echo mode, since the sheet holds other line edits too, such as the one
// inside the account box. Null when no field hides its text.
QLineEdit* passwordField(LogInWindow& window)
{
    for (QLineEdit* edit : window.logInSheet()->findChildren<QLineEdit*>()) {
        if (edit->echoMode() == QLineEdit::Password)
            return edit;
    }
    return nullptr;
}

// Types into the account page as a user does and clicks "登 录".
void typeAndLogIn(LogInWindow& window, const QString& account, const QString& password,
                  bool autoLogin = false)
{
    auto* box = window.logInSheet()->findChild<QComboBox*>();
    // Cleared first because keyClicks adds to what is there, and the window may have filled in the
    // account of the last login.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), account);
    QLineEdit* pass = passwordField(window);
    pass->clear();
    QTest::keyClicks(pass, password);
    // The box is found by its catalogue text, so the catalogue must be installed before the window
    // is made. It is only ever ticked here: with autoLogin false, a box the window ticked from
    // stored options stays ticked.
    for (QCheckBox* option : window.logInSheet()->findChildren<QCheckBox*>()) {
        if (autoLogin && option->text() == QStringLiteral("自动登录"))
            option->setChecked(true);
    }
    QTest::mouseClick(window.logInSheet()->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
}

void scriptMobile(bool exists)
{
    ovtest::scriptMobile(*session, exists);
}

// Gives its cases a phone number, a uid and a login date that no earlier case of this fixture
// used, so stored accounts do not mix.
class LogInWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::installLogInCatalogue();
        Skin::instance(true)->init();
    }
    void SetUp() override
    {
        static int accounts = 0;
        ++accounts;
        // Seven fixed digits and four counted ones make the 11 that the input check wants: the
        // first case gets 13700001001 with uid 40001. The number keeps that length up to the
        // 8999th case.
        account = QString::fromStdString("1370000" + std::to_string(1000 + accounts));
        uid = 40000 + accounts;
        // Each login later than the one before, as a server dates them.
        static uint64_t loginDate = 1800000000000ULL;
        session->im().setLoginDate(loginDate += 1000);
    }
    // A later window must not log this account in by itself: signed in, the
    // account's stored options are cleared.
    void TearDown() override
    {
        // The order matters. Signing out ends whatever login the case left. A handler the case set
        // may hold a reference to one of its locals, so it is removed before the next login could
        // call it. Only then can the account sign in once more to have its options cleared.
        session->signOut();
        session->im().onLogin(nullptr);
        EXPECT_TRUE(session->signIn(account.toStdString(), uid, "周芷若"));
        QtOrvanClient::instance()->setLoginOption(0);
        session->signOut();
    }

    QString account;
    uint32_t uid = 0;
};

// One refused input. The shown text is given without the four spaces that the information line
// puts in front, and asksServer is true where the refusal depends on the server's answer about the
// number.
struct RefusalCase {
    const char* name;
    const char* account;
    const char* password;
    bool registered;
    const char* shown;
    bool asksServer;
};

class LogInWindowRefusalTest : public LogInWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LogInWindowRefusalTest, refusedInputShowsItsMessageAndStaysOnTheAccountPage)
{
    const RefusalCase& c = GetParam();
    scriptMobile(c.registered);
    // The request log belongs to the shared session and may already hold requests of earlier
    // cases, so the test compares counts before and after instead of absolute numbers.
    const size_t before = session->cms().requests().size();
    const size_t logins = session->cms().requestsOf(11000, 201).size();
    LogInWindow window(nullptr);
    window.show();
    typeAndLogIn(window, QString::fromUtf8(c.account), QString::fromUtf8(c.password));

    EXPECT_EQ(QStringLiteral("    ") + QString::fromUtf8(c.shown), window.inforLabel()->text());
    EXPECT_TRUE(window.inforLabel()->isVisible());
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    // For unregisteredNumber the total grows by one, the mobile check; for the other two it stays
    // the same. The next line makes sure that this one request was not a login. Nothing waits
    // here, so the refusal has to be complete when the click returns.
    EXPECT_EQ(before + (c.asksServer ? 1 : 0), session->cms().requests().size());
    EXPECT_EQ(logins, session->cms().requestsOf(11000, 201).size());
    ovtest::saveScreenshot(window.grab().toImage(), QStringLiteral("login-refused-") + c.name);
}

// The first two rows are marked as registered, so only the check of the input itself can refuse
// them: ten digits where eleven are needed, and five characters where the minimum is six.
INSTANTIATE_TEST_SUITE_P(LogInWindowTest, LogInWindowRefusalTest,
                         ::testing::Values(RefusalCase{"tenDigitAccount", "1380000000", "orvan123", true,
                                                       "请输入11位手机号码", false},
                                           RefusalCase{"fiveCharacterPassword", "13800000009", "12345", true,
                                                       "请输入6至16位密码", false},
                                           RefusalCase{"unregisteredNumber", "13800000009", "orvan123", false,
                                                       "该手机号码还未注册。", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogInWindowTest, theInformationLineHidesAfter3600MsAndAtOnceOnAPageSwitch)
{
    LogInWindow window(nullptr);
    window.show();
    window.setInforText(QStringLiteral("first"));
    // A second text replaces the first instead of being appended or queued behind it.
    window.setInforText(QStringLiteral("second"));
    EXPECT_EQ(QStringLiteral("    second"), window.inforLabel()->text());
    auto* timer = window.findChild<QTimer*>();
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(3600, timer->interval());
    EXPECT_TRUE(timer->isActive());
    // The limit of 6000 ms leaves 2400 ms beyond the timer's interval for a slow machine.
    ASSERT_TRUE(ovtest::waitFor([&] { return window.inforLabel()->isHidden(); }, 6000));
    EXPECT_TRUE(window.inforLabel()->text().isEmpty());

    window.setInforText(QStringLiteral("third"));
    window.showWaittingSheet();
    EXPECT_TRUE(window.inforLabel()->isHidden());
    // The page switch must stop the timer as well as hide the line, or the old timeout could later
    // hide a newer text early.
    EXPECT_FALSE(timer->isActive());
    window.setInforText(QStringLiteral("fourth"));
    // An empty text hides the line at once instead of showing the four spaces alone.
    window.setInforText(QString());
    EXPECT_TRUE(window.inforLabel()->isHidden());
}

// Remembered password and automatic login: the first start needs the click,
// the next one signs in from the waiting page by itself; Cancel there goes
// back to the account page, and no login result follows but that of the
// user's next login.
TEST_F(LogInWindowTest, autoLoginOfTheNextStartSignsInWithoutAClickAndCancelStopsIt)
{
    scriptMobile(true);
    session->scriptLogin(uid, "周芷若");
    {
        LogInWindow window(nullptr);
        // exec() blocks until the window closes, so the driver does the typing from inside its
        // event loop. Its first function yields null until the window is visible, which holds the
        // input back until then.
        ovtest::ModalDriver driver(
            [&]() -> QWidget* { return window.isVisible() ? &window : nullptr; },
            [&](QWidget*) { typeAndLogIn(window, account, QStringLiteral("orvan123"), true); }, 15000);
        EXPECT_EQ(1, window.exec());
        // typeAndLogIn ticked only the automatic login, yet the password must be kept as well,
        // because the next start has nobody to type it.
        EXPECT_TRUE(window.logInSheet()->isSavePassword());
    }
    Orvan::AccountInfo row;
    ASSERT_TRUE(QtOrvanClient::instance()->GetAccountInfo(account.toStdString(), row));
    // 3 is what the account row holds with both the password kept and the automatic login on;
    // TearDown writes 0 to take both away.
    EXPECT_EQ(3, row.option);
    session->signOut();

    {
        LogInWindow window(nullptr);
        // The waiting page is current before exec() runs, so the constructor already decides on
        // the automatic login from the stored account.
        EXPECT_EQ(window.waittingSheet(), window.pages()->currentWidget());
        EXPECT_EQ(account, window.logInSheet()->account());
        EXPECT_TRUE(window.waittingSheet()->isMovieRunning());
        ovtest::saveScreenshot(window.grab().toImage(), "login-waiting");
        // No driver this time: the window has to close with 1 without any input.
        EXPECT_EQ(1, window.exec());
    }
    session->signOut();

    // The login hangs at the IM server, where Cancel finds it.
    std::atomic<bool> imAsked(false);
    session->im().onLogin([&imAsked](const auto&) {
        imAsked = true;
        return std::string();
    });
    LogInWindow window(nullptr);
    ASSERT_EQ(window.waittingSheet(), window.pages()->currentWidget());
    // Connected before the cancel, so that a late result of the cancelled login would be counted
    // too.
    ovtest::CoreSignalSpy results(QtOrvanClient::instance(), &QtOrvanClient::login);
    ASSERT_TRUE(ovtest::waitFor([&] { return imAsked.load(); }, 10000));
    QTest::mouseClick(window.waittingSheet()->findChild<QPushButton*>("btnLoginCancel"), Qt::LeftButton);
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    EXPECT_FALSE(window.waittingSheet()->isMovieRunning());
    // A cancel by the user is not reported as an error.
    EXPECT_TRUE(window.inforLabel()->isHidden());

    // The user logs in again and the IM server answers now. The cancelled
    // session's reports come through before this login's: its result is
    // the first and only one.
    session->im().onLogin(nullptr);
    // This window was not run with exec(), so it has to be shown before it can be typed into.
    window.show();
    typeAndLogIn(window, account, QStringLiteral("orvan123"));
    ASSERT_TRUE(results.waitForFirst(15000));
    ASSERT_EQ(1, results.size()) << "a result after the cancel";
    EXPECT_EQ(0, results.at(0).at(0).toInt());
}

TEST_F(LogInWindowTest, anAccountHeldByAnotherRunningClientIsRefusedBeforeAnyRequest)
{
    scriptMobile(true);
    // The lock's name is built from the lower-case MD5 of the account. It has to match the path
    // the client locks, or the login would go through and the case would fail.
    const std::string lock =
        session->home() + "/Documents/Orvan/orvan-" + OHelper::Md5Lower(account.toStdString()) + ".lock";
    // Stands in for the other client. It has to live until the end of the case, since the lock
    // must still be held when the button is clicked.
    FileLock otherClient;
    ASSERT_TRUE(otherClient.Lock(lock));
    const size_t before = session->cms().requests().size();
    LogInWindow window(nullptr);
    window.show();
    typeAndLogIn(window, account, QStringLiteral("orvan123"));
    EXPECT_EQ(QStringLiteral("    该账号已经在本地登录。"), window.inforLabel()->text());
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    // Not even the mobile check goes out, although a favourable answer is scripted: the lock is
    // tried first.
    EXPECT_EQ(before, session->cms().requests().size());
}

TEST_F(LogInWindowTest, aFailedLoginReturnsFromTheWaitingPageWithTheErrorAndTheInput)
{
    scriptMobile(true);
    // The server's own words, "password wrong", must not reach the user: the code -22004 is shown
    // as the catalogue's text instead.
    session->cms().script(11000, 201, FakeCmsServer::Refusal(-22004, "password wrong"));
    LogInWindow window(nullptr);
    window.show();
    typeAndLogIn(window, account, QStringLiteral("wrong-pass"));
    // Checked right after the click, while the refusal is still to be handled by the event loop.
    // Without this, the later return to the account page would prove little.
    EXPECT_EQ(window.waittingSheet(), window.pages()->currentWidget());
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return window.inforLabel()->text() == QStringLiteral("    密码不对。"); }, 10000));
    EXPECT_EQ(window.logInSheet(), window.pages()->currentWidget());
    EXPECT_EQ(account, window.logInSheet()->account());
    // The rejected password stays in the field, so the user can correct it instead of typing
    // everything again.
    EXPECT_EQ(QStringLiteral("wrong-pass"), window.logInSheet()->password());
    ovtest::saveScreenshot(window.grab().toImage(), "login-failed");
}

// Needs no login and so does without the fixture. The extension says picture and the content does
// not, so the decision must come from decoding the file.
TEST(LoadAvatarPixmapTest, aFileThatIsNoPictureIsDeletedAndTheDefaultAvatarDrawn)
{
    ovtest::TempDir folder;
    const std::string text = folder.file("1001.png");
    ovtest::writeFile(text, "not a picture");
    const QPixmap avatar = loadAvatarPixmap(QString::fromStdString(text));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(text)));
    EXPECT_EQ(QPixmap(":/Res/Avatar/118.png").toImage(), avatar.toImage());
    // Two null images compare equal, so without this line a missing default picture would let the
    // comparison above pass.
    EXPECT_FALSE(avatar.isNull());
}

} // namespace

} // namespace log_in_window_test
