/*
 * Drives the manage and create organisation windows against a local web server and checks the
 * address they ask for, their size, where links lead, the right-click menu, closing by Escape and
 * the rule of one window at a time. One server and one signed-in user serve the whole suite, so
 * the server's record of requests grows from test to test and a test counts from a number taken
 * before it shows its window. A window comes from instance(true), loads once shown, and counts as
 * drawn when its blue header appears. After close(), flushDeletes() has to run before
 * instance(false) can tell that the window is gone.
 */
#include "client/app/QtOrvanClient.h"
#include "client/dialogs/CreateOrgWindow.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/dialogs/tests/OrgWebPages.h"
#include "client/framework/Skin.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/gui/WebScripts.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace org_web_window_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::SignedInClient;

namespace {

FakeHttpServer& webServer()
{
    // A function-local static is built by the first call, so it does not matter whether static
    // initialisation or a test asks for the server first.
    static FakeHttpServer server;
    return server;
}

SignedInClient* const session = SignedInClient::install([] { return webServer().url(""); });

void flushDeletes()
{
    // deleteLater() only posts an event, and a test body does not return to an event loop by
    // itself. Sending that event type with a null receiver destroys the waiting objects now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// User 42 signed in once with a token that needs encoding, set up as the main
// window sets it up; the web server serves a small page.
class OrgWebWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        webServer().setHandler(ovtest::orgPage);
    }
    void SetUp() override
    {
        // Only the first test signs in. Later ones find the User and keep it, along with its token
        // and uid 42, which the expected addresses contain.
        if (User::instance(false))
            return;
        session->setLoginToken(ovtest::kWebToken);
        ASSERT_TRUE(session->signIn("13900000042", 42, "赵敏"));
        User::instance(true)->init();
    }
    static QSize frameSize(const BaseWnd* window)
    {
        // The widget is larger than its visible frame by the shadow's margins. With a shadow of 5
        // on each side, for example, a window of 888 x 690 has a frame of 878 x 680.
        const QMargins shadow = window->description().shadow();
        return window->size().shrunkBy(shadow);
    }
};

TEST_F(OrgWebWindowTest, manageWindowOpensTheAccessAddressWithTheEncodedToken)
{
    const size_t before = ovtest::accessTargets(webServer()).size();
    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    EXPECT_EQ("管理组织", window->windowTitle());
    EXPECT_EQ(QSize(878, 680), frameSize(window));
    // Equal minimum, maximum and current sizes mean that the user cannot resize the window.
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_EQ(window->size(), window->maximumSize());
    ASSERT_TRUE(ovtest::waitForAccess(webServer(), before + 1));
    // The token holds characters that would break the query: a bare & would end the token early
    // and a bare + can be read as a space. Encoded, "a+b" becomes "a%2Bb" and "d&e f%" becomes
    // "d%26e%20f%25".
    EXPECT_EQ(std::string("/ent/index/access?token=") + ovtest::kEncodedWebToken + "&uid=42",
              ovtest::accessTargets(webServer()).back());
    EXPECT_TRUE(ovtest::pageShown(window, "manage-org"));
    // The view stays inside the window.
    EXPECT_TRUE(window->rect().contains(window->view()->widget()->geometry()));
}

TEST_F(OrgWebWindowTest, createWindowAsksForTheCreationPage)
{
    const size_t before = ovtest::accessTargets(webServer()).size();
    CreateOrgWindow* window = CreateOrgWindow::instance(true);
    window->show();
    EXPECT_EQ("创建组织", window->windowTitle());
    EXPECT_EQ(QSize(878, 680), frameSize(window));
    ASSERT_TRUE(ovtest::waitForAccess(webServer(), before + 1));
    // The address differs from the manage window's only by the trailing act parameter.
    EXPECT_EQ(std::string("/ent/index/access?token=") + ovtest::kEncodedWebToken + "&uid=42&act=cjzz",
              ovtest::accessTargets(webServer()).back());
    EXPECT_TRUE(ovtest::pageShown(window, "create-org"));
    window->close();
    flushDeletes();
    EXPECT_EQ(nullptr, CreateOrgWindow::instance(false));
}

// The page stays on the web server: a link elsewhere goes to the desktop
// browser (http and https only), and so does a window a script opens.
TEST_F(OrgWebWindowTest, thePageStaysOnTheWebServer)
{
    ovtest::ShellRecorder shell;
    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    ASSERT_TRUE(ovtest::pageShown(window, "manage-org-links"));
    QWebEnginePage* page = ovtest::enginePage(window);
    // An off-the-record profile keeps cookies and cache in memory and writes none of them to disk.
    EXPECT_TRUE(page->profile()->isOffTheRecord());
    const QUrl home = page->url();
    const auto click = [page](const char* id) {
        page->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    };

    // A refused link gives no sign to wait for, so it is clicked before the one that is handed on.
    // Once "away" has arrived, "file" has had its turn, and comparing the whole list shows that it
    // was not passed to the desktop.
    click("file");
    click("away");
    ASSERT_TRUE(ovtest::waitFor([&] { return !shell.urls.isEmpty(); }, 30000));
    EXPECT_EQ(QList<QUrl>{QUrl("http://elsewhere.example/page")}, shell.urls);
    EXPECT_EQ(home, page->url());

    page->runJavaScript(QStringLiteral("window.open('http://elsewhere.example/popup')"));
    ASSERT_TRUE(ovtest::waitFor([&] { return shell.urls.size() == 2; }, 30000));
    EXPECT_EQ(QUrl("http://elsewhere.example/popup"), shell.urls.back());

    click("same");
    EXPECT_TRUE(ovtest::waitFor([&] { return page->url().path() == "/ent/index/help"; }, 30000));
    // Still the two earlier addresses: the link on the web server itself opened in the page.
    EXPECT_EQ(2, shell.urls.size());
    window->close();
    flushDeletes();
}

// The right-click menu inside the page, as the user opens it: the entries a
// page of the program needs, in Chinese.
TEST_F(OrgWebWindowTest, theRightClickMenuOffersWhatThePageNeedsInChinese)
{
    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    ASSERT_TRUE(ovtest::pageShown(window, "manage-org-menu"));
    QWebEnginePage* page = ovtest::enginePage(window);
    struct Case {
        const char* where;
        QStringList entries;
        QStringList disabled;
    };
    // The cases share one window and depend on their order: the second needs the first page in the
    // history, which is what enables 后退.
    const std::vector<Case> cases{
        {"first page", {"后退", "前进", "重新加载"}, {"后退", "前进"}},
        {"after a link", {"后退", "前进", "重新加载"}, {"前进"}},
    };
    for (const Case& c : cases) {
        if (QLatin1String(c.where) == QLatin1String("after a link")) {
            page->runJavaScript(QStringLiteral("document.getElementById('same').click()"));
            ASSERT_TRUE(ovtest::waitFor([&] { return page->url().path() == "/ent/index/help"; }, 30000));
            // The address can change before the history action is enabled, and the menu takes its
            // state from that action, so both are awaited.
            ASSERT_TRUE(
                ovtest::waitFor([&] { return page->action(QWebEnginePage::Back)->isEnabled(); }, 30000));
            ASSERT_TRUE(ovtest::waitFor(
                [&] {
                    return ovtest::evaluate(window->view(), QStringLiteral("document.readyState"), 30000)
                               .toString() == QStringLiteral("complete");
                },
                30000));
        }
        // The page's own widget, which a new page may have replaced.
        QWidget* input = window->view()->widget()->focusProxy();
        // Mouse and key events have to go to the focus proxy, the widget that takes the page's
        // input, since the outer view does not handle them.
        ASSERT_NE(nullptr, input);
        // The driver's callback fills both lists while the menu is open, so the driver has to
        // exist before the click and the lists are compared only after acted().
        QStringList shown;
        QStringList disabled;
        ovtest::ModalDriver driver(
            ovtest::ModalDriver::popup,
            [&](QWidget* menu) {
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator() || !action->isVisible())
                        continue;
                    shown << action->text();
                    if (!action->isEnabled())
                        disabled << action->text();
                }
                menu->close();
            },
            30000);
        // Below the page's text, where nothing is.
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier,
                          QPoint(input->width() / 2, input->height() - 40));
        ASSERT_TRUE(ovtest::waitFor([&] { return driver.acted(); }, 30000)) << c.where;
        EXPECT_EQ(c.entries, shown) << c.where;
        EXPECT_EQ(c.disabled, disabled) << c.where;
    }
    window->close();
    flushDeletes();
}

// Escape in the page, where the user's click left the focus, closes either
// window, as it closes the other windows that are not modal.
TEST_F(OrgWebWindowTest, escapeInThePageClosesTheWindow)
{
    struct Case {
        const char* name;
        // Takes the same flag as instance(): true opens the window, false only looks whether one
        // is left.
        std::function<OrgWebWindow*(bool)> instance;
    };
    const std::vector<Case> cases{
        {"create-org-escape", [](bool create) -> OrgWebWindow* { return CreateOrgWindow::instance(create); }},
        {"manage-org-escape", [](bool create) -> OrgWebWindow* { return ManageOrgWindow::instance(create); }},
    };
    for (const Case& c : cases) {
        OrgWebWindow* window = c.instance(true);
        window->show();
        // The window must be active before the click can give the page the focus that Escape
        // depends on.
        ASSERT_TRUE(ovtest::waitActive(window)) << c.name;
        ASSERT_TRUE(ovtest::pageShown(window, c.name)) << c.name;
        QWidget* input = window->view()->widget()->focusProxy();
        ASSERT_NE(nullptr, input) << c.name;
        // Below the page's text, where nothing is.
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier,
                          QPoint(input->width() / 2, input->height() - 40));
        QTest::keyClick(input, Qt::Key_Escape);
        EXPECT_TRUE(ovtest::waitFor(
            [&] {
                // The key reaches the window by way of the page, at no fixed moment, so each poll
                // delivers whatever deletion has been posted by then.
                flushDeletes();
                return c.instance(false) == nullptr;
            },
            30000))
            << c.name;
        // If Escape did not work, the window is closed here so that the next case does not inherit
        // it.
        if (OrgWebWindow* left = c.instance(false)) {
            left->close();
            flushDeletes();
        }
    }
}

TEST_F(OrgWebWindowTest, oneWindowAtATimeAndAFreshOneAfterClosing)
{
    ManageOrgWindow* first = ManageOrgWindow::instance(true);
    EXPECT_EQ(first, ManageOrgWindow::instance(true));
    first->close();
    flushDeletes();
    EXPECT_EQ(nullptr, ManageOrgWindow::instance(false));
    // Counted after the first window is gone, so the awaited request is one that arrives after
    // this point.
    const size_t before = ovtest::accessTargets(webServer()).size();
    ManageOrgWindow* second = ManageOrgWindow::instance(true);
    second->show();
    EXPECT_TRUE(ovtest::waitForAccess(webServer(), before + 1));
    second->close();
    flushDeletes();
}

} // namespace

} // namespace
} // namespace org_web_window_test
