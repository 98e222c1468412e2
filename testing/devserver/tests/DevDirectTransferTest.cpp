// Direct files between two signed-in clients through the development server
// (orvan-devserver as its own program): 张伟 offers a file here, 李娜 plays the
// receiver in a child process (the IM session is one per process). A cancel
// before she accepts is final, a sign-out during the send ends both sides in
// their own accounts, an offer accepted after the relay's read time-out still
// arrives, and so does a file sent after the server was killed and started
// again.
#include "core/client/UserMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileMngr.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "testing/ChildPeer.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include "common/util/FsFileInfo.h"

#include <dirent.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

namespace dev_direct_transfer_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::LineChannel;
using ovtest::waitUntil;

namespace {

const char kPeerVar[] = "ORVAN_DEV_DIRECT_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, signs in here
constexpr uint32_t kLi = 10002;    // 13800000002, receives in the child
// One direct chunk is 3 MiB less its 4-byte count.
constexpr size_t kChunk = 3145728 - 4;

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4099);
    return bytes;
}

// The names in a folder, space-separated.
std::string entriesOf(const std::string& folder)
{
    std::string names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names += std::string(names.empty() ? "" : " ") + entry->d_name;
        closedir(dir);
    }
    return names;
}

std::string rowText(const Orvan::FileInfo& row)
{
    return row.id == 0 ? "none" : std::to_string(row.finished) + " " + std::to_string(row.error_type);
}

// 李娜's receiver can be held on its first data: the next progress report of
// an armed gate waits (bounded) until it is released.
struct Gate {
    void onEvent(const OrvanEvent& e)
    {
        if (e.Type() != OrvanEvent::P2P_FT_RECV)
            return;
        const Orvan::P2PFtInfo& info = static_cast<const P2PFtRecvEvent&>(e).info;
        std::unique_lock<std::mutex> lock(mutex);
        if (!armed || info.state != 21 || info.percent <= 0)
            return;
        armed = false;
        held = true;
        changed.notify_all();
        changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)), [&] { return released; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool released = false;
};

Gate gate;

// 李娜's row of the message, and the offer event of its transfer.
bool findOffer(RecordingClient& client, const std::string& msgId, Orvan::FileInfo& row,
               Orvan::P2PFtRecvInfo& offer)
{
    row = Orvan::FileInfo();
    client.DataModel()->GetMsgDB().GetFileInfoByMsgId(msgId, row);
    if (row.id == 0)
        return false;
    for (const P2PFtRecvEvent* e : client.events<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV))
        if (e->info.state == 0 && e->info.trans_id == row.trans_id)
            offer = e->info;
    return !offer.trans_id.empty();
}

// 李娜: answers each line of the parent with "ok ..." (or "fail <line>").
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 300, peer, [](const OrvanEvent& e) { gate.onEvent(e); }))
        return failed;
    RecordingClient& client = *peer.client;
    const std::string inbox = peer.folders->dataFolder() + "/inbox";
    p2pfile::makeFolder(inbox, false);
    const std::string zhang = UidToJid(kZhang);
    return ServePeer(parent, peer, [&](const std::string& line) -> std::string {
        std::istringstream in(line);
        std::string cmd, arg;
        in >> cmd;
        std::getline(in >> std::ws, arg);
        Orvan::FileInfo row;
        Orvan::P2PFtRecvInfo offer;
        if (cmd == "row") {
            client.DataModel()->GetMsgDB().GetFileInfoByMsgId(arg, row);
            return "ok " + rowText(row);
        }
        if (cmd == "offer") // waits for the offer of the message
            return waitUntil([&] { return findOffer(client, arg, row, offer); }, kWaitMs) ? "ok " + offer.trans_id
                                                                                            : "";
        if (cmd == "accept") { // as the chat window's "接收" does
            if (!findOffer(client, arg, row, offer))
                return "";
            FileMngr* files = client.FTMngr();
            return files->recvOnlineFile(arg, zhang, inbox, inbox, false, offer.file_path, offer.trans_id,
                                         static_cast<uint64_t>(offer.file_size), files->GetP2pCh(row.id),
                                         false) == 0
                       ? "ok"
                       : "";
        }
        if (cmd == "end") {
            const Orvan::P2PFtInfo end = DirectEnd(client, OrvanEvent::P2P_FT_RECV, arg, 60000);
            return "ok " + std::to_string(end.state) + " " + std::to_string(end.error);
        }
        if (cmd == "expect") // a text of 张伟's in their chat
            return waitUntil(
                       [&] {
                           for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(zhang, 0, INT64_MAX))
                               if (msg.text == arg)
                                   return true;
                           return false;
                       },
                       kWaitMs)
                       ? "ok"
                       : "";
        if (cmd == "logins") // successful sign-ins, and whether signed in now
            return "ok " + std::to_string(SuccessfulLogins(client)) +
                   (client.DataModel()->GetLoginState() == 4 ? " online" : " offline");
        if (cmd == "inbox")
            return "ok [" + entriesOf(inbox) + "]";
        if (cmd == "check") { // the received file holds the pattern of that size
            const std::string name = arg.substr(0, arg.find(' '));
            const size_t size = std::strtoull(arg.substr(name.size()).c_str(), nullptr, 10);
            return ovtest::readFile(inbox + "/" + name) == pattern(size) ? "ok" : "";
        }
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (cmd == "hold") {
            gate.armed = true;
            return "ok";
        }
        if (cmd == "held")
            return gate.changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)), [] { return gate.held; })
                       ? "ok"
                       : "";
        if (cmd == "release") {
            gate.released = true;
            gate.changed.notify_all();
            return "ok";
        }
        return "";
    });
}

class DevDirectTransferTest : public ::testing::Test {
protected:
    // The server with those arguments, 张伟 signed in here and 李娜 in the child.
    void start(std::vector<std::string> arguments = {})
    {
        run = std::make_unique<ServerRun>(std::move(arguments));
        ASSERT_TRUE(run->server.waitReady()) << run->log();
        li = std::make_unique<ChildPeer>(kPeerVar);
        zhang = StartClient();
        ASSERT_TRUE(zhang);
        ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000001", kPassword));
        ASSERT_EQ("ok", li->ask("setup " + run->config, 30000));
    }
    void TearDown() override
    {
        if (li) {
            EXPECT_EQ("ok", li->ask("quit"));
            EXPECT_EQ(0, li->reap(10000));
        }
        zhang.reset();
        if (run) {
            EXPECT_EQ(0, run->server.stop());
        }
    }

    // 张伟 offers a new file of that name and size to 李娜, as the chat
    // window's direct send does; the message id.
    std::string offer(const std::string& name, size_t size)
    {
        const std::string path = run->folders.dataFolder() + "/" + name;
        ovtest::writeFile(path, pattern(size));
        OHelper::fs::stcFileInfo info;
        EXPECT_TRUE(OHelper::fs::GetFileInfo(path, info));
        return zhang->IMMngr()->SendP2PFile(chat, Orvan::ROOM_TYPE_CHAT, path, info).first;
    }
    std::string rowOf(const std::string& msgId)
    {
        Orvan::FileInfo row;
        zhang->DataModel()->GetMsgDB().GetFileInfoByMsgId(msgId, row);
        return rowText(row);
    }
    std::string ask(const std::string& line, int timeoutMs = 90000) { return li->ask(line, timeoutMs); }

    const std::string chat = UidToJid(kLi);
    std::unique_ptr<ServerRun> run;
    std::unique_ptr<ChildPeer> li;
    std::unique_ptr<RecordingClient> zhang;
};

// 取消 right after sending, while the block knows no transfer id yet, and
// once 李娜 has the offer: the offer is withdrawn for good. Her row, if the
// offer reached her, ends cancelled, and no file reaches her.
TEST_F(DevDirectTransferTest, aCancelBeforeTheReceiverAcceptsIsFinal)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ASSERT_NO_FATAL_FAILURE(start());
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "once she has the offer" : "at once");
        const std::string msgId = offer(offered ? "b.bin" : "a.bin", 300000);
        if (offered) {
            ASSERT_EQ(0u, ask("offer " + msgId).rfind("ok ", 0));
        }
        zhang->FTMngr()->CancelOnLine("", msgId, true, chat);
        const Orvan::P2PFtInfo sent = DirectEnd(*zhang, OrvanEvent::P2P_FT_SEND, msgId);
        EXPECT_EQ(12, sent.state);
        EXPECT_EQ(-108, sent.error);
        EXPECT_EQ("12 -108", rowOf(msgId));
        // Nothing of the transfer runs any more (its thread has ended); a text
        // after it reaches her after anything the transfer sent.
        zhang->FTMngr()->cancelAllOnline();
        const std::string marker = "after " + msgId;
        zhang->IMMngr()->SendTextMsg(chat, Orvan::ROOM_TYPE_CHAT, marker, {});
        ASSERT_EQ("ok", ask("expect " + marker));
        const std::string row = ask("row " + msgId);
        if (offered) {
            EXPECT_EQ("ok 22 -100", row);
            EXPECT_EQ("ok 22 -100", ask("end " + msgId));
        } else {
            // No offer went out after the cancel.
            EXPECT_TRUE(row == "ok none" || row == "ok 22 -100") << row;
        }
        EXPECT_EQ("ok []", ask("inbox"));
    }
}

// 张伟 signs out while the file flows (李娜's receiver holds its first data
// until the sign-out has ended the send) and another account signs in: both
// rows end cancelled, no part of the file is left with her, and nothing of
// the transfer reaches the next account.
TEST_F(DevDirectTransferTest, signingOutDuringARunningSendEndsBothSidesInTheirOwnAccounts)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ("ok", ask("hold"));
    const std::string msgId = offer("big.bin", 4 * kChunk);
    ASSERT_EQ(0u, ask("offer " + msgId).rfind("ok ", 0));
    ASSERT_EQ("ok", ask("accept " + msgId));
    ASSERT_EQ("ok", ask("held"));
    std::thread signOut([&] { zhang->UsrMngr()->Logout(false); });
    // The sign-out ends the send in its account before it waits for the thread.
    const Orvan::P2PFtInfo sent = DirectEnd(*zhang, OrvanEvent::P2P_FT_SEND, msgId);
    EXPECT_EQ("ok", ask("release"));
    signOut.join();
    EXPECT_EQ(12, sent.state);
    EXPECT_EQ(-108, sent.error);
    EXPECT_EQ("12 -108", rowOf(msgId));
    const size_t sendEvents = zhang->count(OrvanEvent::P2P_FT_SEND);
    EXPECT_EQ("ok 22 -100", ask("end " + msgId));
    EXPECT_EQ("ok 22 -100", ask("row " + msgId));
    // Her receive may have ended by 张伟's answer while its thread still
    // held the partial file; the thread removes it as it ends.
    EXPECT_TRUE(waitUntil([&] { return ask("inbox") == "ok []"; }, kWaitMs)) << ask("inbox");

    ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000003", kPassword));
    EXPECT_EQ("none", rowOf(msgId));
    EXPECT_EQ(sendEvents, zhang->count(OrvanEvent::P2P_FT_SEND));
}

// The relay's read time-out (short here, 30 s under make run) passes while
// 张伟's side waits for 李娜's acceptance; the file still arrives whole.
TEST_F(DevDirectTransferTest, anOfferAcceptedAfterTheRelaysReadTimeOutStillArrives)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ASSERT_NO_FATAL_FAILURE(start({"--relay-read-ms", "1000"}));
    const size_t size = 2 * kChunk + 5;
    const std::string msgId = offer("late.bin", size);
    const std::string offered = ask("offer " + msgId);
    ASSERT_EQ(0u, offered.rfind("ok ", 0)) << offered;
    const std::string waited = "direct-transfer relay: " + offered.substr(3) + "/";
    ASSERT_TRUE(waitUntil([&] { return run->log().find(waited) != std::string::npos; }, 60000)) << run->log();
    ASSERT_EQ("ok", ask("accept " + msgId));
    EXPECT_EQ(1, DirectEnd(*zhang, OrvanEvent::P2P_FT_SEND, msgId, 60000).state);
    EXPECT_EQ("ok 1 0", ask("end " + msgId));
    EXPECT_EQ("ok", ask("check late.bin " + std::to_string(size)));
}

// The server is killed (as a crash ends it) and started again on its state:
// both clients sign in again by themselves, and a direct file sent after that
// arrives, through the address and relay servers on the ports they knew.
TEST_F(DevDirectTransferTest, aDirectFileArrivesAfterTheServerWasKilledAndStartedAgain)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ("ok 1 online", ask("logins"));
    run->server.kill();
    run->server.start();
    ASSERT_TRUE(run->server.waitReady()) << run->log();
    EXPECT_TRUE(waitUntil([&] { return SuccessfulLogins(*zhang) == 2 && zhang->DataModel()->GetLoginState() == 4; },
                          60000));
    EXPECT_TRUE(waitUntil([&] { return ask("logins") == "ok 2 online"; }, 60000)) << ask("logins");
    const size_t size = kChunk + 7;
    const std::string msgId = offer("after.bin", size);
    ASSERT_EQ(0u, ask("offer " + msgId).rfind("ok ", 0));
    ASSERT_EQ("ok", ask("accept " + msgId));
    EXPECT_EQ(1, DirectEnd(*zhang, OrvanEvent::P2P_FT_SEND, msgId, 60000).state);
    EXPECT_EQ("ok 1 0", ask("end " + msgId));
    EXPECT_EQ("ok", ask("check after.bin " + std::to_string(size)));
}

} // namespace

} // namespace
} // namespace dev_direct_transfer_test
