// The login window's sign-up, password, proxy, removal and waiting pages on
// their own, through the real core client against the loopback management
// server: enabling rules, validators, the number checks before a code is
// asked for, the countdown (driven by its timer slot), the terms link, the
// stored proxy and the removal texts.
#include "client/app/NetworkSettingSheet.h"
#include "client/app/QtOrvanClient.h"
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
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace log_in_pages_test {

namespace {

// The initialiser runs before main starts the tests, so the client is installed before any test
// body. All tests here share it and its server, which is why requests are counted against a value
// taken earlier in the same test.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using ovtest::FakeCmsServer;

// Eleven digits, the length at which the code button becomes enabled. The same text is typed,
// compared with requests and hashed into the lock file's name.
const char kNumber[] = "13912345678";

// Finds an entry by its place among the page's line edits, so the tests depend on the order in
// which a page holds them: on a RegisterSheet 0 is the number and 1 the code. An index past the
// end gives null.
QLineEdit* field(QWidget& page, int index)
{
    return page.findChildren<QLineEdit*>().value(index);
}

// Looks the button up by object name, which gives null when no push button on the page has it.
// Renaming a button in a sheet therefore breaks these tests and not the build.
QPushButton* button(QWidget& page, const char* name)
{
    return page.findChild<QPushButton*>(QString::fromLatin1(name));
}

class LogInPagesTest : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, so it runs again for the suites whose fixtures
    // derive from this one.
    static void SetUpTestSuite() { ovtest::installLogInCatalogue(); }
    void SetUp() override
    {
        // Every test starts with a code request that succeeds. A test that wants another answer
        // has to script it after this.
        session->cms().script(11000, 102, FakeCmsServer::Json(R"({"validid":1,"expires":300})"));
    }
    // Counts the code requests recorded so far, including those of earlier tests. Compare it with
    // a count taken before the action, not with a fixed number.
    size_t codeRequests() const { return session->cms().requestsOf(11000, 102).size(); }
};

// A page whose code was requested for kNumber, in the mode.
struct RequestedPage {
    // Mode 0 is the sign-up page and mode 1 the forgotten password page. The number has to be
    // unregistered for the first and registered for the second, or the page refuses it and asks
    // for no code; hence the lookup is scripted from the mode before the click.
    explicit RequestedPage(int mode) : page(mode, nullptr), errors(&page, &RegisterSheet::showError)
    {
        ovtest::scriptMobile(*session, mode == 1);
        QTest::keyClicks(field(page, 0), kNumber);
        QTest::mouseClick(button(page, "btnGetValidate"), Qt::LeftButton);
    }
    // Declared before the spy because members are initialised in this order and the spy connects
    // to the finished page.
    RegisterSheet page;
    QSignalSpy errors;
};

TEST_F(LogInPagesTest, getIsEnabledOnlyByElevenDigitsAndANewNumberEmptiesTheCode)
{
    RegisterSheet page(0, nullptr);
    QLineEdit* mobile = field(page, 0);
    QLineEdit* code = field(page, 1);
    QPushButton* get = button(page, "btnGetValidate");
    // Ten digits, one too few. The 8 typed next completes kNumber and enables the button.
    QTest::keyClicks(mobile, "1391234567");
    EXPECT_FALSE(get->isEnabled());
    QTest::keyClicks(mobile, "8");
    EXPECT_TRUE(get->isEnabled());
    QTest::keyClicks(mobile, "9");
    EXPECT_EQ(QString(kNumber), mobile->text()) << "a 12th digit is refused";
    // No code was asked for, so the field is opened and filled by hand. This gives the change of
    // number below something to clear and lock.
    code->setEnabled(true);
    code->setText("123456");
    // Leaves the ten digits 1391234567. A code belongs to the number it was sent to, so any change
    // of the number must drop it.
    QTest::keyClick(mobile, Qt::Key_Backspace);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_FALSE(code->isEnabled());
    EXPECT_FALSE(get->isEnabled());
}

// One refusal: the page's mode, what the server says about the number, and the error text expected
// for that pair.
struct NumberCase {
    const char* name;
    int mode;
    bool registered;
    const char* shown;
    // When true, the test itself holds the account's lock file while the button is clicked.
    bool heldByAnotherClient;
};

class RefusedNumberTest : public LogInPagesTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(RefusedNumberTest, isRefusedBeforeACodeIsRequested)
{
    const NumberCase& c = GetParam();
    ovtest::scriptMobile(*session, c.registered);
    // Taken before the page exists, so an equal count at the end shows that the refusal came
    // before any code request.
    const size_t before = codeRequests();
    // Declared outside the if so that the lock object lives until the test ends and not just to
    // the closing brace.
    FileLock otherClient;
    if (c.heldByAnotherClient) {
        // The page must look for exactly this name: "orvan-", the lower-case MD5 of the number,
        // then ".lock". A change of the naming in the client has to be made here as well.
        ASSERT_TRUE(otherClient.Lock(session->home() + "/Documents/Orvan/orvan-" +
                                     OHelper::Md5Lower(kNumber) + ".lock"));
    }
    RegisterSheet page(c.mode, nullptr);
    QSignalSpy errors(&page, &RegisterSheet::showError);
    QTest::keyClicks(field(page, 0), kNumber);
    QTest::mouseClick(button(page, "btnGetValidate"), Qt::LeftButton);
    // Fatal on a mismatch, since the next line reads the first recorded signal.
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QString::fromUtf8(c.shown), errors.at(0).at(0).toString());
    EXPECT_EQ(before, codeRequests());
    // A refusal starts no countdown: the button keeps its caption and can be pressed again at
    // once, and the code field stays locked.
    EXPECT_TRUE(button(page, "btnGetValidate")->isEnabled());
    EXPECT_EQ(QStringLiteral("获取验证码"), button(page, "btnGetValidate")->text());
    EXPECT_FALSE(field(page, 1)->isEnabled());
}

// The held account is also a registered one, so it passes the check that stops the second case and
// the lock alone can refuse it. The names become part of the test names and must stay unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    LogInPagesTest, RefusedNumberTest,
    ::testing::Values(NumberCase{"registeredForSignUp", 0, true, "该手机号码已经被注册", false},
                      NumberCase{"unregisteredForNewPassword", 1, false, "该手机号码还未注册", false},
                      NumberCase{"heldByAnotherClientForNewPassword", 1, true, "该账号已经在本地登录。",
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// After tick n the caption shows 60 - n seconds, so tick 1 gives 59 and tick 60 gives 0. It takes
// one more tick, the 61st, to unlock the number and the button.
TEST_F(LogInPagesTest, aRequestedCodeCountsDownSixtyOneTicksAndFreesTheNumberAgain)
{
    const size_t before = codeRequests();
    RequestedPage requested(0);
    RegisterSheet& page = requested.page;
    EXPECT_EQ(0, requested.errors.count());
    EXPECT_EQ(before + 1, codeRequests());
    // The last recorded request is the one this page sent, as the count has just grown by one.
    EXPECT_EQ(kNumber, session->cms().requestsOf(11000, 102).back()["rawdata"]["mobile"].asString());
    // Asking for a code also makes the number the client's current account.
    EXPECT_EQ(QString(kNumber), QtOrvanClient::instance()->account());
    QPushButton* get = button(page, "btnGetValidate");
    EXPECT_FALSE(get->isEnabled());
    EXPECT_FALSE(field(page, 0)->isEnabled());
    EXPECT_TRUE(field(page, 1)->isEnabled());
    // The caption does not change with the click; the first tick is what replaces it.
    EXPECT_EQ(QStringLiteral("获取验证码"), get->text());

    // The slot is called directly, so a countdown of a minute takes no real time.
    page.onValidateTimer();
    EXPECT_EQ(QStringLiteral("剩余：59s"), get->text());
    // These are 59 further ticks, which take the caption from 59 down to 0.
    for (int tick = 2; tick <= 60; ++tick)
        page.onValidateTimer();
    EXPECT_EQ(QStringLiteral("剩余：0s"), get->text());
    // Reaching 0 is not yet the end: the number is still locked here and opens with the next tick.
    EXPECT_FALSE(field(page, 0)->isEnabled());
    page.onValidateTimer();
    EXPECT_EQ(QStringLiteral("获取验证码"), get->text());
    EXPECT_TRUE(get->isEnabled());
    EXPECT_TRUE(field(page, 0)->isEnabled());
    EXPECT_TRUE(field(page, 1)->isEnabled()) << "the code stays until the number changes";
}

TEST_F(LogInPagesTest, resetStopsTheCountdownAndEmptiesTheNumber)
{
    RequestedPage requested(1);
    // One tick puts "剩余：59s" on the button. Without it the caption would never have changed, and
    // the check after reset() would prove nothing.
    requested.page.onValidateTimer();
    requested.page.reset();
    EXPECT_TRUE(requested.page.mobile().isEmpty());
    EXPECT_TRUE(field(requested.page, 0)->isEnabled());
    // The number field is open again but empty, so the button has to wait for eleven new digits.
    EXPECT_FALSE(button(requested.page, "btnGetValidate")->isEnabled());
    EXPECT_EQ(QStringLiteral("获取验证码"), button(requested.page, "btnGetValidate")->text());
}

TEST_F(LogInPagesTest, nextNeedsSixDigitsAndTheTermsAgreedWhoseLinkOpensTheDeploymentsPage)
{
    RequestedPage requested(0);
    RegisterSheet& page = requested.page;
    QPushButton* next = button(page, "btnNext");
    auto* terms = page.findChild<QCheckBox*>();
    ASSERT_NE(nullptr, terms);
    EXPECT_TRUE(terms->isChecked());
    // Five digits with the terms agreed: the missing sixth digit alone keeps the button disabled.
    QTest::keyClicks(field(page, 1), "12345");
    EXPECT_FALSE(next->isEnabled());
    // The 6 completes the code and the 7 is refused, which leaves 123456.
    QTest::keyClicks(field(page, 1), "67");
    EXPECT_EQ(QStringLiteral("123456"), page.validateCode());
    EXPECT_TRUE(next->isEnabled());
    // The code stays complete while the terms are switched off and on, so the button follows the
    // check box alone here.
    QTest::mouseClick(terms, Qt::LeftButton);
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(terms, Qt::LeftButton);
    EXPECT_TRUE(next->isEnabled());
    QSignalSpy commits(&page, &RegisterSheet::commit);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(1, commits.count());

    auto* link = page.findChild<QLabel*>(QStringLiteral("labelLicense"));
    ASSERT_NE(nullptr, link);
    EXPECT_TRUE(link->text().contains(QStringLiteral("服务条款")));
    // Must exist before the link is activated, as it collects the addresses that are opened
    // afterwards.
    ovtest::ShellRecorder shell;
    // Built from the client's own server address, so the expectation follows whichever server the
    // test runs against.
    const QString terms_url = QString::fromStdString(QtOrvanClient::instance()->WebServerUrl()) + "/terms";
    EXPECT_TRUE(link->text().contains(terms_url)) << link->text().toStdString();
    // The label's signal is emitted directly, which avoids having to find the link's position in
    // the drawn text.
    emit link->linkActivated(terms_url);
    ASSERT_EQ(1, shell.urls.size());
    EXPECT_EQ(QUrl(terms_url), shell.urls.at(0));
}

TEST_F(LogInPagesTest, theForgottenPasswordPageHasNoTermsAndNeedsOnlyTheCode)
{
    RequestedPage requested(1);
    EXPECT_EQ(nullptr, requested.page.findChild<QCheckBox*>());
    EXPECT_EQ(nullptr, requested.page.findChild<QLabel*>(QStringLiteral("labelLicense")));
    // Six digits are enough here; with no check box on the page there is no second condition.
    QTest::keyClicks(field(requested.page, 1), "654321");
    EXPECT_TRUE(button(requested.page, "btnNext")->isEnabled());
}

TEST_F(LogInPagesTest, theDetailsPageTakesAOneCharacterNameAndAMaskedPasswordOfSixToSixteen)
{
    RegisterInforSheet page(nullptr);
    QLineEdit* name = field(page, 0);
    QLineEdit* password = field(page, 1);
    QPushButton* commit = button(page, "btnFinish");
    EXPECT_EQ(QLineEdit::Password, password->echoMode());
    ovtest::typeText(name, QStringLiteral("张"));
    // Five characters, one short of the minimum; the 3 typed next makes six.
    QTest::keyClicks(password, "abc12");
    EXPECT_FALSE(commit->isEnabled());
    QTest::keyClicks(password, "3");
    EXPECT_TRUE(commit->isEnabled());
    // Six characters are there already, so ten more fit: 4567890abc. The d would be the 17th and
    // is dropped, as is the mark after it.
    QTest::keyClicks(password, "4567890abcd!");
    EXPECT_EQ(QStringLiteral("abc1234567890abc"), page.password())
        << "a 17th character and others are refused";
    // Typed behind the 张 that is already there, which gives 张三丰.
    ovtest::typeText(name, QStringLiteral("三丰"));
    EXPECT_EQ(QStringLiteral("张三丰"), page.name());
    // The password is still valid, so the empty name is the one thing that disables the button.
    name->clear();
    EXPECT_FALSE(commit->isEnabled());
    QSignalSpy finish(&page, &RegisterInforSheet::goFinish);
    ovtest::typeText(name, QStringLiteral("Zhang3"));
    QTest::mouseClick(commit, Qt::LeftButton);
    EXPECT_EQ(1, finish.count());
}

TEST_F(LogInPagesTest, theSetPasswordPageRefusesEntriesThatDifferInOneCharacter)
{
    SetPasswordSheet page(nullptr);
    QSignalSpy commits(&page, &SetPasswordSheet::goCommit);
    QSignalSpy errors(&page, &SetPasswordSheet::showError);
    QPushButton* commit = button(page, "btnFinish");
    EXPECT_EQ(QLineEdit::Password, field(page, 0)->echoMode());
    EXPECT_EQ(QLineEdit::Password, field(page, 1)->echoMode());
    QTest::keyClicks(field(page, 0), "newpass1");
    EXPECT_FALSE(commit->isEnabled());
    QTest::keyClicks(field(page, 1), "newpass2");
    // The button asks for both entries but not for equal ones. They are compared on the click,
    // which is why a mismatch is reported through showError and does not keep the button disabled.
    ASSERT_TRUE(commit->isEnabled());
    QTest::mouseClick(commit, Qt::LeftButton);
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("两次输入的密码不一致"), errors.at(0).at(0).toString());
    EXPECT_EQ(0, commits.count());
    // Turns newpass2 into newpass1, so the same click now passes the comparison.
    QTest::keyClick(field(page, 1), Qt::Key_Backspace);
    QTest::keyClicks(field(page, 1), "1");
    QTest::mouseClick(commit, Qt::LeftButton);
    EXPECT_EQ(1, commits.count());
    EXPECT_EQ(QStringLiteral("newpass1"), page.password());
}

class NetworkSettingTest : public LogInPagesTest {
protected:
    // The proxy is stored in the client that all tests share. Without the default put back, the
    // next page would open with this test's proxy, and checks such as the one for index 0 on a new
    // page would fail.
    void TearDown() override { QtOrvanClient::instance()->SetNetworkProxy(Orvan::NetworkProxy()); }

    // A proxy page with a spy on its closing signal. The page reads the stored setting when it is
    // built, so a test that needs a certain proxy stores it first.
    struct Page {
        Page() : sheet(nullptr), done(&sheet, &NetworkSettingSheet::goSettingDone) {}
        QComboBox* type() { return sheet.findChild<QComboBox*>(QStringLiteral("comboBoxProxyType")); }
        QLineEdit* at(int index) { return field(sheet, index); }
        // The texts go in by position: address, port, user, password. The fields must be enabled,
        // so a SOCKS5 proxy has to be chosen or stored beforehand.
        void fill(const char* address, const char* port, const char* user, const char* password)
        {
            const char* texts[] = {address, port, user, password};
            for (int i = 0; i < 4; ++i) {
                // Key clicks add to what a field holds, and a page with a stored proxy opens with
                // filled fields.
                at(i)->clear();
                QTest::keyClicks(at(i), texts[i]);
            }
        }
        NetworkSettingSheet sheet;
        QSignalSpy done;
    };
};

TEST_F(NetworkSettingTest, okStoresASocks5ProxyThroughTheCoreAndTheNextPageShowsIt)
{
    {
        // The inner block destroys this page before the next one is built, so what the second page
        // shows can come only from the stored setting.
        Page page;
        EXPECT_EQ(0, page.type()->currentIndex());
        EXPECT_EQ(QStringLiteral("不使用代理"), page.type()->itemText(0));
        EXPECT_EQ(QStringLiteral("SOCKS5代理"), page.type()->itemText(1));
        EXPECT_FALSE(page.at(0)->isEnabled());
        page.type()->setCurrentIndex(1);
        EXPECT_TRUE(page.at(0)->isEnabled());
        EXPECT_EQ(QLineEdit::Password, page.at(3)->echoMode());
        page.fill("127.0.0.1", "1080", "proxyuser", "proxypass");
        QTest::mouseClick(button(page.sheet, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(1, page.done.count());
    }
    const Orvan::NetworkProxy stored = QtOrvanClient::instance()->GetNetworkProxy();
    // The stored type is not the box's index: entry 1, SOCKS5, is stored as 2, and entry 0 as 0.
    // Loading maps 2 back to entry 1, as the second page shows.
    EXPECT_EQ(2, stored.type);
    EXPECT_EQ("127.0.0.1", stored.ip);
    EXPECT_EQ(1080, stored.port);
    EXPECT_EQ("proxyuser", stored.user);
    EXPECT_EQ("proxypass", stored.password);

    Page again;
    EXPECT_EQ(1, again.type()->currentIndex());
    EXPECT_EQ(QStringLiteral("1080"), again.at(1)->text());
    EXPECT_EQ(QStringLiteral("proxypass"), again.at(3)->text());
    // "No Proxy" disables and empties; back to SOCKS5 the stored values return.
    again.type()->setCurrentIndex(0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(again.at(i)->isEnabled());
        EXPECT_TRUE(again.at(i)->text().isEmpty());
    }
    again.type()->setCurrentIndex(1);
    EXPECT_EQ(QStringLiteral("127.0.0.1"), again.at(0)->text());
}

// While "不使用代理" is chosen the fields look unusable: grey inside, unlike
// the white of the fields of a SOCKS5 proxy.
TEST_F(NetworkSettingTest, theFieldsOfNoProxyAreGreyedOut)
{
    // This test reads drawn colours, so the skin is initialised before the page is built.
    Skin::instance(true)->init();
    Page page;
    page.sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.sheet));
    // Takes one pixel near the right edge at half height, away from text that starts on the left.
    // Each call draws the field anew, so it shows the state at that moment.
    const auto inside = [&page](int index) {
        QLineEdit* edit = page.at(index);
        return edit->grab().toImage().pixelColor(edit->width() - 5, edit->height() / 2);
    };
    ASSERT_EQ(0, page.type()->currentIndex());
    ovtest::saveScreenshot(page.sheet.grab().toImage(), "login-proxy-none");
    // The colours have to be collected now, as the fields turn white once the proxy type changes.
    QList<QColor> greyed;
    for (int i = 0; i < 4; ++i)
        greyed << inside(i);
    page.type()->setFocus();
    // Down moves the box from entry 0 to entry 1, the way a user at the keyboard would.
    QTest::keyClick(page.type(), Qt::Key_Down);
    ASSERT_EQ(1, page.type()->currentIndex());
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(page.at(i)->isEnabled());
        EXPECT_EQ(QColor(Qt::white), inside(i)) << i;
        // Compares lightness instead of naming a grey, so a skin may change the shade as long as
        // it stays darker than the enabled field.
        EXPECT_LT(greyed[i].lightness(), inside(i).lightness()) << i;
    }
}

TEST_F(NetworkSettingTest, cancelAfterEditsKeepsTheStoredSettingAndShowsItAgain)
{
    Orvan::NetworkProxy proxy;
    proxy.type = 2;
    proxy.ip = "10.0.0.8";
    proxy.port = 1081;
    QtOrvanClient::instance()->SetNetworkProxy(proxy);
    Page page;
    // The stored type is SOCKS5, so the fields are open and take the new texts. Choosing entry 0
    // afterwards empties them, and cancel then has to bring back both the type and the texts.
    page.fill("192.168.1.1", "9999", "u", "p");
    page.type()->setCurrentIndex(0);
    QTest::mouseClick(button(page.sheet, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(1, page.done.count());
    const Orvan::NetworkProxy stored = QtOrvanClient::instance()->GetNetworkProxy();
    EXPECT_EQ(2, stored.type);
    EXPECT_EQ("10.0.0.8", stored.ip);
    EXPECT_EQ(1081, stored.port);
    // This is still the same page object, so cancel itself must have loaded the stored values into
    // it again.
    EXPECT_EQ(1, page.type()->currentIndex());
    EXPECT_EQ(QStringLiteral("10.0.0.8"), page.at(0)->text());
    EXPECT_EQ(QStringLiteral("1081"), page.at(1)->text());
}

TEST_F(NetworkSettingTest, noProxyStoresTypeZeroWithEmptyFieldsAndAPortThatIsNoNumberIsZero)
{
    Page page;
    page.type()->setCurrentIndex(1);
    // The whole text has to be a number: 80a is stored as port 0 and not as 80.
    page.fill("127.0.0.1", "80a", "", "");
    QTest::mouseClick(button(page.sheet, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(0, QtOrvanClient::instance()->GetNetworkProxy().port);
    // This choice empties the fields, so the second OK overwrites the stored address with an empty
    // one.
    page.type()->setCurrentIndex(0);
    QTest::mouseClick(button(page.sheet, "btnOk"), Qt::LeftButton);
    const Orvan::NetworkProxy stored = QtOrvanClient::instance()->GetNetworkProxy();
    EXPECT_EQ(0, stored.type);
    EXPECT_EQ("", stored.ip);
    EXPECT_EQ(0, stored.port);
    EXPECT_EQ("", stored.user);
    EXPECT_EQ("", stored.password);
}

TEST_F(LogInPagesTest, theRemovalPageNamesTheAccountAndWarnsBeforeRemovingAll)
{
    RemoveAccountSheet page(nullptr);
    // isVisible() is false for every child of a hidden page, so the checks of the warning need the
    // page shown.
    page.show();
    page.setAccount(QStringLiteral("13800000000"));
    auto* title = page.findChild<QLabel*>(QStringLiteral("labelRemoveTitle"));
    EXPECT_EQ(QStringLiteral("删除账号： 13800000000"), title->text());
    EXPECT_EQ(QStringLiteral("13800000000"), page.account());
    auto* warning = page.findChild<QLabel*>(QStringLiteral("labelRemoveWarning"));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(page.isRemoveAll());
    QRadioButton* all = nullptr;
    QRadioButton* fromList = nullptr;
    // The two choices are told apart by their texts; the conditional picks which pointer receives
    // the button.
    for (QRadioButton* choice : page.findChildren<QRadioButton*>())
        (choice->text() == QStringLiteral("删除此账号在本地的所有数据") ? all : fromList) = choice;
    ASSERT_TRUE(all && fromList);
    EXPECT_EQ(QStringLiteral("从列表中删除此账号"), fromList->text());
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(page.isRemoveAll());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(QStringLiteral("警告！ 此操作会删除此账号的所有本地数据<br>（包括聊天记录等）。"),
              warning->text());
    // The label must be taller than one and a half lines. With a font height of 16 that means more
    // than 24, which one line misses and two lines pass.
    EXPECT_GT(2 * warning->height(), 3 * warning->fontMetrics().height()) << "two lines, both shown";
    QTest::mouseClick(fromList, Qt::LeftButton);
    EXPECT_FALSE(warning->isVisible());

    QSignalSpy done(&page, &RemoveAccountSheet::done);
    // Both buttons emit the same signal, with false for cancel and true for OK. The page does not
    // act on it itself, so both can be pressed in one test.
    QTest::mouseClick(button(page, "btnCancel"), Qt::LeftButton);
    QTest::mouseClick(button(page, "btnOk"), Qt::LeftButton);
    ASSERT_EQ(2, done.count());
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_TRUE(done.at(1).at(0).toBool());
}

TEST_F(LogInPagesTest, theWaitingPageKeepsItsAvatarForANullPicture)
{
    WaittingSheet page(nullptr);
    auto* avatar = page.findChild<QLabel*>(QStringLiteral("labelAccountPicture"));
    // Not the size of the avatar on purpose: the 40 by 40 picture has to come out as 90 by 90.
    QPixmap red(40, 40);
    red.fill(Qt::red);
    page.setAvatar(red);
    // Fetched by value, so the picture kept here does not change when the label is given another
    // one.
    const QImage shown = avatar->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(QSize(90, 90), shown.size());
    page.setAvatar(QPixmap());
    EXPECT_EQ(shown, avatar->pixmap(Qt::ReturnByValue).toImage());
}

} // namespace

} // namespace log_in_pages_test
