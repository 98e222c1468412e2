// 创建组织 on the development stack: the button on the organisation tab opens
// the creation page of the stack's web server, and the name typed into its
// form founds the organisation; the server's change notice brings it into the
// organisation tree.
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgNodes.h"
#include "client/dialogs/CreateOrgWindow.h"
#include "client/web/IWebView.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/cms/CMSDelayGetStruct.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/gui/WebScripts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace main_wnd_create_org_test {
namespace {

// Change notices' structure requests go out within a moment instead of after
// the product's random wait of up to five minutes, from before the sign-in on.
[[maybe_unused]] const bool quickNotices = [] {
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 200; });
    return true;
}();
ovtest::ContactsFixture* const contacts = ovtest::ContactsFixture::install();

// A name of its own for each run of the test in one process.
QString newName()
{
    static int runs = 0;
    return QStringLiteral("晨光工作室%1").arg(++runs);
}

// The organisation row of that name in the tree's model, null when none.
const OrgGroupNode* organisationNamed(OrgModel* model, const QString& name)
{
    const auto* root = model ? static_cast<const OrgGroupNode*>(model->findGroupNode(0)) : nullptr;
    if (!root)
        return nullptr;
    for (const OrgGroupNode& org : root->childGroups)
        if (org.name == name)
            return &org;
    return nullptr;
}

TEST(MainWndCreateOrgTest, theNameTypedIntoTheCreationPageFoundsTheOrganisation)
{
    Skin::instance(true)->init();
    std::unique_ptr<User> user(User::instance(true));
    user->init();
    MsgBoxAnswerer::instance().clear();
    QPointer<MainWnd> wnd(new MainWnd());
    wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    QTest::mouseClick(wnd->findChild<QPushButton*>("tabOrg"), Qt::LeftButton);
    auto* newOrg = wnd->findChild<QPushButton*>("btnNewOrg");
    ASSERT_TRUE(newOrg && newOrg->isVisible());

    OrgModel* model = OrgModel::instance(false);
    ASSERT_NE(nullptr, model);
    const QString name = newName();
    ASSERT_EQ(nullptr, organisationNamed(model, name));

    QTest::mouseClick(newOrg, Qt::LeftButton);
    CreateOrgWindow* window = CreateOrgWindow::instance(false);
    ASSERT_NE(nullptr, window);
    IWebView* view = window->view();
    ASSERT_NE(nullptr, view);
    const auto evaluate = [view](const char* script) {
        return ovtest::evaluate(view, QString::fromUtf8(script), 30000);
    };
    // The form of the stack's web server, not an error page.
    ASSERT_TRUE(
        ovtest::waitFor([&] { return evaluate("!!document.getElementById('name')").toBool(); }, 60000))
        << view->widget()->property("url").toString().toStdString() << " "
        << view->widget()->property("title").toString().toStdString();
    EXPECT_EQ(QStringLiteral("创建组织"), view->widget()->property("title").toString());

    // A click into the field, the name typed, Enter.
    const QJsonArray box =
        QJsonDocument::fromJson(evaluate("(function(){var r=document.getElementById('name')"
                                               ".getBoundingClientRect();return JSON.stringify([r.left+r.width/2,"
                                               "r.top+r.height/2]);})()")
                                    .toString()
                                    .toUtf8())
            .array();
    ASSERT_EQ(2, box.size());
    QWidget* input = view->widget()->focusProxy();
    ASSERT_NE(nullptr, input);
    const QPoint centre(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return evaluate("document.activeElement && document.activeElement.id").toString() == "name"; },
        30000));
    // Key presses that carry their Chinese text.
    for (const QChar ch : name)
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return evaluate("document.getElementById('name').value").toString() == name; }, 30000));
    ovtest::saveScreenshot(window->grab().toImage(), "create-org-form");
    QTest::keyClick(input, Qt::Key_Return);

    // The stack founded it: its page says so.
    EXPECT_TRUE(ovtest::waitFor(
        [&] {
            return evaluate(
                       "document.getElementById('note') ? document.getElementById('note').textContent : ''")
                .toString()
                .contains(name);
        },
        60000));
    ovtest::saveScreenshot(window->grab().toImage(), "create-org-done");

    // The founder's client learns of it from the server's notice and shows it
    // in the tree.
    window->close();
    EXPECT_TRUE(ovtest::waitFor([&] { return organisationNamed(model, name) != nullptr; }, 60000));
    ovtest::saveScreenshot(wnd->grab().toImage(), "create-org-tree");

    wnd->deleteLater();
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull() && !CreateOrgWindow::instance(false); }, 10000));
}

} // namespace
} // namespace main_wnd_create_org_test
