/*
 * Runs whole tunnel creations in one process, launching and accepting sides on separate threads
 * against local STUN and relay servers. The launcher has to report its addresses before an
 * acceptor can start, because those turn, wan and lan endpoints are the acceptor's offer. The
 * tests then join the threads and compare the exact sequence of reported codes, which ends in 0 on
 * success or a negative number on failure. The final test stands apart and checks the generator of
 * transaction ids.
 */
#include "CreationKit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <future>
#include <memory>
#include <mutex>

namespace creation_test {

namespace {

using namespace ov::p2ptunnel;
using namespace p2ptest;

const char* kId = "00112233445566AA";

// Both ends of a creation in this process, each on its own thread as the
// file transfer manager runs them.
class CreationTest : public ::testing::Test {
protected:
    void launch(const char* id = kId)
    {
        // The lambda copies the id pointer but reaches the servers and reports through this, so
        // the thread has to be joined before the fixture goes away.
        m_launcher = std::thread(
            [=] { create_launch_tunnel(id, m_servers.stunEndpoint(), onLaunch, &m_launched, nullptr); });
    }
    // Accepts with the offer the launching side reported.
    void accept(const char* id = kId)
    {
        ASSERT_TRUE(m_launched.waitFor(TUNNEL_ADDRESSES_READY));
        // Copied on the test's thread before the acceptor starts, so the new thread works on its
        // own values while the launcher may still be reporting into m_launched.
        const endpoint_type turn = m_launched.turn, wan = m_launched.wan, lan = m_launched.lan;
        m_acceptor = std::thread([=] {
            create_accept_tunnel(id, m_servers.stunEndpoint(), turn, wan, lan, onAccept, &m_accepted,
                                 nullptr);
        });
    }
    void TearDown() override
    {
        // The joinable check lets this run twice, once through join() in a test body and again
        // from gtest, and skips an acceptor that was never started.
        for (std::thread* t : {&m_launcher, &m_acceptor})
            if (t->joinable())
                t->join();
    }
    void join() { TearDown(); }

    RootLog m_log;
    LoopbackNetworkInfo m_network;
    Servers m_servers;
    Reports m_launched;
    Reports m_accepted;
    std::thread m_launcher;
    std::thread m_acceptor;
};

TEST_F(CreationTest, directTunnelOnLoopback)
{
    launch();
    accept();
    join();
    // Code 2 appears on the launching side alone; the accepting side goes from 1 straight to 3.
    EXPECT_EQ(m_launched.all(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(m_accepted.all(), (std::vector<int>{1, 3, 0}));
    EXPECT_STREQ(m_launched.lan.ip, "127.0.0.1");
    EXPECT_STREQ(m_launched.turn.ip, "127.0.0.1");
    EXPECT_EQ(m_launched.turn.port, m_servers.relay.port());
    ASSERT_TRUE(m_launched.tunnel && m_accepted.tunnel);
    EXPECT_EQ(m_launched.tunnel->net_type(), NET_LAN);
    EXPECT_EQ(m_accepted.tunnel->net_type(), NET_LAN);
    EXPECT_EQ(m_launched.tunnel->kind(), 0);
    EXPECT_EQ(m_accepted.tunnel->kind(), 1);
    EXPECT_TRUE(m_log.has({"i chose, best tunnel index=1, net_type=0"}));
    EXPECT_TRUE(m_log.has({"remote told me, best tunnel index=1"}));

    // The 7 in param1 marks this packet, so the relay check at the end can tell it from the steps
    // of the creation itself.
    kqwf::SharedPtr<Packet> out(new_packet(0, kId, 7));
    std::string payload(1000, '\0');
    // 31 is odd, so the bytes run through 256 different values (5, 36, 67 and so on), zero
    // included, before repeating. A shifted, cut or zero-terminated copy would therefore show.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 31 + 5);
    out->append(payload.data(), uint32_t(payload.size()));
    ASSERT_TRUE(m_launched.tunnel->send(out));
    kqwf::SharedPtr<Packet> in(new_packet(1, "", 0));
    ASSERT_TRUE(m_accepted.tunnel->recv(in));
    // The comparison covers header and id as well as the payload; the receiving packet began with
    // an empty id and param1 0.
    EXPECT_EQ(std::string(in->data(), in->size()), std::string(out->data(), out->size()));
    // Nothing of the tunnel's traffic went through the relay.
    for (const auto& r : m_servers.relay.forwarded())
        EXPECT_NE(r.param1, 7);
}

TEST_F(CreationTest, shortTransidEndsAtOnce)
{
    // 15 characters, one short of a full id. The creation ends before it contacts either server,
    // hence the zero counts below.
    launch("0123456789ABCDE");
    join();
    EXPECT_EQ(m_launched.all(), (std::vector<int>{1, -6}));
    EXPECT_EQ(m_servers.relay.connections(), 0);
    EXPECT_EQ(m_servers.stun.queries(), 0);
    EXPECT_TRUE(m_log.has({"send::initializ local net error."}));

    // A null id takes the same early exit on the accepting side, so the call can run on the test's
    // own thread without blocking it.
    create_accept_tunnel(nullptr, m_servers.stunEndpoint(), {}, {}, {}, onAccept, &m_accepted, nullptr);
    EXPECT_EQ(m_accepted.all(), (std::vector<int>{1, -6}));
    EXPECT_EQ(m_servers.relay.connections(), 0);
}

TEST_F(CreationTest, cancelledLaunchEndsWithMinusSeven)
{
    launch();
    // The cancel has to come after this report, since cancelling an id that is not in the
    // transaction table leaves no flag behind.
    ASSERT_TRUE(m_launched.waitFor(TUNNEL_WAITING));
    cancel_create_tunnel(0, kId);
    join();
    EXPECT_EQ(m_launched.all(), (std::vector<int>{1, 2, 3, -7}));
    EXPECT_FALSE(m_launched.tunnel);
}

// An offer accepted after the relay's read time-out (30 s, one here) still
// meets its launching side, which the relay keeps registered while it waits.
TEST_F(CreationTest, anAcceptorComingAfterTheRelaysReadTimeOutStillMeetsTheLauncher)
{
    // The relay says when a read time-out has passed on a waiting connection.
    struct Told {
        std::promise<void> waited;
        // The hook may run more than once, and a second set_value on the same promise would throw.
        std::once_flag once;
    };
    // Shared with the hook because the relay belongs to the fixture and outlives this test body,
    // so a late call must still find the promise alive.
    const auto told = std::make_shared<Told>();
    std::future<void> waited = told->waited.get_future();
    m_servers.relay.setReadTimeoutMs(1000);
    m_servers.relay.setIdleHook(
        [told](const std::string&, int, int) { std::call_once(told->once, [&] { told->waited.set_value(); }); });
    launch();
    ASSERT_TRUE(m_launched.waitFor(TUNNEL_WAITING));
    ASSERT_EQ(waited.wait_for(ovtest::scaled(std::chrono::seconds(60))), std::future_status::ready);
    accept();
    join();
    EXPECT_EQ(m_launched.all(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(m_accepted.all(), (std::vector<int>{1, 3, 0}));
}

TEST_F(CreationTest, badStunReplyIsMinusOne)
{
    // One address in parentheses where discovery needs two, so the creation ends before it reports
    // any addresses.
    m_servers.stun.setReply("(127.0.0.1:1)");
    launch();
    join();
    EXPECT_EQ(m_launched.all(), (std::vector<int>{1, -1}));
}

TEST_F(CreationTest, refusedAcceptorRegistrationIsMinusFive)
{
    // Only side 1 is refused; the launcher still registers and can report the offer that accept()
    // waits for.
    m_servers.relay.setAnswer(1, ovtest::FakeRelayServer::Answer::Refuse);
    launch();
    accept();
    // The launcher is left waiting for a peer here. The cancel at the end of the test lets the
    // join in TearDown return.
    m_acceptor.join();
    EXPECT_EQ(m_accepted.all(), (std::vector<int>{1, -5}));
    EXPECT_TRUE(m_log.has({"accepter:: launcher had cancel the transaction."}));
    cancel_create_tunnel(0, kId);
}

TEST(CreateTransid, sixteenUpperHexWithoutTerminator)
{
    char buffer[20];
    // 'Z' is not a hex digit, so a position left unwritten among the first 16 fails the check, and
    // the 'Z' surviving at index 16 proves that no terminator was written.
    std::memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(create_transid(buffer), buffer);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(buffer[i])) && !std::islower(buffer[i]))
            << buffer[i];
    EXPECT_EQ(buffer[16], 'Z');
    char other[20] = {0};
    create_transid(other);
    EXPECT_NE(std::string(buffer, 16), std::string(other, 16));
}

} // namespace

} // namespace creation_test
