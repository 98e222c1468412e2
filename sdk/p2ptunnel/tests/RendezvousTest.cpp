/*
 * Tests the wait in which a creation holds a listener and a relay connection until the peer's
 * packet arrives, together with the cancel table and the connecting to candidate addresses. A
 * socket pair stands in for the relay connection, and the test writes the peer's packets into its
 * far end. wait_connect runs on another thread and changes the fixture's descriptors and packet
 * directly. A transaction has to be added before the wait starts, since an absent one counts as
 * cancelled.
 */
#include "sdk/p2ptunnel/rendezvous.h"

#include "P2pTestKit.h"
#include "base/socket/socket_helpers.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "sdk/p2ptunnel/transactions.h"
#include "sdk/p2ptunnel/tunnel_socket.h"
#include "testing/TestTime.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <unistd.h>

namespace rendezvous_test {

namespace {

using namespace ov::p2ptunnel;

const char* kId = "FEDCBA9876543210";

// A listener and a relay connection as a creation holds them while it waits;
// the test plays the peer on the other end of the relay connection.
class WaitConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_listen = kqwf::bind_tcp_socket("127.0.0.1", 0);
        ASSERT_GE(m_listen, 0);
        // An accept with no connection pending must return at once, because the same thread also
        // has to watch the relay.
        kqwf::set_nonblocking(m_listen, true);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
        m_relay = pair[0];
        m_peer = pair[1];
        // The listener was bound to port 0, so the port the system picked is read back here.
        m_port = local_port(m_listen);
    }
    void TearDown() override
    {
        for (int* fd : {&m_listen, &m_relay, &m_peer, &m_lan, &m_wan})
            close_tunnel_socket(*fd);
        // The transaction table outlives the fixture. Removing both sides keeps a cancel flag from
        // reaching the next test, which uses the same id.
        remove_transaction(kId, 0);
        remove_transaction(kId, 1);
    }
    // The lambda captures this, so the wait works on the members themselves. allowed is copied as
    // a pointer, so the caller's vector must outlive the wait.
    std::future<bool> startWait(char side, int budget, const std::vector<std::string>* allowed = nullptr)
    {
        return std::async(std::launch::async, [=] {
            return wait_connect(kId, m_relay, m_listen, m_lan, m_wan, m_packet, side, budget, allowed);
        });
    }
    void peerSends(uint16_t step)
    {
        const std::string bytes = ovtest::relayPacket(step, 1, kId);
        ASSERT_TRUE(ovtest::sendAll(m_peer, bytes.data(), bytes.size()));
    }
    // Reports whether the wait has ended within the limit, without taking the result; the test
    // still calls get().
    static bool finishes(std::future<bool>& wait)
    {
        return wait.wait_for(ovtest::scaled(std::chrono::seconds(10))) == std::future_status::ready;
    }

    p2ptest::RootLog m_log;
    int m_listen = -1;
    int m_relay = -1;
    int m_peer = -1;
    int m_lan = -1;
    int m_wan = -1;
    uint16_t m_port = 0;
    kqwf::SharedPtr<Packet> m_packet{new_packet(0, kId, 0)};
};

TEST_F(WaitConnectTest, lanConnectionClosesTheListener)
{
    add_transaction(kId, 0);
    auto wait = startWait(0, 0);
    int first = ovtest::connectLoopback(m_port);
    ASSERT_GE(first, 0);
    // Waits until the first connection has its slot, so that the next one really comes second. It
    // also stops when the wait ends early, which would otherwise loop forever.
    while (m_lan < 0 && wait.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    int second = ovtest::connectLoopback(m_port); // refused or never accepted
    peerSends(2);
    ASSERT_TRUE(finishes(wait));
    EXPECT_TRUE(wait.get());
    EXPECT_EQ(m_packet->param1(), 2);
    EXPECT_GE(m_lan, 0);
    EXPECT_EQ(m_wan, -1);
    EXPECT_EQ(m_listen, -1);
    // Two connects but one accept: the listener is closed as soon as a direct connection is held.
    EXPECT_EQ(m_log.count("accept new fd("), 1);
    EXPECT_TRUE(m_log.has({"read data from relay after peer connect finished."}));
    close_tunnel_socket(first);
    close_tunnel_socket(second);
}

TEST_F(WaitConnectTest, relayDataFirstGivesOneMoreAcceptPass)
{
    add_transaction(kId, 1);
    // Sent before the wait begins, so the relay is already readable on the first pass and no
    // direct connection has been made.
    peerSends(3);
    auto wait = startWait(1, 0);
    ASSERT_TRUE(finishes(wait));
    // The peer's packet alone makes the wait succeed; the creation can still go on over the relay.
    EXPECT_TRUE(wait.get());
    EXPECT_EQ(m_packet->param1(), 3);
    EXPECT_EQ(m_listen, -1);
    EXPECT_EQ(m_log.count("we accept 0 connection, but read remote data from relay"), 1);
    EXPECT_EQ(m_log.count("has read from relay, and connection=0, try last accept"), 1);
}

TEST_F(WaitConnectTest, failedRelayReadFails)
{
    add_transaction(kId, 0);
    // A length field of 5 is below the 26 bytes of the smallest packet, so the read is rejected.
    // The listener must be closed on this path too.
    ASSERT_TRUE(ovtest::sendAll(m_peer, "\x00\x00\x00\x05", 4));
    auto wait = startWait(0, 0);
    ASSERT_TRUE(finishes(wait));
    EXPECT_FALSE(wait.get());
    EXPECT_EQ(m_listen, -1);
}

TEST_F(WaitConnectTest, budgetEndsTheWait)
{
    add_transaction(kId, 0);
    auto wait = startWait(0, 100);
    ASSERT_TRUE(finishes(wait));
    EXPECT_FALSE(wait.get());
    // Running out of budget returns false just as a cancel does, and the unset flag is what tells
    // them apart.
    EXPECT_FALSE(transaction_cancelled(kId, 0));
}

TEST_F(WaitConnectTest, unannouncedPeerIsClosed)
{
    add_transaction(kId, 1);
    const std::vector<std::string> allowed{"198.51.100.4"};
    auto wait = startWait(1, 0, &allowed);
    int intruder = ovtest::connectLoopback(m_port);
    ASSERT_GE(intruder, 0);
    char byte;
    EXPECT_EQ(::recv(intruder, &byte, 1, 0), 0); // closed by the waiting side
    // Turning a stranger away does not end the wait; it goes on until the peer's packet arrives,
    // with the lan slot still empty.
    peerSends(3);
    ASSERT_TRUE(finishes(wait));
    EXPECT_TRUE(wait.get());
    EXPECT_EQ(m_lan, -1);
    EXPECT_TRUE(m_log.has({"refuse connection from unannounced peer (127.0.0.1:"}));
    close_tunnel_socket(intruder);
}

// A wait on one side and a cancel aimed at some side and id; cancels says whether the two should
// meet.
struct CancelCase {
    const char* name;
    char waitSide;
    char cancelSide;
    const char* cancelId;
    bool cancels;
};

class CancelTest : public WaitConnectTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, onlyTheSameSideAndIdCancels)
{
    const CancelCase& c = GetParam();
    add_transaction(kId, c.waitSide);
    auto wait = startWait(c.waitSide, 0);
    // The cancel may run before or after the other thread enters the wait. Both orders work, since
    // the transaction was added first and can hold the flag.
    cancel_create_tunnel(c.cancelSide, c.cancelId);
    if (c.cancels) {
        ASSERT_TRUE(finishes(wait));
        EXPECT_FALSE(wait.get());
        EXPECT_TRUE(transaction_cancelled(kId, c.waitSide));
        return;
    }
    // Still pending after 300 ms means the cancel missed. The packet sent below then ends the wait
    // in the normal way.
    EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_FALSE(transaction_cancelled(kId, c.waitSide));
    peerSends(2);
    ASSERT_TRUE(finishes(wait));
    EXPECT_TRUE(wait.get());
}

// In lowBitOnly, side 2 has its lowest bit clear (2 & 1 = 0), so it cancels side 0.
INSTANTIATE_TEST_SUITE_P(Sides, CancelTest,
                         ::testing::Values(CancelCase{"launching", 0, 0, kId, true},
                                           CancelCase{"accepting", 1, 1, kId, true},
                                           CancelCase{"lowBitOnly", 0, 2, kId, true},
                                           CancelCase{"otherSide", 0, 1, kId, false},
                                           CancelCase{"unknownId", 0, 0, "0000000000000000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cancel is final: the peer's packet waiting on the relay does not carry
// the wait past it.
TEST_F(WaitConnectTest, aCancelWinsOverThePeersPacket)
{
    add_transaction(kId, 0);
    cancel_create_tunnel(0, kId);
    // Both the flag and the packet are in place before the wait starts, so the order in which it
    // checks them decides the result.
    peerSends(2);
    auto wait = startWait(0, 0);
    ASSERT_TRUE(finishes(wait));
    EXPECT_FALSE(wait.get());
}

TEST(TransactionTable, cancelOfAnAbsentIdLeavesNoFlag)
{
    const char* id = "AAAAAAAAAAAAAAAA";
    EXPECT_TRUE(transaction_cancelled(id, 0)); // absent
    // Cancelling an absent id stores nothing, so the entry added next starts clear. Once set, the
    // flag survives a repeated add and goes away only with remove_transaction.
    cancel_create_tunnel(0, id);
    add_transaction(id, 0);
    EXPECT_FALSE(transaction_cancelled(id, 0));
    cancel_create_tunnel(0, id);
    add_transaction(id, 0); // present: keeps its flag
    EXPECT_TRUE(transaction_cancelled(id, 0));
    remove_transaction(id, 0);
    add_transaction(id, 0);
    EXPECT_FALSE(transaction_cancelled(id, 0));
    remove_transaction(id, 0);
}

TEST(ConnectCandidates, eachSlotEndsConnectedOrEmpty)
{
    p2ptest::RootLog log;
    ovtest::LoopbackAcceptor peer([](int) {});
    const int refused = ovtest::unusedLoopbackPort();
    int good = -1;
    int bad = -1;
    // One address that accepts and one that refuses, tried in a single call. When it returns, the
    // good slot holds a connected descriptor and the refused one is -1, not a half-open socket.
    connect_candidates({{&good, p2ptest::endpoint("127.0.0.1", peer.port())},
                        {&bad, p2ptest::endpoint("127.0.0.1", refused)}},
                       2000);
    EXPECT_GE(good, 0);
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(peer_address(good), "127.0.0.1");
    close_tunnel_socket(good);
}

} // namespace

} // namespace rendezvous_test
