/*
 * Tests a tunnel's transfers, time-outs, shutdown and hold on its socket without a network. The
 * tunnel gets one end of a Unix socket pair; the test holds the other, writes whole, damaged or no
 * packets there, and checks what recv or send returns and what last_error says. A failed transfer
 * or a shutdown must leave the tunnel open; close or the last release gives up the descriptor. The
 * last two tests do without the fixture because they watch the descriptor number itself.
 */
#include "sdk/p2ptunnel/packet_io.h"
#include "sdk/p2ptunnel/tunnel_impl.h"

#include "testing/TestTime.h"
#include "testing/ThreadState.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <unistd.h>

namespace tunnel_test {

namespace {

using namespace ov::p2ptunnel;

const char* kId = "0123456789ABCDEF";

// A tunnel over one end of a socket pair; the test plays the peer.
class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
        // The new tunnel has a use count of 0, so this assignment makes the fixture its only
        // owner; pair[0] is closed with the tunnel.
        m_tunnel = new TunnelImpl(0, NET_LAN, kId, pair[0]);
        m_peer = pair[1];
    }
    void TearDown() override
    {
        if (m_peer >= 0)
            ::close(m_peer);
    }
    void peerWrites(const std::string& bytes)
    {
        ASSERT_TRUE(ovtest::sendAll(m_peer, bytes.data(), bytes.size()));
    }

    kqwf::SharedPtr<Tunnel> m_tunnel;
    int m_peer = -1;
};

TEST_F(TunnelTest, startsOpenWithDefaults)
{
    EXPECT_EQ(m_tunnel->use_count(), 1);
    EXPECT_EQ(m_tunnel->timeout(), 30);
    EXPECT_EQ(m_tunnel->kind(), 0);
    EXPECT_EQ(m_tunnel->net_type(), NET_LAN);
    EXPECT_EQ(m_tunnel->last_error(), 0);
    EXPECT_EQ(m_tunnel->user_data(), 0);
    m_tunnel->set_user_data(42);
    EXPECT_EQ(m_tunnel->user_data(), 42);
    EXPECT_FALSE(m_tunnel->is_closed());
}

TEST_F(TunnelTest, twoPacketsInOneWriteComeBackOneEach)
{
    // A recv that took bytes beyond the first packet would lose the start of the second, so recv
    // has to stop at the stated length.
    peerWrites(ovtest::relayPacket(3, 0, kId, "first") + ovtest::relayPacket(4, 1, kId, "2"));
    kqwf::SharedPtr<Packet> p(new_packet(0, "", 0));
    ASSERT_TRUE(m_tunnel->recv(p));
    EXPECT_EQ(p->param1(), 3);
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), "first");
    ASSERT_TRUE(m_tunnel->recv(p));
    EXPECT_EQ(p->param1(), 4);
    EXPECT_EQ(p->type(), 1);
    EXPECT_STREQ(p->transid(), kId);
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), "2");
}

TEST_F(TunnelTest, sentPacketArrivesByteForByte)
{
    kqwf::SharedPtr<Packet> p(new_packet(0, kId, 9));
    std::string payload(1000, '\0');
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values, zero included, so a
    // payload cut at a zero byte would show.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    p->append(payload.data(), uint32_t(payload.size()));
    ASSERT_TRUE(m_tunnel->send(p));
    // 26 header bytes, the four length bytes among them, and 1000 of payload.
    std::string got(1026, '\0');
    ASSERT_TRUE(ovtest::recvAll(m_peer, &got[0], got.size()));
    EXPECT_EQ(got, ovtest::relayPacket(9, 0, kId, payload));
}

struct BrokenCase {
    const char* name;
    std::string bytes;
    bool closeAfter;
};

class TunnelBrokenTest : public TunnelTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(TunnelBrokenTest, failsWithBroken)
{
    peerWrites(GetParam().bytes);
    if (GetParam().closeAfter) {
        ::close(m_peer);
        // Keeps TearDown from closing the same number a second time.
        m_peer = -1;
    }
    kqwf::SharedPtr<Packet> p(new_packet(0, "", 0));
    EXPECT_FALSE(m_tunnel->recv(p));
    EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_BROKEN);
    EXPECT_FALSE(m_tunnel->is_closed()); // the user decides
}

// A packet's length counts its 26-byte header. The first case states 25 (0x19) and supplies all 25
// bytes, so only the length can cause the failure. The third sends 20 of 32 bytes, the fourth two
// of the four length bytes. The explicit sizes keep the zero bytes, at which a literal would
// otherwise end.
INSTANTIATE_TEST_SUITE_P(
    Cases, TunnelBrokenTest,
    ::testing::Values(
        BrokenCase{"lengthBelowHeader", std::string("\x00\x00\x00\x19", 4) + std::string(21, 'x'), false},
        BrokenCase{"lengthAboveLimit", std::string("\x01\x00\x00\x1B", 4), false},
        BrokenCase{"closedMidPacket", ovtest::relayPacket(3, 0, kId, "abcdef").substr(0, 20), true},
        BrokenCase{"closedBeforeLength", std::string("\x00\x00", 2), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelTest, limitIsASetting)
{
    // The limit is not tied to one tunnel, so the old value is put back at the end for the other
    // tests.
    const uint32_t old = set_max_packet_length(40);
    EXPECT_EQ(old, kDefaultMaxPacketLength);
    peerWrites(ovtest::relayPacket(3, 0, kId, std::string(14, 'a')) +
               ovtest::relayPacket(3, 0, kId, std::string(15, 'b')));
    kqwf::SharedPtr<Packet> p(new_packet(0, "", 0));
    EXPECT_TRUE(m_tunnel->recv(p)); // 40 bytes: at the limit
    // 26 + 15 = 41 bytes, one over the limit.
    EXPECT_FALSE(m_tunnel->recv(p));
    EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_BROKEN);
    set_max_packet_length(old);
}

TEST_F(TunnelTest, silentPeerTimesOutAndALaterSuccessKeepsTheError)
{
    m_tunnel->set_timeout(5);
    kqwf::SharedPtr<Packet> p(new_packet(0, "", 0));
    EXPECT_FALSE(m_tunnel->recv(p));
    EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_TIMEOUT);
    peerWrites(ovtest::relayPacket(1, 0, kId));
    EXPECT_TRUE(m_tunnel->recv(p));
    // A success does not clear the error, so last_error tells something about a call only when
    // that call returned false.
    EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_TIMEOUT);
}

struct TimeoutCase {
    const char* name;
    int value;
    int expected;
};

class TunnelTimeoutTest : public TunnelTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TunnelTimeoutTest, takesOnlyOneTo299)
{
    m_tunnel->set_timeout(GetParam().value);
    EXPECT_EQ(m_tunnel->timeout(), GetParam().expected);
}

// Rejected values leave the default of 30 and are not clamped: 300 does not become 299.
INSTANTIATE_TEST_SUITE_P(Values, TunnelTimeoutTest,
                         ::testing::Values(TimeoutCase{"zero", 0, 30}, TimeoutCase{"threeHundred", 300, 30},
                                           TimeoutCase{"negative", -5, 30}, TimeoutCase{"max", 299, 299},
                                           TimeoutCase{"one", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A recv waiting for a silent peer, and a send blocked on a peer that reads
// nothing, return at once when another thread shuts the tunnel down (their
// time-out is a minute here), and so does every later one.
TEST_F(TunnelTest, shutdownEndsABlockedRecvAndSendAtOnce)
{
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "send" : "recv");
        if (sending) {
            // The first round's pair is shut down, so the second needs a fresh one; the assignment
            // in SetUp releases the old tunnel.
            TearDown();
            SetUp();
        }
        m_tunnel->set_timeout(60);
        kqwf::SharedPtr<Packet> p(new_packet(0, kId, 9));
        if (sending) {
            // Large enough to overfill the socket buffers, so that the send has to wait for the
            // peer.
            const std::string payload(8 * 1024 * 1024, 'x');
            p->append(payload.data(), uint32_t(payload.size()));
        }
        // Zero until the task runs; a voluntary context switch after that shows that the thread
        // has begun to wait.
        std::atomic<pid_t> thread{0};
        std::future<bool> done = std::async(std::launch::async, [&] {
            thread = ovtest::currentThreadId();
            return sending ? m_tunnel->send(p) : m_tunnel->recv(p);
        });
        // Waiting for the peer.
        ASSERT_TRUE(ovtest::eventually([&] { return thread != 0 && ovtest::voluntarySwitches(thread) > 0; }));
        EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        m_tunnel->shutdown();
        ASSERT_EQ(done.wait_for(ovtest::scaled(std::chrono::seconds(10))), std::future_status::ready);
        EXPECT_FALSE(done.get());
        EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_BROKEN);
        EXPECT_FALSE(m_tunnel->recv(p));
        EXPECT_FALSE(m_tunnel->send(kqwf::SharedPtr<Packet>(new_packet(0, kId, 1))));
        // The peer sees the end; the socket stays the tunnel's until close.
        char byte;
        // Bytes the blocked send got across come before the end of the stream, so they are drained
        // first. After that 0 means the end, and -1 that it has not arrived yet.
        while (::recv(m_peer, &byte, 1, MSG_DONTWAIT) > 0) {
        }
        EXPECT_TRUE(ovtest::eventually([&] { return ::recv(m_peer, &byte, 1, MSG_DONTWAIT) == 0; }));
        EXPECT_FALSE(m_tunnel->is_closed());
    }
}

TEST_F(TunnelTest, closeTwiceAndUseAfterClose)
{
    EXPECT_EQ(m_tunnel->close(), 0);
    EXPECT_TRUE(m_tunnel->is_closed());
    EXPECT_EQ(m_tunnel->close(), -1);
    kqwf::SharedPtr<Packet> p(new_packet(0, kId, 1));
    EXPECT_FALSE(m_tunnel->send(p));
    // After close the tunnel holds -1 as its descriptor, and a send on that counts as timed out,
    // not as broken.
    EXPECT_EQ(m_tunnel->last_error(), TUNNEL_ERROR_TIMEOUT);
    char byte;
    // The peer's end is non-blocking, so a connection still open would give -1 here.
    EXPECT_EQ(::recv(m_peer, &byte, 1, 0), 0); // the peer sees the end
}

TEST(TunnelSocketZero, descriptorZeroIsASocket)
{
    // A process started without standard input gets descriptor 0 for a socket.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(pair[0], 0);
    {
        kqwf::SharedPtr<Tunnel> tunnel(new TunnelImpl(1, NET_RELAY, kId, 0));
        EXPECT_FALSE(tunnel->is_closed());
        kqwf::SharedPtr<Packet> p(new_packet(1, kId, 4));
        EXPECT_TRUE(tunnel->send(p));
        EXPECT_EQ(tunnel->close(), 0);
    }
    // F_GETFD fails on a number that is not open, which shows that close gave descriptor 0 back.
    EXPECT_EQ(fcntl(0, F_GETFD), -1);
    ::close(pair[1]);
    ::dup2(saved, 0);
    ::close(saved);
}

TEST(TunnelRelease, lastReleaseClosesTheSocket)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Tunnel* tunnel = new TunnelImpl(1, NET_WAN, kId, pair[0]);
    // The count goes from 0 to 1 and back; reaching 0 in release destroys the tunnel, whose
    // destructor closes the socket.
    tunnel->add_ref();
    tunnel->release();
    EXPECT_EQ(fcntl(pair[0], F_GETFD), -1);
    ::close(pair[1]);
}

} // namespace

} // namespace tunnel_test
