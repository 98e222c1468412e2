/*
 * Drives the password change window against a fake account server, checking the hints beside the
 * fields, the reset requests that arrive and whether the window survives. Each test signs in a
 * fresh account whose current password is accepted as orvan123, scripts a successful reply and
 * opens the window. Requests pile up in the server across tests, so counts are taken relative to a
 * baseline recorded during set-up. Closing only schedules the window's destruction, so the tests
 * flush deferred deletes before they expect its pointer to be null or open another one.
 */
#include "client/dialogs/ChangePwdWnd.h"

#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "common/util/CSMd5.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace change_pwd_wnd_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// This pair both scripts the reply and picks out the recorded requests, so the two uses must keep
// the same values.
const int kResetType = 11000;
const int kResetSubtype = 202;

class ChangePwdWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    void SetUp() override
    {
        // Static because every test gets a new fixture object, and a member would start at 0 each
        // time. The first test signs in 13800001000 with id 901, the second 13800001001 with id
        // 902.
        static int account = 0;
        ASSERT_TRUE(session->signIn("1380000100" + std::to_string(account), 901 + account, "张伟"));
        ++account;
        // Scripted anew for each test, so that a refusal set by one test does not answer the next
        // one's request.
        session->cms().script(kResetType, kResetSubtype,
                              ovtest::FakeCmsServer::Json(R"({"result":{"code":0,"msg":""}})"));
        MsgBoxAnswerer::instance().clear();
        earlierResets = allResets().size();
        wnd = ChangePwdWnd::instance(true);
        wnd->show();
    }
    void TearDown() override
    {
        // Tests that closed the window themselves leave a null pointer here.
        if (wnd)
            wnd->close();
        // Delivers the pending deletion without an event loop. Without it the old window could
        // still be the single instance when the next test asks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session->signOut();
    }

    QLineEdit* edit(const char* name) const { return wnd->findChild<QLineEdit*>(name); }
    QString label(const char* name) const { return wnd->findChild<QLabel*>(name)->text(); }
    // Types into a field and leaves it, as the user does.
    void enter(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->setFocus();
        // Selecting first makes the typed text replace the old. An empty text types no key and so
        // leaves the field as it was; callers pass it only for a field that is already empty.
        e->selectAll();
        QTest::keyClicks(e, text);
        // Emitted by hand, so the check on leaving runs without a real change of focus.
        emit e->editingFinished();
    }
    void confirm() { wnd->findChild<QPushButton*>("btnCfmChangePwd")->click(); }
    // The fake server is the program's: earlier tests' requests stay in it.
    std::vector<Json::Value> allResets() const
    {
        return session->cms().requestsOf(kResetType, kResetSubtype);
    }
    // Resets sent since this test's set-up, not the server's total.
    size_t resets() const { return allResets().size() - earlierResets; }

    QPointer<ChangePwdWnd> wnd;
    size_t earlierResets = 0;
};

TEST_F(ChangePwdWndTest, oneWindowWithTheCurrentFieldFocusedAndMaskedFields)
{
    EXPECT_EQ(ChangePwdWnd::instance(false), wnd.data());
    EXPECT_EQ(ChangePwdWnd::instance(true), wnd.data());
    EXPECT_EQ(wnd->size(), QSize(615, 417));
    EXPECT_EQ(wnd->windowTitle(), QString("修改密码"));
    for (const char* name : {"editCurrentPwd", "editNewPwd", "editCfmNewPwd"}) {
        EXPECT_EQ(edit(name)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit(name)->maxLength(), 16);
    }
    // Eighteen characters are typed and the last two are dropped at the limit of 16.
    QTest::keyClicks(edit("editNewPwd"), "abcdefghij01234567");
    EXPECT_EQ(edit("editNewPwd")->text(), QString("abcdefghij012345"));
    ovtest::saveScreenshot(wnd->grab().toImage(), "change-password");
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChangePwdWnd::instance(false), nullptr);
}

// The focus step must leave the show to the window, which places it like
// every window: about the screen's centre (Qt allows for a title bar it
// guesses), not at the screen's corner.
TEST_F(ChangePwdWndTest, opensCentredWithTheCurrentFieldFocused)
{
    const QPoint offCentre = wnd->frameGeometry().center() - wnd->screen()->geometry().center();
    // The Manhattan length adds both distances, so 35 across and 30 down would already fail at 65.
    EXPECT_LE(offCentre.manhattanLength(), 60) << "at " << wnd->pos().x() << "," << wnd->pos().y();
    EXPECT_EQ(wnd->focusWidget(), edit("editCurrentPwd"));
}

// One text typed as the new password and the hint expected beside the field afterwards.
struct FormatCase {
    const char* pwd;
    const char* message;
};
// Each case runs the full set-up, so it starts with an empty field and its own account.
class NewPasswordFormat : public ChangePwdWndTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(NewPasswordFormat, isCheckedWhenTheFieldIsLeft)
{
    enter("editNewPwd", QString::fromUtf8(GetParam().pwd));
    EXPECT_EQ(label("labelNewPwd"), QString::fromUtf8(GetParam().message));
}

// The refused texts are one of five characters, one with an underscore and one with a space; an
// empty field gets its own message. The last has 16 characters, the longest that fits, and shows
// the general rule instead of an error.
INSTANTIATE_TEST_SUITE_P(Cases, NewPasswordFormat,
                         ::testing::Values(FormatCase{"abc12", "密码格式不正确"},
                                           FormatCase{"abc_12345", "密码格式不正确"},
                                           FormatCase{"abc 12345", "密码格式不正确"},
                                           FormatCase{"", "请输入密码"},
                                           FormatCase{"abcdefgh12345678", "密码由6-16个数字、字母组成"}));

TEST_F(ChangePwdWndTest, aFailedCheckBlocksOkUntilAFieldIsTypedInAgain)
{
    // setText fills a field without the signal that it was left, so that field's check on leaving
    // does not run.
    edit("editCurrentPwd")->setText("orvan123");
    enter("editNewPwd", "abc_1234");
    edit("editCfmNewPwd")->setText("abc_1234");
    // Typing in the confirmation sets the flag again, so fail it afterwards.
    enter("editNewPwd", "abc_1234");
    confirm();
    EXPECT_EQ(resets(), 0u);
    EXPECT_EQ(label("labelNewPwd"), QString("密码格式不正确"));
    // Typing a valid password lifts the block, and exactly one request follows from the two
    // confirms.
    enter("editNewPwd", "abcd1234");
    edit("editCfmNewPwd")->setText("abcd1234");
    confirm();
    EXPECT_EQ(resets(), 1u);
}

TEST_F(ChangePwdWndTest, aConfirmationDifferingInCaseIsRefusedOnLeavingAndOnOk)
{
    edit("editCurrentPwd")->setText("orvan123");
    enter("editNewPwd", "Abcd1234");
    enter("editCfmNewPwd", "abcd1234");
    EXPECT_EQ(label("labelCfmPwd"), QString("两次输入的密码不一致"));
    // The label already shows the message from leaving the field, so the zero count below is what
    // proves that OK refused as well.
    edit("editCfmNewPwd")->setText("abcd1234");
    confirm();
    EXPECT_EQ(label("labelCfmPwd"), QString("两次输入的密码不一致"));
    EXPECT_EQ(resets(), 0u);
}

TEST_F(ChangePwdWndTest, aWrongCurrentPasswordIsClearedAndNothingSent)
{
    // Differs from the accepted password only in its capital letter, so the comparison must
    // respect case.
    edit("editCurrentPwd")->setText("Orvan123");
    edit("editNewPwd")->setText("abcd1234");
    edit("editCfmNewPwd")->setText("abcd1234");
    confirm();
    EXPECT_TRUE(edit("editCurrentPwd")->text().isEmpty());
    EXPECT_EQ(label("labelOldPwd"), QString("旧密码有误"));
    EXPECT_EQ(resets(), 0u);
    // Works with an empty text because the refusal has just cleared the field.
    enter("editCurrentPwd", "");
    EXPECT_EQ(label("labelOldPwd"), QString("请输入旧密码"));
}

TEST_F(ChangePwdWndTest, okSendsTheNewPasswordAndCloses)
{
    edit("editCurrentPwd")->setText("orvan123");
    edit("editNewPwd")->setText("abcd1234");
    edit("editCfmNewPwd")->setText("abcd1234");
    confirm();
    ASSERT_EQ(resets(), 1u);
    // Only the presence of a password is checked here; its exact form is compared in the test with
    // two changes.
    EXPECT_FALSE(allResets().back()["rawdata"]["passwd"].asString().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wnd.isNull());
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());
}

TEST_F(ChangePwdWndTest, enterInAFieldConfirmsAsOkDoes)
{
    edit("editCurrentPwd")->setText("orvan123");
    edit("editNewPwd")->setText("abcd1234");
    edit("editCfmNewPwd")->setText("abcd1234");
    edit("editCfmNewPwd")->setFocus();
    // The key goes to the field, not to the button, and must end in the same single request.
    QTest::keyClick(edit("editCfmNewPwd"), Qt::Key_Return);
    ASSERT_EQ(resets(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wnd.isNull());
}

// The window checks the current password against the client's; after a
// change that must be the new one, in the same session.
TEST_F(ChangePwdWndTest, aSecondChangeInTheSameSessionStartsFromTheFirstNewPassword)
{
    // Each pair holds the current and the new password. The second pair starts from the first
    // one's new password.
    const char* steps[][2] = {{"orvan123", "abcd1234"}, {"abcd1234", "efgh5678"}};
    for (const auto& step : steps) {
        // The first change destroyed the window, so the second round needs a new one.
        if (!wnd) {
            wnd = ChangePwdWnd::instance(true);
            wnd->show();
        }
        edit("editCurrentPwd")->setText(step[0]);
        edit("editNewPwd")->setText(step[1]);
        edit("editCfmNewPwd")->setText(step[1]);
        confirm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The streamed text is evaluated only on failure, when the window still exists, so label()
        // does not go through a null pointer.
        ASSERT_TRUE(wnd.isNull()) << step[0] << " was refused: " << label("labelOldPwd").toStdString();
        // The request carries the triple MD5 of the typed text, not the text itself.
        EXPECT_EQ(allResets().back()["rawdata"]["passwd"].asString(), OHelper::TripleMd5(step[1]));
    }
    EXPECT_EQ(resets(), 2u);
    // The old password no longer passes.
    wnd = ChangePwdWnd::instance(true);
    wnd->show();
    edit("editCurrentPwd")->setText("orvan123");
    edit("editNewPwd")->setText("ijkl9012");
    edit("editCfmNewPwd")->setText("ijkl9012");
    confirm();
    EXPECT_EQ(label("labelOldPwd"), QString("旧密码有误"));
    EXPECT_EQ(resets(), 2u);
}

TEST_F(ChangePwdWndTest, aServerFailureKeepsTheWindowAndItsFields)
{
    // Replaces the success reply from the set-up, and must come before the confirm that sends the
    // request.
    session->cms().script(kResetType, kResetSubtype, ovtest::FakeCmsServer::Refusal(-1, "busy"));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    edit("editCurrentPwd")->setText("orvan123");
    edit("editNewPwd")->setText("abcd1234");
    edit("editCfmNewPwd")->setText("abcd1234");
    confirm();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, QString("提示"));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text, QString("密码修改失败。"));
    ASSERT_FALSE(wnd.isNull());
    EXPECT_TRUE(wnd->isVisible());
    // The typed password is kept, so the user can try again without entering it anew.
    EXPECT_EQ(edit("editNewPwd")->text(), QString("abcd1234"));
}

} // namespace

} // namespace change_pwd_wnd_test
