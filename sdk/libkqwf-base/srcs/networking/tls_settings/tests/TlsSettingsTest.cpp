/*
 * Checks that the verify settings are stored process-wide and that applying them sets the verify
 * mode of a TLS context. Applying takes the settings as an argument, so most tests leave the
 * stored ones alone.
 */
#include "networking/tls_settings/tls_settings.h"

#include "testing/net/TestCa.h"

#include <asio/ssl/context.hpp>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

namespace tls_settings_test {
namespace {

using kqwf::TlsVerifySettings;

namespace {

struct TlsSettingsTest : ::testing::Test {
    // Restores the defaults, on which checksAreOnByDefault relies whatever the order of the tests.
    void TearDown() override { kqwf::set_tls_verify_settings(TlsVerifySettings()); }
    // A new context for each test, so a verify mode or CA loaded by one isn't seen by another.
    asio::ssl::context context{asio::ssl::context::tlsv12_client};
};

} // namespace

TEST_F(TlsSettingsTest, checksAreOnByDefault)
{
    TlsVerifySettings settings = kqwf::tls_verify_settings();
    EXPECT_TRUE(settings.verify_peer);
    EXPECT_TRUE(settings.ca_file.empty());
    EXPECT_TRUE(kqwf::apply_tls_verify_settings(context, settings));
    EXPECT_EQ(SSL_CTX_get_verify_mode(context.native_handle()), SSL_VERIFY_PEER);
}

TEST_F(TlsSettingsTest, storedSettingsAreReadBack)
{
    // Storing only keeps the values and doesn't open the file, so a made-up path will do.
    kqwf::set_tls_verify_settings({false, "/some/ca.pem"});
    EXPECT_FALSE(kqwf::tls_verify_settings().verify_peer);
    EXPECT_EQ(kqwf::tls_verify_settings().ca_file, "/some/ca.pem");
}

TEST_F(TlsSettingsTest, explicitOffSwitchDisablesVerification)
{
    EXPECT_TRUE(kqwf::apply_tls_verify_settings(context, {false, ""}));
    EXPECT_EQ(SSL_CTX_get_verify_mode(context.native_handle()), SSL_VERIFY_NONE);
}

TEST_F(TlsSettingsTest, caFileIsLoadedOrReportedMissing)
{
    ovtest::TestCa ca;
    EXPECT_TRUE(kqwf::apply_tls_verify_settings(context, {true, ca.caCertPath()}));
    // The path is inside the test CA's own folder, under a name expected not to exist. The failure
    // is reported by the return value, not by an exception.
    EXPECT_FALSE(kqwf::apply_tls_verify_settings(context, {true, ca.folder() + "/missing.pem"}));
}

} // namespace
} // namespace tls_settings_test
