/*
 * Checks the defaults, text limits and proxy type rule of the server options, using plain values
 * and no network.
 */
#include "networking/server_options/server_options.h"

#include <gtest/gtest.h>

#include <string>

namespace server_options_test {
namespace {

using kqwf::ProxyInfo;
using kqwf::ServerAddress;
using kqwf::ServerOptions;

namespace {

// One proxy type passed to set() and the type expected to be stored.
struct TypeCase {
    int given;
    int stored;
};

class ServerOptionsProxyType : public ::testing::TestWithParam<TypeCase> {};

} // namespace

TEST_P(ServerOptionsProxyType, setStoresSocks4OrSocks5AndEnables)
{
    ProxyInfo proxy;
    proxy.set("proxy.local", 1080, GetParam().given, "u", "p");
    EXPECT_TRUE(proxy.enabled);
    EXPECT_EQ(proxy.type, GetParam().stored);
    EXPECT_STREQ(proxy.address.host, "proxy.local");
    EXPECT_EQ(proxy.address.port, 1080);
    EXPECT_STREQ(proxy.user, "u");
    EXPECT_STREQ(proxy.password, "p");
}

// Only 4 selects SOCKS4. The values 0, 1 and 6 lie outside the two known types and must be stored
// as 5.
INSTANTIATE_TEST_SUITE_P(ServerOptionsTest, ServerOptionsProxyType,
                         ::testing::Values(TypeCase{4, 4}, TypeCase{5, 5}, TypeCase{0, 5}, TypeCase{1, 5},
                                           TypeCase{6, 5}));

TEST(ServerOptionsTest, defaultProxyIsDisabledSocks5)
{
    ProxyInfo proxy;
    EXPECT_FALSE(proxy.enabled);
    EXPECT_EQ(proxy.type, 5);
    EXPECT_STREQ(proxy.address.host, "");
    EXPECT_EQ(proxy.address.port, 0);
    EXPECT_STREQ(proxy.user, "");
    EXPECT_STREQ(proxy.password, "");
}

// Each field has 50 bytes and needs one for the terminator, so 49 characters fit. The 50-character
// user is the shortest text that is cut; the 60-character host and 80-character password go well
// past the limit.
TEST(ServerOptionsTest, longTextsAreCutToFortyNineCharacters)
{
    ServerAddress address;
    address.set(std::string(60, 'h').c_str(), 443);
    EXPECT_EQ(std::string(address.host), std::string(49, 'h'));
    ProxyInfo proxy;
    proxy.set("p", 1, 5, std::string(50, 'u').c_str(), std::string(80, 'w').c_str());
    EXPECT_EQ(std::string(proxy.user), std::string(49, 'u'));
    EXPECT_EQ(std::string(proxy.password), std::string(49, 'w'));
}

// Exercises the hand-written copy constructor, which copies the host as text rather than as a
// whole array.
TEST(ServerOptionsTest, copyKeepsHostAndPort)
{
    ServerAddress address;
    address.set("example.org", 8080);
    ServerAddress copy(address);
    EXPECT_STREQ(copy.host, "example.org");
    EXPECT_EQ(copy.port, 8080);
}

// This constructor sets only the server, leaving the proxy at its disabled default.
TEST(ServerOptionsTest, hostAndPortFormHasNoProxy)
{
    ServerOptions options("127.0.0.1", 9000);
    EXPECT_FALSE(options.proxy.enabled);
    EXPECT_STREQ(options.server.host, "127.0.0.1");
    EXPECT_EQ(options.server.port, 9000);
}

} // namespace
} // namespace server_options_test
