// 创建组织 on the development stack: the button on the organisation tab opens
// the creation page of the stack's web server, and the name typed into its
// form founds the organisation.
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/CreateOrgWindow.h"
#include "client/dialogs/OrvanView.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace main_wnd_create_org_test {
namespace {

ovtest::ContactsFixture* const contacts = ovtest::ContactsFixture::install();

const QString kName = QStringLiteral("晨光工作室");

// The result of a script on the page, waited for.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 30000);
    return result;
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

    QTest::mouseClick(newOrg, Qt::LeftButton);
    CreateOrgWindow* window = CreateOrgWindow::instance(false);
    ASSERT_NE(nullptr, window);
    QWebEnginePage* page = window->view()->page();
    // The form of the stack's web server, not an error page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(page, "!!document.getElementById('name')").toBool(); },
                                60000))
        << page->url().toString().toStdString() << " " << page->title().toStdString();
    EXPECT_EQ(QStringLiteral("创建组织"), page->title());

    // A click into the field, the name typed, Enter.
    const QJsonArray box =
        QJsonDocument::fromJson(evaluate(page, "(function(){var r=document.getElementById('name')"
                                               ".getBoundingClientRect();return JSON.stringify([r.left+r.width/2,"
                                               "r.top+r.height/2]);})()")
                                    .toString()
                                    .toUtf8())
            .array();
    ASSERT_EQ(2, box.size());
    QWidget* input = window->view()->focusProxy();
    ASSERT_NE(nullptr, input);
    const QPoint centre(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.activeElement && document.activeElement.id").toString() == "name"; },
        30000));
    // Key presses that carry their Chinese text.
    for (const QChar ch : kName)
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.getElementById('name').value").toString() == kName; }, 30000));
    ovtest::saveScreenshot(window->grab().toImage(), "create-org-form");
    QTest::keyClick(input, Qt::Key_Return);

    // The stack founded it: its page says so.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.getElementById('note') ? document.getElementById('note').textContent : ''")
                  .toString()
                  .contains(kName); },
        60000));
    ovtest::saveScreenshot(window->grab().toImage(), "create-org-done");

    window->close();
    wnd->deleteLater();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.isNull() && !CreateOrgWindow::instance(false); }, 10000));
}

} // namespace
} // namespace main_wnd_create_org_test
