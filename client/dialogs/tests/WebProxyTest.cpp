#include "client/dialogs/WebProxy.h"
#include "core/db/NetworkProxy.h"

#include <gtest/gtest.h>

namespace web_proxy_test {

namespace {

struct ProxyCase {
    const char* name;
    int type;
    bool socksInUse;
    QNetworkProxy::ProxyType expected;
};

class WebProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(WebProxyTest, pagesFollowTheConfiguredType)
{
    Orvan::NetworkProxy settings;
    settings.type = GetParam().type;
    settings.ip = "proxy.example";
    settings.port = 8118;
    settings.user = "me";
    settings.password = "secret";
    const QNetworkProxy proxy = webPageProxy(settings, GetParam().socksInUse);
    ASSERT_EQ(GetParam().expected, proxy.type());
    if (proxy.type() == QNetworkProxy::NoProxy)
        return;
    EXPECT_EQ("proxy.example", proxy.hostName());
    EXPECT_EQ(8118, proxy.port());
    EXPECT_EQ("me", proxy.user());
    EXPECT_EQ("secret", proxy.password());
}

INSTANTIATE_TEST_SUITE_P(
    WebProxyTest, WebProxyTest,
    ::testing::Values(ProxyCase{"none", 0, false, QNetworkProxy::NoProxy},
                      ProxyCase{"noneWhileSocksInUse", 0, true, QNetworkProxy::NoProxy},
                      // A stored proxy not in use is not applied.
                      ProxyCase{"httpNotInUse", 1, false, QNetworkProxy::NoProxy},
                      ProxyCase{"httpInUseGoesAsSocks", 1, true, QNetworkProxy::Socks5Proxy},
                      ProxyCase{"socksInUse", 2, true, QNetworkProxy::Socks5Proxy},
                      ProxyCase{"socksNotNeeded", 2, false, QNetworkProxy::NoProxy},
                      ProxyCase{"otherTypeInUseGoesAsSocks", 3, true, QNetworkProxy::Socks5Proxy}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace web_proxy_test
