/*
 * Tests how one side prepares its network: it asks the STUN server for its wan address and the
 * relay's address, listens on the port that made the query, and registers at the relay. The
 * fixture makes the fake STUN server name the fake relay, so init() passes through both. Results
 * land in m_net, and after a failed registration or relay connection both descriptors there must
 * be -1. The return code separates a refused registration (-2) from failed discovery or connection
 * (-1).
 */
#include "sdk/p2ptunnel/local_net.h"

#include "P2pTestKit.h"
#include "sdk/p2ptunnel/tunnel_socket.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace local_net_test {

namespace {

using namespace ov::p2ptunnel;
using ovtest::FakeRelayServer;
using ovtest::FakeStunServer;

const char* kId = "0123456789ABCDEF";

class LocalNetTest : public ::testing::Test {
protected:
    // The relay's port is known once the relay member is constructed, so the STUN reply is filled
    // in here.
    void SetUp() override { m_stun.setTurn("127.0.0.1", m_relay.port()); }
    // turn receives the relay address that was found; override, when given, is used for the
    // registration in its place.
    int init(char side, endpoint_type* turn = nullptr, const endpoint_type* override = nullptr)
    {
        return init_local_net(p2ptest::endpoint("127.0.0.1", m_stun.port()), side, kId, m_net, turn,
                              override);
    }
    void TearDown() override
    {
        close_tunnel_socket(m_net.listen_fd);
        close_tunnel_socket(m_net.relay_fd);
    }

    p2ptest::RootLog m_log;
    FakeRelayServer m_relay;
    FakeStunServer m_stun;
    LocalNet m_net;
};

TEST_F(LocalNetTest, registersAtTheTurnAddress)
{
    // Filled with wrong values first, so the checks prove that both ip and port are overwritten.
    endpoint_type turn = p2ptest::endpoint("junk", 1);
    ASSERT_EQ(init(0, &turn), 0);
    EXPECT_STREQ(turn.ip, "127.0.0.1");
    EXPECT_EQ(turn.port, m_relay.port());
    EXPECT_EQ(m_net.wan_ip, "127.0.0.1");
    EXPECT_NE(m_net.wan_port, 0);
    EXPECT_GE(m_net.listen_fd, 0);
    EXPECT_GE(m_net.relay_fd, 0);
    EXPECT_EQ(local_port(m_net.listen_fd), m_net.lan_port);

    const auto got = m_relay.received();
    ASSERT_EQ(got.size(), 1u);
    // 26 bytes are the 10-byte header plus the 16-character id, so a registration carries no
    // payload.
    EXPECT_EQ(got[0].length, 26u);
    EXPECT_EQ(got[0].param1, 1);
    EXPECT_EQ(got[0].param2, 0);
    EXPECT_EQ(got[0].type, 0);
    EXPECT_EQ(got[0].transid, kId);
    EXPECT_TRUE(m_log.has({"[INFO]", "detected wan (127.0.0.1:"}));
}

TEST_F(LocalNetTest, theListenerTakesTheQueryPort)
{
    // The port seen by the address server is the one the listener reuses.
    ASSERT_EQ(init(1), 0);
    // Nothing translates ports on loopback, so the port the server saw equals the local one. The
    // connect below then proves that something is listening there.
    EXPECT_EQ(m_net.wan_port, m_net.lan_port);
    int client = ovtest::connectLoopback(m_net.lan_port);
    EXPECT_GE(client, 0);
    close_tunnel_socket(client);
}

TEST_F(LocalNetTest, overrideReplacesTheTurnAddress)
{
    // The STUN server still names m_relay, so its empty record shows that the override won. The
    // side passed to init, 1, arrives as the packet type.
    FakeRelayServer other;
    const endpoint_type override = p2ptest::endpoint("127.0.0.1", other.port());
    ASSERT_EQ(init(1, nullptr, &override), 0);
    EXPECT_TRUE(m_relay.received().empty());
    ASSERT_EQ(other.received().size(), 1u);
    EXPECT_EQ(other.received()[0].type, 1);
}

TEST_F(LocalNetTest, refusedRegistrationIsMinusTwo)
{
    // The connection itself succeeds here and the registration is turned down, which gives -2
    // rather than -1.
    m_relay.setAnswer(0, FakeRelayServer::Answer::Refuse);
    EXPECT_EQ(init(0), -2);
    EXPECT_EQ(m_net.listen_fd, -1);
    EXPECT_EQ(m_net.relay_fd, -1);
    const std::string line =
        "register to relay server (127.0.0.1:" + std::to_string(m_relay.port()) + ") error read rep";
    EXPECT_TRUE(m_log.has({line}));
}

TEST_F(LocalNetTest, unreachableRelayIsMinusOne)
{
    // Replaces the address set in SetUp with a port nobody listens on. Discovery works and the
    // connect fails, and the log line tells this -1 from that of a failed discovery.
    m_stun.setTurn("127.0.0.1", ovtest::unusedLoopbackPort());
    EXPECT_EQ(init(0), -1);
    EXPECT_EQ(m_net.relay_fd, -1);
    EXPECT_EQ(m_net.listen_fd, -1);
    EXPECT_TRUE(m_log.has({"cant connect to relay server (127.0.0.1:"}));
}

// One malformed STUN reply; name becomes the suffix of the generated test's name.
struct ReplyCase {
    const char* name;
    std::string reply;
};

class StunReplyTest : public LocalNetTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(StunReplyTest, badReplyFailsDiscovery)
{
    m_stun.setReply(GetParam().reply);
    EXPECT_EQ(init(0), -1);
    // A bad reply has to stop the set-up before anything is sent to the relay.
    EXPECT_TRUE(m_relay.received().empty());
    const std::string line = "detect wan ip failed, stun server:: 127.0.0.1:" + std::to_string(m_stun.port());
    EXPECT_TRUE(m_log.has({line}));
}

// The replies lack the second address, are empty, lack parentheses, or carry a 60-character
// address in either place. The long ones have the right shape, so they show that an oversized
// address is refused rather than cut.
INSTANTIATE_TEST_SUITE_P(
    Replies, StunReplyTest,
    ::testing::Values(ReplyCase{"onlyWan", "(127.0.0.1:4000)"}, ReplyCase{"empty", ""},
                      ReplyCase{"noParentheses", "127.0.0.1:4000 127.0.0.1:5000"},
                      ReplyCase{"longWan", "(" + std::string(60, '1') + ":4000)(127.0.0.1:5000)"},
                      ReplyCase{"longTurn", "(127.0.0.1:4000)(" + std::string(60, 'a') + ":5000)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetTest, silentServerFailsDiscovery)
{
    m_stun.setMode(FakeStunServer::Mode::Silent);
    EXPECT_EQ(init(0), -1);
    // One query means that silence is not answered with a retry.
    EXPECT_EQ(m_stun.queries(), 1);
}

TEST_F(LocalNetTest, serverHoldingTheConnectionStillAnswers)
{
    // The reply is read until the server stops sending for 5 seconds.
    m_stun.setMode(FakeStunServer::Mode::ReplyAndHold);
    EXPECT_EQ(init(0), 0);
    EXPECT_EQ(m_relay.received().size(), 1u);
}

TEST_F(LocalNetTest, detectWanReadsBothAddressesAndThePort)
{
    // These addresses belong to ranges reserved for documentation. With four different values, a
    // mix-up between wan and turn or between the ports would show. lanPort is not in the reply; it
    // comes from the querying socket.
    m_stun.setReply("(198.51.100.7:4321)(203.0.113.9:3478)");
    std::string wan;
    std::string turn;
    uint16_t wanPort = 0;
    uint16_t lanPort = 0;
    uint16_t turnPort = 0;
    ASSERT_TRUE(detect_wan("127.0.0.1", uint16_t(m_stun.port()), wan, wanPort, lanPort, &turn, &turnPort));
    EXPECT_EQ(wan, "198.51.100.7");
    EXPECT_EQ(wanPort, 4321);
    EXPECT_EQ(turn, "203.0.113.9");
    EXPECT_EQ(turnPort, 3478);
    EXPECT_NE(lanPort, 0);
}

TEST_F(LocalNetTest, unreachableServerFailsDiscovery)
{
    std::string wan;
    uint16_t wanPort = 0;
    uint16_t lanPort = 0;
    // Null turn outputs are accepted from a caller that has no use for the relay address.
    EXPECT_FALSE(detect_wan("127.0.0.1", uint16_t(ovtest::unusedLoopbackPort()), wan, wanPort, lanPort,
                            nullptr, nullptr));
    EXPECT_TRUE(wan.empty());
}

} // namespace

} // namespace local_net_test
