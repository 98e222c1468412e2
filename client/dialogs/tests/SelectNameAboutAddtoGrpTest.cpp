/*
 * Asks which name an account should go by when added to a group, and checks the answer for three
 * ways of leaving the dialog. Each test signs in an account called 孙丽 and gives the dialog a
 * different organisation name. The dialog runs modally while a driver acts on it, then exec()
 * tells whether it was answered and choice() tells which name was taken.
 */
#include "client/dialogs/SelectNameAboutAddtoGrp.h"

#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace select_name_about_addto_grp_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

class SelectNameAboutAddtoGrpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::initEmoticonSubset();
    }
    void SetUp() override { ASSERT_TRUE(me.signIn(*session, "13500002001", 8801, "孙丽")); }
    void TearDown() override { session->signOut(); }

    // Runs the dialog as the invitation row does and acts on it once shown.
    int run(SelectNameAboutAddtoGrp& dialog, std::function<void(QWidget*)> act)
    {
        // Must be in place before exec(), which does not return until the dialog closes; the
        // action runs inside that call.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, std::move(act));
        return dialog.exec();
    }

    ovtest::ChatAccount me;
};

TEST_F(SelectNameAboutAddtoGrpTest, okAtOnceChoosesTheOwnName)
{
    SelectNameAboutAddtoGrp dialog(nullptr, "孙小丽");
    EXPECT_EQ(dialog.windowTitle(), QString("设置"));
    EXPECT_EQ(dialog.findChild<QRadioButton*>("btnOrgName")->text(), QString("孙小丽（管理员给的组织姓名）"));
    EXPECT_EQ(dialog.findChild<QRadioButton*>("btnRealName")->text(), QString("孙丽"));
    const int result = run(dialog, [](QWidget* w) {
        ovtest::saveScreenshot(w->grab().toImage(), "select-org-name");
        w->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(result, 1);
    // No radio button was touched, so -1, the own name, is the preset choice; 0 is the
    // organisation name.
    EXPECT_EQ(dialog.choice(), -1);
}

TEST_F(SelectNameAboutAddtoGrpTest, theAdministratorsNameIsChoiceZero)
{
    SelectNameAboutAddtoGrp dialog(nullptr, "孙小丽");
    const int result = run(dialog, [](QWidget* w) {
        w->findChild<QRadioButton*>("btnOrgName")->click();
        w->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.choice(), 0);
}

TEST_F(SelectNameAboutAddtoGrpTest, closingIsNoAnswer)
{
    SelectNameAboutAddtoGrp dialog(nullptr, "孙小丽");
    // Only the exec() value is checked, as -1 from choice() already means the own name.
    EXPECT_NE(run(dialog, [](QWidget* w) { w->close(); }), 1);
}

} // namespace

} // namespace select_name_about_addto_grp_test
