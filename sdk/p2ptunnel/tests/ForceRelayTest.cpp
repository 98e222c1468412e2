/*
 * Checks that with the relay forced both ends settle on it and a packet crosses it unchanged. The
 * creation runs in a forked child, and the parent learns the outcome from the exit status alone.
 * That is why the checks in the child return a text for the first mismatch instead of using gtest
 * assertions, whose failures would stay in the child.
 */
#include "CreationKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace force_relay_test {

namespace {

using namespace ov::p2ptunnel;
using namespace p2ptest;

const char* kId = "F0F0F0F0F0F0F0F0";

// Both ends with the force-relay flag set; "" when all went as expected,
// else what did not.
std::string relayedCreation()
{
    RootLog log;
    LoopbackNetworkInfo network;
    Servers servers;
    Reports launched;
    Reports accepted;
    // Set before either side starts, so both choose under the flag; on loopback they would
    // otherwise connect directly.
    force2userelay();
    std::thread launcher(
        [&] { create_launch_tunnel(kId, servers.stunEndpoint(), onLaunch, &launched, nullptr); });
    if (!launched.waitFor(TUNNEL_ADDRESSES_READY)) {
        cancel_create_tunnel(0, kId);
        // A std::thread destroyed while joinable terminates the process, so the cancel ends the
        // launcher's wait and the join follows before returning.
        launcher.join();
        return "no addresses";
    }
    // Blocks this thread until the accepting side is done, while the launcher works on the other.
    create_accept_tunnel(kId, servers.stunEndpoint(), launched.turn, launched.wan, launched.lan, onAccept,
                         &accepted, nullptr);
    launcher.join();
    if (!launched.tunnel || !accepted.tunnel)
        return "no tunnel";
    if (launched.tunnel->net_type() != NET_RELAY || accepted.tunnel->net_type() != NET_RELAY)
        return "net type " + std::to_string(launched.tunnel->net_type()) + "/" +
               std::to_string(accepted.tunnel->net_type());
    if (!log.has({"i chose, best tunnel index=4, net_type=2"}))
        return "no choice of the relay in the log";

    kqwf::SharedPtr<Packet> out(new_packet(0, kId, 11));
    out->append("through the relay", 17);
    kqwf::SharedPtr<Packet> in(new_packet(1, "", 0));
    if (!launched.tunnel->send(out) || !accepted.tunnel->recv(in) ||
        std::string(in->data(), in->size()) != std::string(out->data(), out->size()))
        return "packet not passed on unchanged";

    std::string steps;
    for (const auto& r : servers.relay.forwarded())
        steps += std::to_string(r.param1) + " ";
    // Traced: 2 is the address packet going out and coming back, 3 the choice, 4 its
    // acknowledgement and 11 the test packet.
    return steps == "2 2 3 4 11 " ? "" : "relayed steps " + steps;
}

// The flag is process-wide and never cleared, so the creation runs in a child
// process of its own whatever else this program runs.
TEST(ForceRelayTest, bothEndsTakeTheRelay)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string failure = relayedCreation();
        if (!failure.empty())
            std::fprintf(stderr, "forced relay: %s\n", failure.c_str());
        std::fflush(stderr);
        // _exit skips exit handlers and stdio flushing, so output buffered before the fork is not
        // written twice. This is also why stderr is flushed by hand first.
        _exit(failure.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this has to hold before
    // WEXITSTATUS means anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's line above";
}

} // namespace

} // namespace force_relay_test
