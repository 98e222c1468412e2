#include "client/app/QtOrvanClient.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/dialogs/tests/OrgWebPages.h"
#include "client/framework/Skin.h"
#include "core/base/CurlHttpClient.h"
#include "core/db/NetworkProxy.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeSocksServer.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

#include <gtest/gtest.h>

namespace org_web_proxy_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::SignedInClient;

namespace {

// The web server's name resolves nowhere: only a proxy can reach it.
const char kWebUrl[] = "http://orgweb.test:8765";

SignedInClient* const session = SignedInClient::install(kWebUrl);

// Without the proxy nothing listens at that address: the window shows our own
// Chinese page in place of the engine's error page.
TEST(OrgWebProxyTest, aPageThatCannotBeLoadedShowsOurOwnNotice)
{
    Skin::instance(true)->init();
    ASSERT_TRUE(session->signIn("13900000041", 41, "赵敏"));
    std::unique_ptr<User> user(User::instance(true));
    user->init();
    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    QWebEnginePage* page = ovtest::enginePage(window);
    EXPECT_TRUE(
        ovtest::waitFor([page] { return page->title() == QStringLiteral("页面暂时无法打开"); }, 60000))
        << page->title().toStdString();
    QString text;
    page->toPlainText([&text](const QString& plain) { text = plain; });
    EXPECT_TRUE(ovtest::waitFor([&] { return !text.isEmpty(); }, 30000));
    EXPECT_TRUE(text.contains(QStringLiteral("请检查网络连接和代理设置"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ERR_"))) << text.toStdString();
    // The notice is drawn: dark text on the white page.
    const auto drawn = [window] {
        const QImage image = window->view()->widget()->grab().toImage();
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixelColor(x, y).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(ovtest::waitFor(drawn, 30000));
    ovtest::saveScreenshot(window->grab().toImage(), "org-page-unreachable");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    user.reset();
    session->signOut();
}

// While the client's own requests go through its SOCKS5 proxy, the pages go
// through it too; the proxy's address is the only way to the web server.
TEST(OrgWebProxyTest, theProxyInUseCarriesThePages)
{
    Skin::instance(true)->init();
    FakeHttpServer web;
    web.setHandler(ovtest::orgPage);
    ovtest::FakeSocksServer::Options relay;
    relay.relayHost = "127.0.0.1";
    relay.relayPort = web.port();
    ovtest::FakeSocksServer proxy(relay);
    session->setLoginToken(ovtest::kWebToken);
    ASSERT_TRUE(session->signIn("13900000042", 42, "赵敏"));
    User::instance(true)->init();
    Orvan::NetworkProxy settings;
    settings.type = 2;
    settings.ip = "127.0.0.1";
    settings.port = proxy.port();
    QtOrvanClient::instance()->SetNetworkProxy(settings);
    // The management server answers directly here, so the client keeps away
    // from the proxy; it is switched on as a working proxied try after a
    // failed direct one leaves it, and off again at the end.
    CurlHttpClient::SetProxy(settings.ip, settings.port, settings.user, settings.password);
    CurlHttpClient::EnableProxy(true);
    // Off again for the next test and round: the client keeps its setting.
    struct ProxyOff {
        ~ProxyOff()
        {
            QtOrvanClient::instance()->SetNetworkProxy(Orvan::NetworkProxy());
            CurlHttpClient::EnableProxy(false);
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        }
    } off;

    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    EXPECT_EQ(QNetworkProxy::Socks5Proxy, QNetworkProxy::applicationProxy().type());
    EXPECT_TRUE(ovtest::waitForAccess(web, 1));
    ASSERT_FALSE(proxy.sessions().empty());
    EXPECT_EQ(5, proxy.sessions().front().version);
    EXPECT_EQ("orgweb.test", proxy.sessions().front().host);
    EXPECT_EQ(8765, proxy.sessions().front().port);
    EXPECT_EQ("GET", web.requests().front().method);
    const std::vector<std::string> targets = ovtest::accessTargets(web);
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ("/ent/index/access?token=" + std::string(ovtest::kEncodedWebToken) + "&uid=42",
              targets.front());
    EXPECT_TRUE(ovtest::pageShown(window, "manage-org-through-proxy"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session->signOut();
}

} // namespace

} // namespace
} // namespace org_web_proxy_test
