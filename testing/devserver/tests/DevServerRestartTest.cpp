// Two clients keep talking while the development server is killed (SIGKILL, as
// a crash ends it) and started again on the same state folder, twice: both
// sign in again by themselves, every message ends sent or failed, every sent
// message reaches the receiver's store, and what was sent while the sender
// was offline goes out once it is back. A long run (label "long").
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/ChildPeer.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace dev_server_restart_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::LineChannel;
using ovtest::waitUntil;

namespace {

const char kPeerVar[] = "ORVAN_DEVSERVER_RESTART_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, sends here
constexpr uint32_t kLi = 10002;    // 13800000002, receives in the child
constexpr int kMessages = 1000;
constexpr int kPaceMs = 20;
// Messages sent before each kill, and how long the server stays away.
const int kKillAt[] = {300, 650};
constexpr int kDownMs = 1500;
// How long a message sent while offline waits for the session before it
// fails (the messaging manager's send wait), less a margin for the check.
constexpr int kSendWaitMs = 14000;

std::string TextOf(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "m-%04d", n);
    return text;
}

// The numbers of the run's messages in the room that the client keeps, and
// (when states is given) each one's read state.
std::set<int> StoredNumbers(RecordingClient& client, const std::string& room,
                            std::map<int, int>* states = nullptr)
{
    std::set<int> numbers;
    for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX)) {
        int n = -1;
        if (std::sscanf(msg.text.c_str(), "m-%d", &n) != 1 || msg.text != TextOf(n))
            continue;
        numbers.insert(n);
        if (states)
            (*states)[n] = msg.read;
    }
    return numbers;
}

// 李娜: signs in, then answers "stored" with the numbers of the run's messages
// she keeps and "logins" with her successful sign-ins.
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 0, peer))
        return failed;
    RecordingClient* client = peer.client.get();
    std::string line;
    parent.send("ok");
    const std::string room = UidToJid(kZhang);
    while (parent.read(line, 120000)) {
        if (line == "stored") {
            std::string list;
            for (int n : StoredNumbers(*client, room))
                list += (list.empty() ? "" : ",") + std::to_string(n);
            parent.send("ok " + list);
        } else if (line == "logins") {
            const bool online = client->DataModel()->GetLoginState() == 4;
            parent.send("ok " + std::to_string(SuccessfulLogins(*client)) +
                        (online ? " online" : " offline"));
        } else if (line == "quit") {
            client->UsrMngr()->Logout(false);
            parent.send("ok");
            return 0;
        } else {
            parent.send("fail " + line);
        }
    }
    return 4;
}

std::set<int> ParseNumbers(const std::string& reply)
{
    std::set<int> numbers;
    if (reply.compare(0, 3, "ok ") != 0)
        return numbers;
    std::istringstream in(reply.substr(3));
    std::string item;
    while (std::getline(in, item, ','))
        numbers.insert(std::stoi(item));
    return numbers;
}

TEST(DevServerRestartTest, clientsComeBackAfterTwoKillsAndNoSentMessageIsLost)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    ovtest::DevServerProcess& server = run.server;
    ChildPeer li(kPeerVar);
    ASSERT_EQ("ok", li.ask("setup " + run.config, 30000));
    std::unique_ptr<RecordingClient> zhang = StartClient(0);
    ASSERT_TRUE(zhang);
    ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000001", kPassword));

    // The server is killed and started again beside the sending, which goes on.
    // Each time, the sender is signed in again soon after the server is back.
    std::atomic<int> sent{0};
    std::atomic<bool> restartsOk{true};
    std::atomic<bool> backInTime{true};
    // When the sender was signed in again after each kill.
    std::mutex backMutex;
    std::vector<std::chrono::steady_clock::time_point> backAt;
    std::thread crashes([&] {
        for (int at : kKillAt) {
            while (sent < at)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int logins = SuccessfulLogins(*zhang);
            server.kill();
            std::this_thread::sleep_for(std::chrono::milliseconds(kDownMs));
            server.start();
            restartsOk = restartsOk && server.waitReady();
            backInTime = backInTime && waitUntil([&] { return SuccessfulLogins(*zhang) > logins; }, 20000);
            std::lock_guard<std::mutex> lock(backMutex);
            backAt.push_back(std::chrono::steady_clock::now());
        }
    });
    const std::string room = UidToJid(kLi);
    std::map<int, std::chrono::steady_clock::time_point> sentOffline;
    for (int n = 0; n < kMessages; ++n) {
        if (zhang->DataModel()->GetLoginState() != 4)
            sentOffline.emplace(n, std::chrono::steady_clock::now());
        zhang->IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, TextOf(n), {});
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMs));
    }
    crashes.join();
    ASSERT_TRUE(restartsOk) << run.log();
    EXPECT_TRUE(backInTime);

    // Both sign in again by themselves, within the back-off of a fresh loss.
    EXPECT_TRUE(waitUntil([&] { return SuccessfulLogins(*zhang) == 3; }, 20000)) << SuccessfulLogins(*zhang);
    EXPECT_TRUE(waitUntil([&] { return li.ask("logins") == "ok 3 online"; }, 20000)) << li.ask("logins");

    // Every message ends sent or failed: none stays sending past its wait.
    std::map<int, int> states;
    EXPECT_TRUE(waitUntil(
        [&] {
            states.clear();
            StoredNumbers(*zhang, room, &states);
            for (const auto& s : states)
                if (s.second == -2)
                    return false;
            return states.size() == static_cast<size_t>(kMessages);
        },
        40000));
    std::set<int> sentOk;
    std::set<int> failed;
    for (const auto& s : states)
        (s.second == -1 ? failed : sentOk).insert(s.first);
    EXPECT_EQ(static_cast<size_t>(kMessages), sentOk.size() + failed.size());

    // What was sent while the sender knew itself offline waited and went out,
    // when the sender was back within the send wait (a loaded machine may
    // take longer to sign in again; those messages fail, as they should).
    EXPECT_FALSE(sentOffline.empty());
    for (const auto& [n, at] : sentOffline) {
        std::lock_guard<std::mutex> lock(backMutex);
        const auto back = std::find_if(backAt.begin(), backAt.end(), [&](const auto& b) { return b > at; });
        if (back != backAt.end() && *back - at < std::chrono::milliseconds(kSendWaitMs)) {
            EXPECT_TRUE(sentOk.count(n)) << TextOf(n) << " was sent while offline and did not go out";
        }
    }

    // Every sent message is in the receiver's store, and nothing else is.
    std::set<int> stored;
    EXPECT_TRUE(waitUntil(
        [&] {
            stored = ParseNumbers(li.ask("stored"));
            for (int n : sentOk)
                if (!stored.count(n))
                    return false;
            return true;
        },
        40000));
    for (int n : sentOk)
        EXPECT_TRUE(stored.count(n)) << TextOf(n) << " was sent but is not stored by the receiver";
    for (int n : stored)
        EXPECT_TRUE(n >= 0 && n < kMessages) << n;
    std::printf("sent %zu, failed %zu, sent while offline %zu, stored %zu\n", sentOk.size(), failed.size(),
                sentOffline.size(), stored.size());

    EXPECT_EQ("ok", li.ask("quit"));
    EXPECT_EQ(0, li.reap(10000));
    zhang.reset();
    EXPECT_EQ(0, server.stop());
}

} // namespace

} // namespace
} // namespace dev_server_restart_test
