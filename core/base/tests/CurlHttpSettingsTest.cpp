/*
 * Checks the holder of proxy and TLS settings: its defaults, that values which were set come back
 * from the getters, and that a reader on one thread gets proxy fields that belong together while
 * another thread rewrites them. Each test builds its own settings object, so no state passes
 * between them.
 */
#include "core/base/CurlHttpSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace curl_http_settings_test {

namespace {

TEST(CurlHttpSettingsTest, defaultsAreNoProxyAndVerifiedTls)
{
    CurlHttpSettings settings;
    EXPECT_FALSE(settings.Proxy().enabled);
    EXPECT_TRUE(settings.Tls().verify);
    EXPECT_TRUE(settings.Tls().caFile.empty());
}

TEST(CurlHttpSettingsTest, storesProxyAndTlsSettings)
{
    CurlHttpSettings settings;
    settings.SetProxy("10.0.0.1", 1080, "u", "p");
    settings.EnableProxy(true);
    settings.SetVerifyTls(false);
    settings.SetCaFile("/etc/ca.pem");
    const CurlProxySettings proxy = settings.Proxy();
    EXPECT_TRUE(proxy.enabled);
    EXPECT_EQ(proxy.host, "10.0.0.1");
    EXPECT_EQ(proxy.port, 1080);
    EXPECT_EQ(proxy.user, "u");
    EXPECT_EQ(proxy.password, "p");
    EXPECT_FALSE(settings.Tls().verify);
    EXPECT_EQ(settings.Tls().caFile, "/etc/ca.pem");
}

TEST(CurlHttpSettingsTest, readersNeverSeeHalfWrittenProxy)
{
    CurlHttpSettings settings;
    // 200 characters exceed the inline buffer of the common std::string implementations, so the
    // writes alternate between short and heap-held text.
    const std::string longHost(200, 'h');
    settings.SetProxy("a", 1, "ua", "pa");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            if (i % 2)
                settings.SetProxy("a", 1, "ua", "pa");
            else
                settings.SetProxy(longHost, 2, "ub", "pb");
        }
        done = true;
    });
    int mixed = 0;
    while (!done) {
        // One call copies all four fields; asking the settings again for each field could mix two
        // writes.
        const CurlProxySettings p = settings.Proxy();
        const bool first = p.host == "a" && p.port == 1 && p.user == "ua" && p.password == "pa";
        const bool second = p.host == longHost && p.port == 2 && p.user == "ub" && p.password == "pb";
        // Host "a" with port 2, for example, matches neither set and adds 1.
        mixed += first || second ? 0 : 1;
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace

} // namespace curl_http_settings_test
