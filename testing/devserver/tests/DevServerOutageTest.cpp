// Two clients through an outage of the development server (killed as a crash
// ends it, then started again on its state folder): the user sets "online"
// while the server is gone, which leaves the reconnecting session to come back
// by itself. Messages in flight at the kill and those sent during the outage
// arrive exactly once and end sent, and a message kept for the account while it
// was away comes with the offline list of its own sign-in.
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/ChildPeer.h"
#include "testing/StateFile.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dev_server_outage_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::LineChannel;
using ovtest::waitUntil;
using Clock = std::chrono::steady_clock;

const char kPeerVar[] = "ORVAN_DEVSERVER_OUTAGE_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, here
constexpr uint32_t kLi = 10002;    // 13800000002, in the child
const char kWhileAway[] = "kept while away";
// Messages sent before the kill (the last ones are in flight when it comes),
// during the outage, and after the return.
constexpr int kBefore = 60;
constexpr int kDuring = 20;
constexpr int kAfter = 20;
constexpr int kMessages = kBefore + kDuring + kAfter;

std::atomic<bool> g_network{true};

std::string TextOf(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "o-%04d", n);
    return text;
}

// The run's message numbers in a room, once per stored message, with their read states.
std::multimap<int, int> Stored(RecordingClient& client, const std::string& room)
{
    std::multimap<int, int> stored;
    for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX)) {
        int n = -1;
        if (std::sscanf(msg.text.c_str(), "o-%d", &n) == 1 && msg.text == TextOf(n))
            stored.emplace(n, msg.read);
    }
    return stored;
}

// 李娜: signs in, then "keep" sends 张伟 a message once she is signed in again
// and answers when the server took it; "stored" answers the numbers of the
// run's messages she keeps, one per stored message; "count <text>" how many
// stored messages from 张伟 have that text.
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 0, peer))
        return failed;
    RecordingClient& client = *peer.client;
    const std::string room = UidToJid(kZhang);
    return ServePeer(parent, peer, [&](const std::string& line) -> std::string {
        if (line == "keep") {
            if (!waitUntil([&] { return client.DataModel()->GetLoginState() == 4; }, 30000))
                return "fail offline";
            return SendTaken(client, room, kWhileAway) ? "ok" : "fail not taken";
        }
        if (line.compare(0, 6, "count ") == 0) {
            int count = 0;
            for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX))
                count += msg.text == line.substr(6) ? 1 : 0;
            return "ok " + std::to_string(count);
        }
        if (line == "stored") {
            std::string list;
            for (const auto& entry : Stored(client, room))
                list += (list.empty() ? "" : ",") + std::to_string(entry.first);
            return "ok " + list;
        }
        return std::string();
    });
}

std::map<int, int> CountNumbers(const std::string& reply)
{
    std::map<int, int> counts;
    if (reply.compare(0, 3, "ok ") != 0)
        return counts;
    std::istringstream in(reply.substr(3));
    std::string item;
    while (std::getline(in, item, ','))
        ++counts[std::stoi(item)];
    return counts;
}

std::vector<Orvan::ERROR_CODE> LoginResults(RecordingClient& client)
{
    std::vector<Orvan::ERROR_CODE> results;
    for (auto* event : client.events(OrvanEvent::LOGIN_RESULT))
        results.push_back(event->ErrorCode());
    return results;
}

// 李娜 signed in in the child and 张伟 here, with the product's wait for the
// server's answer to a message; none when either could not sign in.
std::unique_ptr<RecordingClient> SignInBoth(ServerRun& run, ChildPeer& li)
{
    if (li.ask("setup " + run.config, 30000) != "ok")
        return nullptr;
    std::unique_ptr<RecordingClient> zhang = StartClient(0);
    if (!zhang || SignIn(*zhang, "13800000001", kPassword) != Orvan::OK)
        return nullptr;
    return zhang;
}

// "Online" as the user sets it: returns at once and leaves the lost session,
// and the state the account shows, as they are.
void SetOnline(RecordingClient& client)
{
    const auto before = Clock::now();
    client.UsrMngr()->LoginByPassword();
    // Not behind the network: a bound that stops a call that waits for it.
    EXPECT_LT(Clock::now() - before, ovtest::scaled(std::chrono::seconds(10)));
    EXPECT_EQ(5, client.DataModel()->GetLoginState());
    EXPECT_TRUE(IMClient::Instance()->IsAutoReconnect());
}

TEST(DevServerOutageTest, onlineDuringTheOutageLeavesTheSessionToComeBackAndEveryMessageArrivesOnce)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    ovtest::DevServerProcess& server = run.server;
    ChildPeer li(kPeerVar);
    std::unique_ptr<RecordingClient> zhang = SignInBoth(run, li);
    ASSERT_TRUE(zhang);
    // The network of this client is held down for a moment after the restart.
    IMClientSettings settings = FastImSettings();
    settings.tlsServerName.clear();
    settings.networkCheck = [] { return g_network.load(); };
    IMClient::Instance()->SetSettings(settings);
    const std::string room = UidToJid(kLi);

    // The kill comes right after the last of these: some are still unanswered.
    int n = 0;
    for (; n < kBefore; ++n)
        zhang->IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, TextOf(n), {});
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return zhang->DataModel()->GetLoginState() == 5; }, 15000));
    SetOnline(*zhang);
    for (; n < kBefore + kDuring; ++n)
        zhang->IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, TextOf(n), {});

    // Back, but this account stays away until 李娜 has left it a message.
    g_network = false;
    server.start();
    ASSERT_TRUE(server.waitReady()) << run.log();
    SetOnline(*zhang);
    ASSERT_EQ("ok", li.ask("keep", 70000));
    g_network = true;
    ASSERT_TRUE(waitUntil([&] { return zhang->DataModel()->GetLoginState() == 4; }, 15000));
    // The message kept while away comes with the offline list its own sign-in asks for.
    EXPECT_TRUE(waitUntil([&] { return HoldsText(*zhang, room, kWhileAway); }, 15000));
    // Signed in by itself: one more successful login result, and no failure.
    const std::vector<Orvan::ERROR_CODE> logins = LoginResults(*zhang);
    EXPECT_EQ((std::vector<Orvan::ERROR_CODE>{Orvan::OK, Orvan::OK}), logins);
    const auto again = Clock::now();
    zhang->UsrMngr()->LoginByPassword();
    EXPECT_LT(Clock::now() - again, ovtest::scaled(std::chrono::seconds(10)));
    EXPECT_EQ(4, zhang->DataModel()->GetLoginState());

    for (; n < kMessages; ++n)
        zhang->IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, TextOf(n), {});
    // Every message ends sent: none is left sending, and none failed.
    std::multimap<int, int> sent;
    EXPECT_TRUE(waitUntil(
        [&] {
            sent = Stored(*zhang, room);
            for (const auto& s : sent)
                if (s.second == -2)
                    return false;
            return sent.size() == static_cast<size_t>(kMessages);
        },
        40000));
    for (const auto& s : sent)
        EXPECT_EQ(0, s.second) << TextOf(s.first) << " shows " << s.second;
    // The receiver keeps each exactly once.
    std::map<int, int> received;
    EXPECT_TRUE(waitUntil(
        [&] {
            received = CountNumbers(li.ask("stored"));
            return received.size() == static_cast<size_t>(kMessages);
        },
        40000));
    for (int m = 0; m < kMessages; ++m)
        EXPECT_EQ(1, received[m]) << TextOf(m);
    EXPECT_EQ(static_cast<size_t>(kMessages), received.size());

    EXPECT_EQ("ok", li.ask("quit"));
    EXPECT_EQ(0, li.reap(10000));
    zhang.reset();
    EXPECT_EQ(0, server.stop());
}

// Bytes that reached this machine for the server on that port and that it has
// not read: the receive queues of its connections (/proc/net/tcp).
bool UnreadBytesFor(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':');
        const size_t split = queues.find(':');
        if (colon == std::string::npos || split == std::string::npos || state != "01")
            continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
            std::stoul(queues.substr(split + 1), nullptr, 16) > 0)
            return true;
    }
    return false;
}

// The server hangs, the message is written to it and waits unread, and the
// server dies: once it is back the message goes out again, is delivered once
// and shows sent.
TEST(DevServerOutageTest, messageWrittenToAServerThatDiesBeforeAnsweringIsDeliveredOnceAndShownSent)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    ChildPeer li(kPeerVar);
    std::unique_ptr<RecordingClient> zhang = SignInBoth(run, li);
    ASSERT_TRUE(zhang);
    const int imPort = ovtest::StateFile(run.state.file("ports.json")).load().get("im", 0).asInt();
    ASSERT_NE(0, imPort);

    run.server.freeze();
    const std::string text = "written before the crash";
    const std::string id = zhang->IMMngr()->SendTextMsg(UidToJid(kLi), Orvan::ROOM_TYPE_CHAT, text, {}).first;
    ASSERT_TRUE(waitUntil([&] { return UnreadBytesFor(imPort); }, 15000));
    run.server.kill();
    run.server.start();
    ASSERT_TRUE(run.server.waitReady()) << run.log();

    Orvan::RoomMsg msg;
    EXPECT_TRUE(
        waitUntil([&] { return zhang->DataModel()->GetMsgDB().GetMsg(id, msg) && msg.read != -2; }, 30000));
    EXPECT_EQ(0, msg.read);
    EXPECT_TRUE(waitUntil([&] { return li.ask("count " + text) == "ok 1"; }, 30000))
        << li.ask("count " + text);
    EXPECT_EQ("ok", li.ask("quit"));
    EXPECT_EQ(0, li.reap(10000));
    zhang.reset();
    EXPECT_EQ(0, run.server.stop());
}

} // namespace
} // namespace dev_server_outage_test
