/*
 * Runs one real creator on a thread while the test plays the other side through the relay, which
 * allows wrong, missing or late steps that a real peer would not produce. In the normal exchange
 * the acceptor sends its addresses as NET_INFO, the launcher passes them back and sends
 * BEST_TUNNEL with a one-byte index, and the acceptor replies with BEST_TUNNEL_ACK. The tests
 * break off or distort this at a chosen point and compare the reported codes and log lines.
 */
#include "CreationKit.h"

#include <gtest/gtest.h>

namespace scripted_peer_test {

namespace {

using namespace ov::p2ptunnel;
using namespace p2ptest;
using Record = ovtest::FakeRelayServer::Record;

const char* kId = "5566778899AABBCC";

// One real creator against a peer that the test plays on the relay connection.
class ScriptedPeerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Tests that join the creator themselves leave it not joinable, and joining it again would
        // throw.
        if (m_creator.joinable())
            m_creator.join();
    }
    // An accepting side with an offer whose direct addresses lead nowhere.
    void startAcceptor()
    {
        const endpoint_type turn = endpoint("127.0.0.1", m_servers.relay.port());
        const endpoint_type wan = endpoint("127.0.0.3", 0);
        const endpoint_type lan = endpoint("127.0.0.2", uint16_t(ovtest::unusedLoopbackPort()));
        const endpoint_type stun = m_servers.stunEndpoint();
        // The endpoints are copied into the thread because they are locals of this function; the
        // reports are reached through this and live as long as the fixture.
        m_creator = std::thread(
            [=] { create_accept_tunnel(kId, stun, turn, wan, lan, onAccept, &m_reports, nullptr); });
    }
    void startLauncher()
    {
        const endpoint_type stun = m_servers.stunEndpoint();
        m_creator = std::thread([=] { create_launch_tunnel(kId, stun, onLaunch, &m_reports, nullptr); });
    }
    // The launching side's part up to its choice: NET_INFO passed back.
    void passNetInfoBack(RelayPeer& launcher)
    {
        Record info;
        ASSERT_TRUE(launcher.read(info));
        ASSERT_EQ(info.param1, NET_INFO);
        // The payload goes back unchanged. Until it arrives the acceptor does not move on to
        // waiting for the choice.
        ASSERT_TRUE(launcher.send(NET_INFO, info.payload));
    }

    RootLog m_log;
    LoopbackNetworkInfo m_network;
    Servers m_servers;
    Reports m_reports;
    std::thread m_creator;
};

// The packet sent in place of a proper choice, with the final code and the log line it must cause.
struct ChoiceCase {
    const char* name;
    uint16_t step;
    std::string payload;
    int code;
    const char* line;
};

class AcceptorChoiceTest : public ScriptedPeerTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AcceptorChoiceTest, badChoiceEndsTheAcceptor)
{
    RelayPeer launcher(m_servers.relay.port(), 0, kId);
    ASSERT_TRUE(launcher.registered());
    startAcceptor();
    passNetInfoBack(launcher);
    ASSERT_TRUE(launcher.send(GetParam().step, GetParam().payload));
    m_creator.join();
    // The acceptor got as far as waiting, code 3, before the bad packet ended it.
    EXPECT_EQ(m_reports.all(), (std::vector<int>{1, 3, GetParam().code}));
    EXPECT_TRUE(m_log.has({GetParam().line}));
    EXPECT_FALSE(m_reports.tunnel);
}

// 255 would be -1 in a signed char and could slip under an upper bound, 5 is one past the relay's
// index 4, and noIndex has no byte to read. Index 0 is in range but has no connection here, so it
// fails later, on fd -1. Its payload is built as std::string(1, '\0') because a "\0" literal would
// convert to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Choices, AcceptorChoiceTest,
    ::testing::Values(
        ChoiceCase{"index255", BEST_TUNNEL, "\xFF", -2, "recv:: adapter fd index error "},
        ChoiceCase{"index5", BEST_TUNNEL, "\x05", -2, "recv:: adapter fd index error "},
        ChoiceCase{"noIndex", BEST_TUNNEL, "", -2, "recv:: adapter fd index error "},
        ChoiceCase{"indexWithoutConnection", BEST_TUNNEL, std::string(1, '\0'), -2,
                   "recv:: best runnel fd=-1 "},
        ChoiceCase{"wrongStep", NET_INFO, "", -3,
                   "recv::read from relay error, i should get remote address, message packet type(2)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedPeerTest, relayChoiceKeepsTheRelayConnection)
{
    RelayPeer launcher(m_servers.relay.port(), 0, kId);
    ASSERT_TRUE(launcher.registered());
    startAcceptor();
    passNetInfoBack(launcher);
    // Index 4 is the relay, the one choice that works here, as the offered direct addresses lead
    // nowhere.
    ASSERT_TRUE(launcher.send(BEST_TUNNEL, "\x04"));
    Record ack;
    ASSERT_TRUE(launcher.read(ack));
    EXPECT_EQ(ack.param1, BEST_TUNNEL_ACK);
    EXPECT_EQ(ack.type, 1);
    m_creator.join();
    ASSERT_TRUE(m_reports.tunnel);
    EXPECT_EQ(m_reports.tunnel->net_type(), NET_RELAY);
    // Sent on the connection used for the handshake, so its arrival shows that the acceptor's
    // registered relay connection has itself become the tunnel.
    ASSERT_TRUE(launcher.send(9, "over the relay"));
    kqwf::SharedPtr<Packet> in(new_packet(1, "", 0));
    ASSERT_TRUE(m_reports.tunnel->recv(in));
    EXPECT_EQ(std::string(in->payload(), in->payload_size()), "over the relay");
}

TEST_F(ScriptedPeerTest, cancelledAcceptorEndsWithMinusSeven)
{
    RelayPeer launcher(m_servers.relay.port(), 0, kId);
    ASSERT_TRUE(launcher.registered());
    startAcceptor();
    passNetInfoBack(launcher);
    ASSERT_TRUE(m_reports.waitFor(TUNNEL_WAITING));
    // The flag stays set until the wait for the choice looks at it.
    cancel_create_tunnel(1, kId);
    m_creator.join();
    EXPECT_EQ(m_reports.all(), (std::vector<int>{1, 3, -7}));
}

// A cancel ends a creation at once at whatever step it waits for the peer
// or the relay (30 s and 10 s there), not only in its wait for the peer's
// first packet: its connection to the relay is shut down.
class CancelAnyStepTest : public ScriptedPeerTest {
protected:
    // Waiting for the report with a short limit comes before the join, because the join alone
    // would also succeed after a full time-out and hide a cancel that did nothing.
    void cancelAndExpect(char side, const std::vector<int>& codes)
    {
        cancel_create_tunnel(side, kId);
        // Far less than the waits it was in.
        ASSERT_TRUE(m_reports.waitFor(TUNNEL_CANCELLED, 5));
        m_creator.join();
        EXPECT_EQ(m_reports.all(), codes);
        EXPECT_FALSE(m_reports.tunnel);
    }
};

TEST_F(CancelAnyStepTest, acceptorWaitingForItsAddressesToComeBack)
{
    RelayPeer launcher(m_servers.relay.port(), 0, kId);
    ASSERT_TRUE(launcher.registered());
    startAcceptor();
    Record info;
    // Reading the addresses proves that the acceptor has sent them. They are not passed back,
    // which holds it at the step under test.
    ASSERT_TRUE(launcher.read(info));
    ASSERT_EQ(info.param1, NET_INFO);
    cancelAndExpect(1, {1, 3, -7});
}

TEST_F(CancelAnyStepTest, launcherWaitingForTheAnswerToItsChoice)
{
    startLauncher();
    ASSERT_TRUE(m_reports.waitFor(TUNNEL_WAITING));
    RelayPeer acceptor(m_servers.relay.port(), 1, kId);
    ASSERT_TRUE(acceptor.registered());
    // Port 0 in both addresses leaves the launcher no direct connection to make, so it moves on to
    // its choice.
    ASSERT_TRUE(acceptor.send(NET_INFO, "(127.0.0.3:0)(127.0.0.2:0)"));
    Record echo, choice;
    // The launcher's two packets arrive in order on one connection, so the echo must be read
    // before the choice. The choice then stays unanswered, which keeps the launcher waiting.
    ASSERT_TRUE(acceptor.read(echo));
    ASSERT_TRUE(acceptor.read(choice));
    ASSERT_EQ(choice.param1, BEST_TUNNEL);
    cancelAndExpect(0, {1, 2, 3, -7});
}

TEST_F(CancelAnyStepTest, launcherWaitingForTheRelayToAnswerItsRegistration)
{
    m_servers.relay.setAnswer(0, ovtest::FakeRelayServer::Answer::Silent);
    startLauncher();
    // Cancels only once the relay has seen the registration, so the launcher is known to have sent
    // it and to be without an answer.
    ASSERT_TRUE(ovtest::eventually([&] {
        for (const Record& r : m_servers.relay.received())
            if (r.param1 == REGISTER && r.transid == kId)
                return true;
        return false;
    }));
    // Neither 2 nor 3 has been reported yet: the addresses are announced only after the relay has
    // answered.
    cancelAndExpect(0, {1, -7});
}

// A first packet from the accepting side that the launcher must reject, with the expected code and
// log line.
struct NetInfoCase {
    const char* name;
    uint16_t step;
    std::string payload;
    int code;
    const char* line;
};

class LauncherNetInfoTest : public ScriptedPeerTest, public ::testing::WithParamInterface<NetInfoCase> {};

TEST_P(LauncherNetInfoTest, badNetInfoEndsTheLauncher)
{
    startLauncher();
    // The launcher must have reached its wait, so that codes 2 and 3 are certain to precede the
    // error.
    ASSERT_TRUE(m_reports.waitFor(TUNNEL_WAITING));
    RelayPeer acceptor(m_servers.relay.port(), 1, kId);
    ASSERT_TRUE(acceptor.registered());
    ASSERT_TRUE(acceptor.send(GetParam().step, GetParam().payload));
    m_creator.join();
    EXPECT_EQ(m_reports.all(), (std::vector<int>{1, 2, 3, GetParam().code}));
    EXPECT_TRUE(m_log.has({GetParam().line}));
}

// In hundredBytes the two addresses are well formed, 16 characters each, and 68 spaces bring the
// payload to 100, so its length alone causes the refusal. A bad payload gives -2, while a packet
// of the wrong step gives -3.
INSTANTIATE_TEST_SUITE_P(
    NetInfo, LauncherNetInfoTest,
    ::testing::Values(
        NetInfoCase{"oneAddress", NET_INFO, "(127.0.0.1:4000)", -2, "send::get remote net info error"},
        NetInfoCase{"hundredBytes", NET_INFO, "(127.0.0.1:4000)(127.0.0.1:5000)" + std::string(68, ' '), -2,
                    "send::get remote net info error"},
        NetInfoCase{"longAddress", NET_INFO, "(" + std::string(60, '7') + ":1)(127.0.0.1:2)", -2,
                    "send::get remote net info error"},
        NetInfoCase{"wrongStep", BEST_TUNNEL, "\x01", -3,
                    "wait connect:: read remote packet type error, message packet type(3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedPeerTest, launcherIgnoresAConnectionFromAnUnannouncedAddress)
{
    startLauncher();
    ASSERT_TRUE(m_reports.waitFor(TUNNEL_ADDRESSES_READY));
    // The port is readable once the addresses have been reported, and the launcher is then already
    // listening on it.
    const uint16_t listening = m_reports.lan.port;
    // A third host gets in first; the peer then announces other addresses.
    int intruder = ovtest::connectLoopback(listening);
    ASSERT_GE(intruder, 0);
    RelayPeer acceptor(m_servers.relay.port(), 1, kId);
    ASSERT_TRUE(acceptor.registered());
    // Port 0 and an unused port make the launcher's own connects fail too, so the relay is the
    // only tunnel left.
    const std::string info = "(127.0.0.3:0)(127.0.0.2:" + std::to_string(ovtest::unusedLoopbackPort()) + ")";
    ASSERT_TRUE(acceptor.send(NET_INFO, info));
    Record echo;
    ASSERT_TRUE(acceptor.read(echo));
    EXPECT_EQ(echo.payload, info);
    Record choice;
    ASSERT_TRUE(acceptor.read(choice));
    EXPECT_EQ(choice.param1, BEST_TUNNEL);
    EXPECT_EQ(choice.payload, "\x04"); // the relay, not the intruder's connection
    // The launcher completes its creation only after this acknowledgement.
    ASSERT_TRUE(acceptor.send(BEST_TUNNEL_ACK));
    m_creator.join();
    ASSERT_TRUE(m_reports.tunnel);
    EXPECT_EQ(m_reports.tunnel->net_type(), NET_RELAY);
    char byte;
    // 0 means end of stream: the launcher closed the stranger's connection instead of leaving it
    // open beside the tunnel.
    EXPECT_EQ(::recv(intruder, &byte, 1, 0), 0);
    ::close(intruder);
}

} // namespace

} // namespace scripted_peer_test
