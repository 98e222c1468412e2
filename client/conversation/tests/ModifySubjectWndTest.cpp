// Renaming a conversation over a signed-in account's group: blank names are
// refused at the field, the field takes 20 characters, and OK sends the
// trimmed name to the IM server.
#include "client/conversation/ModifySubjectWnd.h"

#include "client/app/User.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace modify_subject_wnd_test {

namespace {

// Runs during static initialisation, before main. The suite signs in and out through this pointer
// and reads the IM server's record from it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60262;

// One signed-in account and its seeded group serve all tests. The IM server's record keeps growing
// from test to test, so a test compares counts or looks for a name that no other test sends.
class ModifySubjectWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006262", kMe, "周明"));
        // Reached only when the sign-in worked: a failed ASSERT_TRUE leaves the function, and the
        // seed stays at its default.
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes over the user object and deletes it when the function ends, so the sign-out below
        // still runs while the user exists.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // The names of the room updates the IM server received.
    static std::vector<std::string> sentNames()
    {
        std::vector<std::string> names;
        for (const auto& element : session->im().received()) {
            // An update comes out in one of two forms: the bare name where the element has one at
            // this path, otherwise the whole XML of an element that mentions an update.
            if (const ovtest::XmlElement* name = element.find("room/name"))
                names.push_back(name->text);
            else if (element.xml().find("update") != std::string::npos)
                names.push_back(element.xml());
        }
        return names;
    }
    static bool sent(const std::string& name)
    {
        const std::vector<std::string> names = sentNames();
        for (const std::string& s : names) {
            // Covers both forms from sentNames. In whole XML the name must fill its element from
            // tag to tag, so a longer name that merely contains it does not count.
            if (s == name || s.find("<name>" + name + "</name>") != std::string::npos)
                return true;
        }
        return false;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
};

ovtest::ChatAccount ModifySubjectWndTest::account;
ovtest::ChatAccount::Seed ModifySubjectWndTest::seed;

TEST_F(ModifySubjectWndTest, ABlankNameIsRefusedAtTheFieldAndTheDialogStays)
{
    ModifySubjectWnd wnd(nullptr, seed.group);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("修改会话名称"));
    wnd.setSubject(QStringLiteral("项目讨论组"));
    auto* edit = wnd.findChild<QLineEdit*>("edit");
    ASSERT_NE(edit, nullptr);
    // The old name is selected as a whole, so typing replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("项目讨论组"));
    EXPECT_EQ(wnd.findChild<QLabel*>("labelSubject")->text(), QStringLiteral("请输入主题："));

    edit->setText(QStringLiteral("   "));
    QString tip;
    bool shotTaken = false;
    {
        // Has to exist before the click, since it acts when the pop-up appears. The enclosing
        // block ends its life before the dialog's own state is checked.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* shown) {
            EXPECT_NE(qobject_cast<InputTipWnd*>(shown), nullptr);
            for (QLabel* label : shown->findChildren<QLabel*>())
                tip += label->text();
            shotTaken = true;
            shown->close();
        });
        wnd.show();
        ovtest::saveScreenshot(wnd.grab().toImage(), QStringLiteral("ModifySubjectWnd"));
        ovtest::clickOn(wnd.findChild<QPushButton*>("btnOK"));
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ(tip, QStringLiteral("会话名不能为空，请重新输入！"));
    EXPECT_TRUE(wnd.isVisible()) << "the dialog stays open";
    EXPECT_EQ(wnd.result(), 0);
    EXPECT_TRUE(wnd.subject().isEmpty());
}

TEST_F(ModifySubjectWndTest, TheFieldTakesTwentyCharactersAndOkSendsTheTrimmedName)
{
    ModifySubjectWnd wnd(nullptr, seed.group);
    wnd.setSubject(QString());
    auto* edit = wnd.findChild<QLineEdit*>("edit");
    wnd.show();
    // Twenty-five key presses against a limit of twenty: the last five must be dropped.
    QTest::keyClicks(edit, QString(25, QLatin1Char('a')));
    EXPECT_EQ(20, edit->text().size());
    wnd.hide(); // exec shows it again, modal

    // Outer blanks go and the inner run of two becomes one, so the expected name has single blanks
    // between its three parts.
    edit->setText(QStringLiteral("  新的  项目 组  "));
    // exec returns only once the dialog is closed, so the click on OK has to be arranged
    // beforehand and happens inside it.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal,
                               [](QWidget* shown) { ovtest::clickOn(shown->findChild<QPushButton*>("btnOK")); });
    EXPECT_EQ(wnd.exec(), 1);
    EXPECT_EQ(wnd.subject(), QStringLiteral("新的 项目 组"));
    // The name may reach the server after exec has returned, hence the wait.
    EXPECT_TRUE(ovtest::waitFor([] { return sent("新的 项目 组"); }, 5000));
}

TEST_F(ModifySubjectWndTest, CancelClosesWithoutSending)
{
    const size_t before = sentNames().size();
    ModifySubjectWnd wnd(nullptr, seed.group);
    wnd.setSubject(QStringLiteral("不会发送"));
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* shown) {
        ovtest::clickOn(shown->findChild<QPushButton*>("btnCancel"));
    });
    EXPECT_EQ(wnd.exec(), 0);
    EXPECT_EQ(before, sentNames().size());
}

} // namespace

} // namespace modify_subject_wnd_test
