// The development server goes down as a server does, ending each client's
// stream cleanly ("</stream:stream>", then the socket closes), and comes back
// on its state folder: both clients show offline while it is away, sign in
// again by themselves and deliver to each other.
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/ChildPeer.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include <string>

namespace dev_server_stream_end_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::LineChannel;
using ovtest::waitUntil;

const char kPeerVar[] = "ORVAN_DEVSERVER_STREAM_END_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, here
constexpr uint32_t kLi = 10002;    // 13800000002, in the child
constexpr int kOnline = 4;
constexpr int kOffline = 5;

// 李娜: "state" answers her login state and successful sign-ins, "holds
// <text>" whether a message from 张伟 with that text is stored, "send <text>"
// sends him the text and answers once the server took it.
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 0, peer))
        return failed;
    RecordingClient& client = *peer.client;
    const std::string room = UidToJid(kZhang);
    return ServePeer(parent, peer, [&](const std::string& line) -> std::string {
        if (line == "state")
            return "ok " + std::to_string(client.DataModel()->GetLoginState()) + " " +
                   std::to_string(SuccessfulLogins(client));
        if (line.compare(0, 6, "holds ") == 0)
            return HoldsText(client, room, line.substr(6)) ? "ok yes" : "ok no";
        if (line.compare(0, 5, "send ") == 0)
            return SendTaken(client, room, line.substr(5)) ? "ok" : "fail not taken";
        return std::string();
    });
}

TEST(DevServerStreamEndTest, serverEndingTheStreamsCleanlyLeavesBothOfflineUntilTheySignInAgainByThemselves)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    ChildPeer li(kPeerVar);
    ASSERT_EQ("ok", li.ask("setup " + run.config, 30000));
    std::unique_ptr<RecordingClient> zhang = StartClient(0);
    ASSERT_TRUE(zhang);
    ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000001", kPassword));
    ASSERT_EQ(li.ask("state"), "ok 4 1");

    // Stopped, it ends every stream: both learn the session is over.
    ASSERT_EQ(0, run.server.stop()) << run.log();
    EXPECT_TRUE(zhang->waitFor(OrvanEvent::SESSION_OFFLINE, 1, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return zhang->DataModel()->GetLoginState() == kOffline; }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return li.ask("state") == "ok 5 1"; }, kWaitMs)) << li.ask("state");

    run.server.start();
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    EXPECT_TRUE(waitUntil([&] { return SuccessfulLogins(*zhang) == 2; }, 30000)) << SuccessfulLogins(*zhang);
    EXPECT_TRUE(waitUntil([&] { return zhang->DataModel()->GetLoginState() == kOnline; }, kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return li.ask("state") == "ok 4 2"; }, 30000)) << li.ask("state");

    // Both deliver again.
    ASSERT_TRUE(SendTaken(*zhang, UidToJid(kLi), "after the end"));
    EXPECT_TRUE(waitUntil([&] { return li.ask("holds after the end") == "ok yes"; }, kWaitMs));
    ASSERT_EQ("ok", li.ask("send back again", 40000));
    EXPECT_TRUE(waitUntil([&] { return HoldsText(*zhang, UidToJid(kLi), "back again"); }, kWaitMs));

    EXPECT_EQ("ok", li.ask("quit"));
    EXPECT_EQ(0, li.reap(10000));
    zhang.reset();
    EXPECT_EQ(0, run.server.stop());
}

} // namespace
} // namespace dev_server_stream_end_test
