/*
 * Runs webPageProxy over a table of stored proxy types and an in-use flag, and checks which proxy
 * web pages get. Type 0 gives none whatever the flag says; types 1, 2 and 3 give a SOCKS5 proxy
 * just when the flag is set. Address and login are the same in each case, so only type and flag
 * vary.
 */
#include "client/dialogs/WebProxy.h"
#include "core/db/NetworkProxy.h"

#include <gtest/gtest.h>

namespace web_proxy_test {

namespace {

struct ProxyCase {
    const char* name;
    int type;
    bool socksInUse;
    bool socks5;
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
    const WebPageProxy proxy = webPageProxy(settings, GetParam().socksInUse);
    ASSERT_EQ(GetParam().socks5, proxy.socks5);
    // Without a SOCKS5 proxy the other fields are left unchecked, so their content is no part of
    // what is tested.
    if (!proxy.socks5)
        return;
    EXPECT_EQ("proxy.example", proxy.host);
    EXPECT_EQ(8118, proxy.port);
    EXPECT_EQ("me", proxy.user);
    EXPECT_EQ("secret", proxy.password);
}

// The lambda makes each name part of a test's name, so names must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(WebProxyTest, WebProxyTest,
                         ::testing::Values(ProxyCase{"none", 0, false, false},
                                           ProxyCase{"noneWhileSocksInUse", 0, true, false},
                                           // A stored proxy not in use is not applied.
                                           ProxyCase{"httpNotInUse", 1, false, false},
                                           ProxyCase{"httpInUseGoesAsSocks", 1, true, true},
                                           ProxyCase{"socksInUse", 2, true, true},
                                           ProxyCase{"socksNotNeeded", 2, false, false},
                                           ProxyCase{"otherTypeInUseGoesAsSocks", 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace web_proxy_test
