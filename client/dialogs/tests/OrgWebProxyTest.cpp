#include "client/app/QtOrvanClient.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/dialogs/tests/OrgWebPages.h"
#include "client/framework/Skin.h"
#include "core/db/NetworkProxy.h"
#include "testing/gui/SignedInClient.h"

#include <QCoreApplication>
#include <QNetworkProxy>

#include <gtest/gtest.h>

using ovtest::FakeHttpServer;
using ovtest::SignedInClient;

namespace {

// The web server's name resolves nowhere: only a proxy can reach it.
const char kWebUrl[] = "http://orgweb.test:8765";

SignedInClient* const session = SignedInClient::install(kWebUrl);

// With an HTTP proxy in the settings, the pages go through that proxy (an
// HTTP one, not SOCKS5 at the same address).
TEST(OrgWebProxyTest, anHttpProxyInTheSettingsCarriesThePages)
{
    Skin::instance(true)->init();
    FakeHttpServer proxy;
    proxy.setHandler(ovtest::orgPage);
    session->setLoginToken(ovtest::kWebToken);
    ASSERT_TRUE(session->signIn("13900000042", 42, "赵敏"));
    User::instance(true)->init();
    Orvan::NetworkProxy settings;
    settings.type = 1;
    settings.ip = "127.0.0.1";
    settings.port = proxy.port();
    QtOrvanClient::instance()->SetNetworkProxy(settings);

    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    EXPECT_EQ(QNetworkProxy::HttpProxy, QNetworkProxy::applicationProxy().type());
    ASSERT_TRUE(ovtest::waitForAccess(proxy, 1));
    const ovtest::RecordedRequest request = proxy.requests().front();
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ(std::string(kWebUrl) + "/ent/index/access?token=" + ovtest::kEncodedWebToken + "&uid=42",
              ovtest::accessTargets(proxy).front());
    EXPECT_TRUE(ovtest::pageShown(window, "manage-org-through-proxy"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
