// Direct transfers between two clients with accounts of their own in one
// process, over the SDK's tunnels to the address and relay servers on
// loopback; the offer goes from one to the other as the IM server passes it.
#include "core/base/JsonText.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileMngr.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/SdkP2PTunnels.h"
#include "core/filetransfer/tests/DirectTransferKit.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "core/filetransfer/tests/TunnelSides.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include "common/util/FsFileInfo.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace file_mngr_tunnel_test {
namespace {

using namespace clienttest;

namespace {

using namespace tunnelsides;

// The two clients and the servers live for the whole suite: the IM session
// their managers register with is one per process.
class FileMngrTunnelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        relay = new ovtest::FakeRelayServer();
        stun = new ovtest::FakeStunServer();
        stun->setTurn("127.0.0.1", relay->port());
        cms = new ovtest::FakeCmsServer();
        folders = new ClientFolders(cms->url());
        a = new Side("13600002001", 2001, stun->port(), onEvent);
        b = new Side("13600002002", 2002, stun->port(), onEvent);
        a->room = kRoomOfA;
        b->room = kRoomOfB;
    }
    static void TearDownTestSuite()
    {
        delete b;
        delete a;
        delete folders;
        delete cms;
        delete stun;
        delete relay;
        a = b = nullptr;
    }
    void SetUp() override
    {
        ++testNo;
        for (Side* side : {a, b}) {
            side->peer = nullptr;
            side->onOffer = nullptr;
            side->client->clear();
            std::lock_guard<std::mutex> lock(side->mutex);
            side->asks.clear();
            side->answers.clear();
            side->syncs.clear();
        }
        target = work.file("in");
        ASSERT_TRUE(p2pfile::makeFolder(target, false));
    }
    // The signed-in user of the side's account, as a sign-in leaves it.
    static void setUser(Side& side, uint32_t uid)
    {
        CMSData::passport_t passport;
        passport.uid = uid;
        passport.token = "TOKEN";
        side.client->DataModel()->SetCurrentUser(passport);
    }
    // A message id of this test.
    static std::string id(const std::string& name) { return name + "-" + std::to_string(testNo); }

    static void onEvent(Side& side, const OrvanEvent& e)
    {
        cancelOnProgress(side, e);
        std::function<void(Side&, const OrvanEvent&)> hook;
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            hook = eventHook;
        }
        if (hook)
            hook(side, e);
    }
    // Once armed for that side, its first progress event after a chunk
    // cancels the transfer there, as a user clicking cancel while data flows.
    static void cancelOnProgress(Side& side, const OrvanEvent& e)
    {
        if (cancelArmed != &side)
            return;
        const bool sender = &side == a;
        const Orvan::P2PFtInfo* info = nullptr;
        if (sender && e.Type() == OrvanEvent::P2P_FT_SEND)
            info = &static_cast<const P2PFtSendEvent&>(e).info;
        else if (!sender && e.Type() == OrvanEvent::P2P_FT_RECV)
            info = &static_cast<const P2PFtRecvEvent&>(e).info;
        if (!info || info->state != (sender ? 11 : 21) || info->percent <= 0 || cancelArmed != &side)
            return;
        cancelArmed = nullptr;
        side.files->CancelOnLine(info->trans_id, info->msg_id, sender, sender ? kRoomOfA : kRoomOfB);
    }

    // A offers the file; its row id.
    int offerFile(const std::string& path, const std::string& msgId)
    {
        OHelper::fs::stcFileInfo info;
        EXPECT_TRUE(OHelper::fs::GetFileInfo(path, info));
        const int rowId = a->files->sendOnlineP2PFile(new IMP2PFTAskData(), kRoomOfA, msgId, path, info);
        a->storeMessage(kRoomOfA, msgId, rowId);
        return rowId;
    }
    // B records the offer as the messaging manager does and accepts it into target.
    void accept(const IMP2PFTAskData& offer, const std::string& msgId, bool replace)
    {
        const int rowId = b->files->P2PnotifyFileManager(&offer, msgId);
        ASSERT_GT(rowId, 0);
        b->storeMessage(kRoomOfB, msgId, rowId);
        EXPECT_EQ(b->files->recvOnlineFile(msgId, kRoomOfB, target, target, offer.isFolder != 0,
                                           offer.fileName, offer.transId, offer.size,
                                           b->files->GetP2pCh(rowId), replace),
                  0);
    }
    // A folder tree with an empty sub-folder, a 0-byte file and hidden entries, with times.
    std::string makeTree()
    {
        const std::string root = work.file("tree");
        for (const char* folder : {"", "/a", "/a/empty", "/.h"})
            EXPECT_TRUE(p2pfile::makeFolder(root + folder, false));
        writeAll(root + "/a/x.txt", "x data", 1500000000);
        writeAll(root + "/zero", "", 1500000001);
        writeAll(root + "/.h/.y", "y", 1500000002);
        p2pfile::setWriteTime(root + "/a/empty", 1400000000);
        p2pfile::setWriteTime(root + "/.h", 1400000001);
        return root;
    }

    // Holds b's first progress report of a receive until released, so that
    // its transfer is running then; the event hook is its own while it lives.
    class FirstReceiveReportHeld {
    public:
        FirstReceiveReportHeld()
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            eventHook = [this](Side& side, const OrvanEvent& e) {
                if (&side != b || e.Type() != OrvanEvent::P2P_FT_RECV ||
                    static_cast<const P2PFtRecvEvent&>(e).info.state != 21)
                    return;
                std::unique_lock<std::mutex> lock(m_gate);
                if (m_held)
                    return;
                m_held = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                                   [this] { return m_released; });
            };
        }
        ~FirstReceiveReportHeld()
        {
            release();
            std::lock_guard<std::mutex> lock(hookMutex);
            eventHook = nullptr;
        }
        // True once the report is held (bounded wait).
        bool held()
        {
            std::unique_lock<std::mutex> lock(m_gate);
            return m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                                      [this] { return m_held; });
        }
        void release()
        {
            std::lock_guard<std::mutex> lock(m_gate);
            m_released = true;
            m_changed.notify_all();
        }

    private:
        std::mutex m_gate;
        std::condition_variable m_changed;
        bool m_held = false;
        bool m_released = false;
    };

    static ovtest::FakeRelayServer* relay;
    static ovtest::FakeStunServer* stun;
    static ovtest::FakeCmsServer* cms;
    static ClientFolders* folders;
    static Side* a;
    static Side* b;
    static std::atomic<Side*> cancelArmed;
    static std::mutex hookMutex;
    static std::function<void(Side&, const OrvanEvent&)> eventHook; // on every event, when set
    static int testNo;
    ovtest::TempDir work;
    std::string target;
    int rounds = 0;
};

ovtest::FakeRelayServer* FileMngrTunnelTest::relay = nullptr;
ovtest::FakeStunServer* FileMngrTunnelTest::stun = nullptr;
ovtest::FakeCmsServer* FileMngrTunnelTest::cms = nullptr;
ClientFolders* FileMngrTunnelTest::folders = nullptr;
Side* FileMngrTunnelTest::a = nullptr;
Side* FileMngrTunnelTest::b = nullptr;
std::atomic<Side*> FileMngrTunnelTest::cancelArmed{nullptr};
std::mutex FileMngrTunnelTest::hookMutex;
std::function<void(Side&, const OrvanEvent&)> FileMngrTunnelTest::eventHook;
int FileMngrTunnelTest::testNo = 0;

// The SDK's tunnels, telling when a creation has returned (after its final report).
class ReturningTunnels : public SdkP2PTunnels {
public:
    void launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report) override
    {
        SdkP2PTunnels::launch(transId, stun, report);
        returned();
    }
    bool waitReturned()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                                  [&] { return m_returned > 0; });
    }

private:
    void returned()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_returned;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_returned = 0;
};

// The SDK's tunnels; the first report with the armed code runs the hook
// before the transfer sees it: a user's cancel at that moment.
class HookedTunnels : public SdkP2PTunnels {
public:
    using Hook = std::function<void(const std::string& transId)>;
    HookedTunnels(int code, Hook hook) : m_code(code), m_hook(std::move(hook)) {}

    void launch(const std::string& transId, const P2PEndpoint& stun, const LaunchReport& report) override
    {
        SdkP2PTunnels::launch(transId, stun,
                              [&](int code, const P2PEndpoint& relay, const P2PEndpoint& wan,
                                  const P2PEndpoint& lan, p2pfile::P2PLink* link) {
                                  fire(code, transId);
                                  report(code, relay, wan, lan, link);
                              });
    }
    void accept(const std::string& transId, const P2PEndpoint& stun, const P2PEndpoint& relay,
                const P2PEndpoint& wan, const P2PEndpoint& lan, const AcceptReport& report) override
    {
        SdkP2PTunnels::accept(transId, stun, relay, wan, lan, [&](int code, p2pfile::P2PLink* link) {
            fire(code, transId);
            report(code, link);
        });
    }

private:
    void fire(int code, const std::string& transId)
    {
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (code == m_code)
                hook.swap(m_hook);
        }
        if (hook)
            hook(transId);
    }
    std::mutex m_mutex;
    int m_code;
    Hook m_hook;
};

TEST_F(FileMngrTunnelTest, fileArrivesByteIdenticalWithItsTimeAndBothRowsEndDone)
{
    const std::string path = work.file("report.bin");
    const std::string bytes = pattern(2 * (3145728 - 4));
    writeAll(path, bytes, 1600000000);

    testing::internal::CaptureStdout();
    offerFile(path, id("MS"));
    EXPECT_EQ(a->rowOf(id("MS")).finished, 11);
    std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->transId.size(), 16u);
    EXPECT_EQ(offer->fileId, offer->transId);
    EXPECT_EQ(offer->channel.turnIp, "127.0.0.1");
    EXPECT_EQ(offer->channel.turnPort, relay->port());
    EXPECT_EQ(offer->channel.wanIp, "127.0.0.1");
    accept(*offer, id("MR"), false);
    const Orvan::P2PFtInfo sent = a->sendEnd();
    const Orvan::P2PFtInfo received = b->recvEnd();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(sent.state, 1);
    EXPECT_EQ(received.state, 1);
    EXPECT_NE(out.find("----------------------p2p sync ok------------------------\n"), std::string::npos);
    EXPECT_TRUE(readAll(target + "/report.bin") == bytes);
    EXPECT_EQ(mtimeOf(target + "/report.bin"), 1600000000);
    for (Side* side : {a, b}) {
        const Orvan::FileInfo row = side->rowOf(side == a ? id("MS") : id("MR"));
        EXPECT_EQ(row.finished, 1);
        EXPECT_EQ(row.offline, 0);
        EXPECT_EQ(row.server_expires, -1);
        EXPECT_EQ(row.trans_id, offer->transId);
    }
    EXPECT_EQ(b->rowOf(id("MR")).file_path, target + "/report.bin");
    // The peer accepted and saved it: the sender's message reads as read.
    Orvan::RoomMsg sentMsg;
    ASSERT_TRUE(a->db().GetMsg(id("MS"), sentMsg));
    EXPECT_EQ(sentMsg.read, 1);
    // A direct connection: no data went through the relay.
    for (const ovtest::FakeRelayServer::Record& r : relay->forwarded())
        EXPECT_NE(r.param1, p2pfile::single_file);
    ASSERT_TRUE(a->waitForSync());
    std::lock_guard<std::mutex> lock(a->mutex);
    ASSERT_EQ(a->syncs.size(), 1u);
    EXPECT_EQ(a->syncs[0]->to, kRoomOfA);
    EXPECT_EQ(a->syncs[0]->syncSenderName, a->client->DataModel()->GetMyName());
    EXPECT_EQ(a->syncs[0]->fileName, "report.bin");
    EXPECT_TRUE(a->answers.empty());
    EXPECT_TRUE(b->answers.empty());
}

TEST_F(FileMngrTunnelTest, folderTreeIsRecreatedAndReplacedOnlyWhenAsked)
{
    const std::string root = makeTree();
    struct Round {
        bool replace;
        int state;
        int error;
    };
    // The first round creates the tree; receiving it again needs replace.
    for (const Round& round : {Round{false, 1, 0}, Round{false, 22, -102}, Round{true, 1, 0}}) {
        SCOPED_TRACE(round.replace);
        a->client->clear();
        b->client->clear();
        const std::string msgId = std::to_string(++rounds);
        testing::internal::CaptureStdout();
        const int rowId =
            a->files->sendOnlineP2PFolder(new IMP2PFTAskData(), kRoomOfA, id("S" + msgId), root);
        a->storeMessage(kRoomOfA, id("S" + msgId), rowId);
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->isFolder, 1);
        EXPECT_EQ(offer->size, 7);
        if (isFolder(target + "/tree"))
            writeAll(target + "/tree/stale", "old", 1);
        accept(*offer, id("R" + msgId), round.replace);
        const Orvan::P2PFtInfo received = b->recvEnd();
        const Orvan::P2PFtInfo sent = a->sendEnd();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(received.state, round.state);
        EXPECT_EQ(received.error, round.error);
        EXPECT_EQ(b->rowOf(id("R" + msgId)).finished, round.state);
        if (round.state != 1) {
            EXPECT_NE(out.find("error des: create folder error!"), std::string::npos);
            EXPECT_EQ(sent.state, 12);
            continue;
        }
        EXPECT_EQ(sent.state, 1);
        // The real folder, which opens; only the row's name carries the folder mark.
        EXPECT_EQ(received.file_path, target + "/tree");
        EXPECT_TRUE(isFolder(received.file_path));
        EXPECT_EQ(b->rowOf(id("R" + msgId)).file_path, target + "/tree");
        EXPECT_EQ(b->rowOf(id("R" + msgId)).file_name, target + "/tree\\");
        EXPECT_EQ(a->rowOf(id("S" + msgId)).file_path, root);
        EXPECT_EQ(a->rowOf(id("S" + msgId)).file_name, "tree\\");
        EXPECT_EQ(readAll(target + "/tree/a/x.txt"), "x data");
        EXPECT_EQ(readAll(target + "/tree/.h/.y"), "y");
        EXPECT_TRUE(isFolder(target + "/tree/a/empty"));
        EXPECT_EQ(mtimeOf(target + "/tree/a/empty"), 1400000000);
        EXPECT_EQ(mtimeOf(target + "/tree/.h"), 1400000001);
        EXPECT_EQ(mtimeOf(target + "/tree/a/x.txt"), 1500000000);
        EXPECT_EQ(p2pfile::hiddenFlag(target + "/tree/.h"), 2);
        struct stat st {};
        ASSERT_EQ(lstat((target + "/tree/zero").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        // A replacing receive cleans what was there.
        if (round.replace) {
            EXPECT_FALSE(exists(target + "/tree/stale"));
        }
    }
}

TEST_F(FileMngrTunnelTest, cancelInTheDataPhaseFromEitherSide)
{
    const std::string path = work.file("big.bin");
    writeAll(path, pattern(3 * (3145728 - 4)), 1);
    for (const bool bySender : {true, false}) {
        SCOPED_TRACE(bySender ? "sender" : "receiver");
        a->client->clear();
        b->client->clear();
        a->answers.clear();
        b->answers.clear();
        const std::string msgId = bySender ? "1" : "2";
        cancelArmed = bySender ? a : b;
        offerFile(path, id("S" + msgId));
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        accept(*offer, id("R" + msgId), true);
        const Orvan::P2PFtInfo sent = a->sendEnd();
        const Orvan::P2PFtInfo received = b->recvEnd();
        EXPECT_EQ(cancelArmed, nullptr);
        EXPECT_EQ(sent.state, 12);
        EXPECT_EQ(received.state, 22);
        EXPECT_EQ(sent.error, bySender ? -108 : -100);
        EXPECT_EQ(received.error, bySender ? -100 : -108);
        EXPECT_EQ(a->rowOf(id("S" + msgId)).finished, 12);
        EXPECT_EQ(a->rowOf(id("S" + msgId)).error_type, bySender ? -108 : -100);
        EXPECT_EQ(b->rowOf(id("R" + msgId)).finished, 22);
        EXPECT_EQ(b->rowOf(id("R" + msgId)).error_type, bySender ? -100 : -108);
        Orvan::RoomMsg sentMsg;
        ASSERT_TRUE(a->db().GetMsg(id("S" + msgId), sentMsg));
        EXPECT_NE(sentMsg.read, 1) << "a cancelled file was not taken";
        EXPECT_TRUE(entriesOf(target).empty()) << "nothing of it stays in the receive folder";
        std::lock_guard<std::mutex> lockA(a->mutex);
        std::lock_guard<std::mutex> lockB(b->mutex);
        EXPECT_TRUE(a->answers.empty());
        EXPECT_TRUE(a->syncs.empty());
        if (bySender) {
            EXPECT_TRUE(b->answers.empty());
        } else {
            ASSERT_EQ(b->answers.size(), 1u);
            EXPECT_EQ(b->answers[0]->errorType, -100);
            EXPECT_EQ(b->answers[0]->sendRecv, "0");
        }
    }
}

// A new folder is received under a temporary name and takes its own only
// when whole: cancelled half way from either side, nothing is left under its
// name, nor beside it.
TEST_F(FileMngrTunnelTest, aNewFolderCancelledHalfWayLeavesNothingInTheReceiveFolder)
{
    const std::string root = work.file("album");
    ASSERT_TRUE(p2pfile::makeFolder(root, false));
    ASSERT_TRUE(p2pfile::makeFolder(root + "/2019", false));
    writeAll(root + "/2019/first.bin", pattern(3145728 - 4), 1);
    writeAll(root + "/2019/second.bin", pattern(3 * (3145728 - 4)), 1);
    for (const bool bySender : {true, false}) {
        SCOPED_TRACE(bySender ? "sender" : "receiver");
        a->client->clear();
        b->client->clear();
        const std::string msgId = bySender ? "1" : "2";
        cancelArmed = bySender ? a : b;
        const int rowId =
            a->files->sendOnlineP2PFolder(new IMP2PFTAskData(), kRoomOfA, id("S" + msgId), root);
        a->storeMessage(kRoomOfA, id("S" + msgId), rowId);
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        accept(*offer, id("R" + msgId), false);
        EXPECT_EQ(a->sendEnd().state, 12);
        EXPECT_EQ(b->recvEnd().state, 22);
        EXPECT_EQ(cancelArmed, nullptr);
        EXPECT_EQ(b->rowOf(id("R" + msgId)).error_type, bySender ? -100 : -108);
        // Its thread has ended: the receive folder is as it was.
        b->files->cancelAllOnline();
        EXPECT_EQ(entriesOf(target), std::vector<std::string>{});
    }
}

// The received file, or a new folder, takes its name only after the last
// exchange, the sender's answer to "complete", has succeeded: a sender that
// goes, or refuses, at that moment leaves the row failed and nothing under
// the name, so the row and the receive folder agree.
TEST_F(FileMngrTunnelTest, theRowAndTheReceiveFolderAgreeWhenTheLastExchangeFails)
{
    // After "complete": -1 the sender goes without an answer, else its answer's result.
    const auto answerComplete = [](p2pfile::P2PLink& link, const std::string& id, int result) {
        p2pfile::P2PPacket in;
        if (!link.recv(in) || in.step != p2pfile::complete || result < 0)
            return;
        p2pfile::P2PPacket out;
        out.step = p2pfile::complete;
        out.result = static_cast<uint16_t>(result);
        out.transId = id;
        out.direction = p2pfile::kFromSender;
        out.setPayload(p2pfile::kCompleteAck, sizeof p2pfile::kCompleteAck);
        link.send(out);
    };
    const uint32_t five = 5;
    std::vector<char> chunk = bytesOf(&five, 4);
    chunk.insert(chunk.end(), {'1', '2', '3', '4', '5'});
    struct Case {
        const char* what;
        bool folder;
        int result; // of the answer to "complete", -1 for none
        int state;
    };
    const Case cases[] = {
        {"a file, the sender goes", false, -1, 22},
        {"a file, the sender answers failed", false, 1, 22},
        {"a file, answered", false, 0, 1},
        {"a new folder, the sender goes", true, -1, 22},
        {"a new folder, the sender answers failed", true, 1, 22},
        {"a new folder, answered", true, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->client->clear();
        const std::string name = c.folder ? "box" : "x.bin";
        ScriptedPeer peer(
            stun->port(), c.folder ? "C:\\box\\" : "C:\\x.bin", c.folder, 5,
            [&](p2pfile::P2PLink& link, const std::string& id) {
                const int32_t one = 1;
                const bool sent =
                    (!c.folder || (exchange(link, id, p2pfile::folder_list, {'n', 'u', 'l', 'l', '\0'}) &&
                                   exchange(link, id, p2pfile::files_count, bytesOf(&one, 4)))) &&
                    exchange(link, id, p2pfile::single_file_info, recordOf(c.folder ? "\\f" : "", 5)) &&
                    exchange(link, id, p2pfile::single_file, chunk);
                if (sent)
                    answerComplete(link, id, c.result);
            });
        std::unique_ptr<IMP2PFTAskData> offer = peer.offer();
        ASSERT_NE(offer, nullptr);
        accept(*offer, id("L" + std::to_string(++n)), false);
        const Orvan::P2PFtInfo received = b->recvEnd();
        EXPECT_EQ(received.state, c.state);
        EXPECT_EQ(b->rowOf(id("L" + std::to_string(n))).finished, c.state);
        b->files->cancelAllOnline();
        if (c.state == 1) {
            EXPECT_EQ(readAll(target + (c.folder ? "/box/f" : "/x.bin")), "12345");
            EXPECT_EQ(entriesOf(target), std::vector<std::string>{name});
        } else {
            EXPECT_EQ(entriesOf(target), std::vector<std::string>{});
        }
        p2pfile::removeTree(target + "/" + name);
    }
}

// The sender sends the size it offered: a file cut short since (a rotated
// log) fails the transfer at once on both sides instead of leaving the
// receiver waiting for the rest, and of a file that grew only the offered
// bytes go.
TEST_F(FileMngrTunnelTest, aFileChangedAfterTheOfferSendsTheOfferedSizeOrFailsAtOnce)
{
    const size_t offered = 2 * (3145728 - 4) + 5;
    const std::string bytes = pattern(offered + 1000);
    struct Case {
        const char* what;
        size_t now; // the file's size once the offer went
        int sent;
        int received;
    };
    const Case cases[] = {
        {"cut short", offered / 3, 12, 22},
        {"grown", offered + 1000, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->client->clear();
        b->client->clear();
        const std::string path = work.file("log" + std::to_string(++n) + ".txt");
        writeAll(path, bytes.substr(0, offered), 1);
        offerFile(path, id("GS" + std::to_string(n)));
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->size, static_cast<int64_t>(offered));
        writeAll(path, bytes.substr(0, c.now), 1);
        accept(*offer, id("GR" + std::to_string(n)), false);
        const Orvan::P2PFtInfo sent = a->sendEnd();
        const Orvan::P2PFtInfo received = b->recvEnd();
        EXPECT_EQ(sent.state, c.sent);
        EXPECT_EQ(received.state, c.received);
        b->files->cancelAllOnline();
        if (c.sent == 12) {
            EXPECT_EQ(sent.error, -101);
            EXPECT_EQ(entriesOf(target), std::vector<std::string>{});
        } else {
            EXPECT_TRUE(readAll(target + "/log" + std::to_string(n) + ".txt") == bytes.substr(0, offered));
        }
    }
}

TEST_F(FileMngrTunnelTest, cancelWhileTheTunnelWaitsEndsTheTransferOnce)
{
    const auto tunnels = std::make_shared<ReturningTunnels>();
    a->files->SetP2PTunnels(tunnels);
    const std::string path = work.file("wait.bin");
    writeAll(path, "waiting", 1);
    offerFile(path, id("MS"));
    std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
    ASSERT_NE(offer, nullptr);
    // Nobody accepts; the sender withdraws the offer.
    a->files->CancelOnLine(offer->transId, id("MS"), true, kRoomOfA);
    ASSERT_TRUE(tunnels->waitReturned());
    a->files->SetP2PTunnels(std::make_shared<SdkP2PTunnels>());
    const std::vector<P2PFtSendEvent*> events = a->client->events<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()->info.state, 12);
    EXPECT_EQ(events.back()->info.error, -108);
    EXPECT_EQ(a->rowOf(id("MS")).finished, 12);
    EXPECT_EQ(a->rowOf(id("MS")).error_type, -108);
    std::lock_guard<std::mutex> lock(a->mutex);
    ASSERT_EQ(a->answers.size(), 1u);
    EXPECT_EQ(a->answers[0]->errorType, -100);
    EXPECT_EQ(a->answers[0]->sendRecv, "1");
}

// Stanzas pass between the two clients as the IM server passes them; a
// cancel at each step before the data phase, on either side, ends both sides
// cancelled, for good: no file arrives and nothing is recorded afterwards.
TEST_F(FileMngrTunnelTest, aCancelAtAnyStepBeforeTheDataIsFinalOnBothSides)
{
    enum Moment { BeforeTheId, AtLaunch, WhileTheTunnelIsMade, OnceTheTunnelIsMade, AtAccept };
    struct Case {
        const char* name;
        bool bySender;
        Moment moment;
        bool offered; // the offer went out before the cancel
    };
    const Case cases[] = {
        {"sender, before its block knows the id", true, BeforeTheId, false},
        {"sender, as the tunnel is launched", true, AtLaunch, false},
        {"sender, while the tunnel is made", true, WhileTheTunnelIsMade, true},
        {"sender, once the tunnel is made", true, OnceTheTunnelIsMade, true},
        {"receiver, as it accepts", false, AtAccept, true},
        {"receiver, while the tunnel is made", false, WhileTheTunnelIsMade, true},
        {"receiver, once the tunnel is made", false, OnceTheTunnelIsMade, true},
    };
    const std::string path = work.file("c.bin");
    writeAll(path, pattern(300000), 1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msgId = id("C" + std::to_string(++n));
        Side* canceller = c.bySender ? a : b;
        const auto cancel = [=](const std::string& transId) {
            canceller->files->CancelOnLine(transId, msgId, c.bySender, canceller->room);
        };
        const int code = c.moment == WhileTheTunnelIsMade ? 3 : c.moment == OnceTheTunnelIsMade ? 0 : 99;
        a->files->SetP2PTunnels(std::make_shared<HookedTunnels>(c.bySender ? code : 99, cancel));
        b->files->SetP2PTunnels(std::make_shared<HookedTunnels>(c.bySender ? 99 : code, cancel));
        for (Side* side : {a, b}) {
            side->client->clear();
            std::lock_guard<std::mutex> lock(side->mutex);
            side->asks.clear();
            side->answers.clear();
        }
        a->peer = b;
        b->peer = a;
        a->onOffer = [&](const IMP2PFTAskData& offer) {
            const int rowId = b->files->P2PnotifyFileManager(&offer, msgId);
            b->storeMessage(kRoomOfB, msgId, rowId);
            b->files->recvOnlineFile(msgId, kRoomOfB, target, target, false, offer.fileName, offer.transId,
                                     offer.size, b->files->GetP2pCh(rowId), false);
            if (c.moment == AtAccept)
                cancel(offer.transId);
        };
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            eventHook = [&](Side& side, const OrvanEvent& e) {
                if (c.moment != AtLaunch || &side != a || e.Type() != OrvanEvent::P2P_FT_SEND)
                    return;
                const Orvan::P2PFtInfo& info = static_cast<const P2PFtSendEvent&>(e).info;
                if (info.state == 10)
                    cancel(info.trans_id);
            };
        }
        offerFile(path, msgId);
        // The block has no id yet: the cancel finds the transfer by its message.
        if (c.moment == BeforeTheId)
            cancel("");
        const Orvan::P2PFtInfo sent = a->sendEnd();
        const Orvan::P2PFtInfo received = c.offered ? b->recvEnd() : Orvan::P2PFtInfo();
        // Every thread has ended: nothing may change after this.
        a->files->cancelAllOnline();
        b->files->cancelAllOnline();
        {
            std::lock_guard<std::mutex> lock(hookMutex);
            eventHook = nullptr;
        }
        a->peer = b->peer = nullptr;
        a->onOffer = nullptr;

        EXPECT_EQ(sent.state, 12);
        EXPECT_EQ(sent.error, c.bySender ? -108 : -100);
        EXPECT_EQ(a->rowOf(msgId).finished, 12);
        EXPECT_EQ(a->rowOf(msgId).error_type, c.bySender ? -108 : -100);
        const auto ends = [](const std::vector<P2PFtSendEvent*>& events) {
            return std::count_if(events.begin(), events.end(), [](const P2PFtSendEvent* e) {
                return e->info.state == 1 || e->info.state == 12;
            });
        };
        EXPECT_EQ(ends(a->client->events<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND)), 1);
        if (c.offered) {
            EXPECT_EQ(received.state, 22);
            EXPECT_EQ(received.error, c.bySender ? -100 : -108);
            EXPECT_EQ(b->rowOf(msgId).finished, 22);
            EXPECT_EQ(b->rowOf(msgId).error_type, c.bySender ? -100 : -108);
            size_t recvEnds = 0;
            for (const P2PFtRecvEvent* e : b->client->events<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV))
                recvEnds += e->info.state == 1 || e->info.state == 22;
            EXPECT_EQ(recvEnds, 1u);
        }
        std::lock_guard<std::mutex> lockA(a->mutex);
        std::lock_guard<std::mutex> lockB(b->mutex);
        EXPECT_EQ(a->asks.size(), c.offered ? 1u : 0u);
        // Only the side that cancelled answers, once.
        const auto& answers = c.bySender ? a->answers : b->answers;
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->errorType, -100);
        EXPECT_TRUE((c.bySender ? b->answers : a->answers).empty());
        EXPECT_FALSE(exists(target + "/c.bin"));
    }
    a->files->SetP2PTunnels(std::make_shared<SdkP2PTunnels>());
    b->files->SetP2PTunnels(std::make_shared<SdkP2PTunnels>());
    // Nothing was left in the receive folder, not even a partial file.
    EXPECT_TRUE(entriesOf(target).empty());
}

// Signing out (or switching accounts) ends every direct transfer in the
// account it began in: its peer is told, its row ends cancelled, and nothing
// of it reaches the account that comes next.
TEST_F(FileMngrTunnelTest, signingOutEndsWaitingAndRunningSendsInTheirOwnAccount)
{
    const std::string path = work.file("s.bin");
    writeAll(path, pattern(4 * (3145728 - 4)), 1);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "waiting");
        a->client->clear();
        b->client->clear();
        const std::string msgId = id(running ? "SR" : "SW");
        // The receiver holds its first progress report until the sign-out has begun.
        FirstReceiveReportHeld receiver;
        offerFile(path, msgId);
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        if (running) {
            accept(*offer, msgId, false);
            ASSERT_TRUE(receiver.held());
        }
        size_t sentBefore = 0;
        std::thread signOut([&] { a->files->cancelAllOnline(); });
        // The sign-out has ended the send in this account before it waits for its thread.
        ovtest::eventually([&] { return a->rowOf(msgId).finished == 12; }, 60000);
        receiver.release();
        signOut.join();
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            sentBefore = a->asks.size() + a->answers.size() + a->syncs.size();
        }
        const size_t eventsBefore = a->client->count(OrvanEvent::P2P_FT_SEND);
        EXPECT_EQ(a->rowOf(msgId).finished, 12);
        EXPECT_EQ(a->rowOf(msgId).error_type, -108);
        // The next account.
        const int oldRow = a->rowOf(msgId).id;
        a->client->SetAccount("13600002099");
        setUser(*a, 2099);
        if (running) {
            EXPECT_EQ(b->recvEnd().state, 22);
        }
        a->files->cancelAllOnline();
        EXPECT_EQ(a->rowOf(msgId).id, 0);
        EXPECT_EQ(a->files->getFileInfo(oldRow).id, 0);
        EXPECT_EQ(a->client->count(OrvanEvent::P2P_FT_SEND), eventsBefore);
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            EXPECT_EQ(a->asks.size() + a->answers.size() + a->syncs.size(), sentBefore);
            ASSERT_FALSE(a->answers.empty());
            EXPECT_EQ(a->answers.back()->errorType, -100);
        }
        a->client->SetAccount("13600002001");
        setUser(*a, 2001);
        EXPECT_EQ(a->rowOf(msgId).finished, 12);
        b->files->cancelAllOnline();
        EXPECT_FALSE(exists(target + "/s.bin"));
    }
}

// A switch to another account as the user makes it, at any login state:
// idle (after a failed sign-in), a sign-in under way, signed in, offline. The
// first account's direct sends, one waiting for its peer and one running, end
// in that account as the logout begins, and nothing of them reaches the next
// account's rows or session, also when the peer lets the running one go on.
TEST_F(FileMngrTunnelTest, aSwitchAtAnyLoginStateEndsTheSendsInTheirOwnAccount)
{
    const std::string path = work.file("w.bin");
    writeAll(path, pattern(4 * (3145728 - 4)), 1);
    const auto switchTo = [](const std::string& account, uint32_t uid) {
        a->client->CloseAccount();
        a->client->SetAccount(account);
        setUser(*a, uid);
    };
    // The next account has file rows of its own, which the old sends' row ids may name.
    switchTo("13600002098", 2098);
    std::vector<Orvan::FileInfo> nextRows(12);
    for (size_t i = 0; i < nextRows.size(); ++i) {
        nextRows[i].file_name = nextRows[i].file_path = "/next/" + std::to_string(i);
        nextRows[i].finished = 1;
        a->db().SaveFileInfo(nextRows[i]);
    }
    switchTo("13600002001", 2001);
    for (const int state : {0, 3, 4, 5}) {
        SCOPED_TRACE("login state " + std::to_string(state));
        a->client->clear();
        b->client->clear();
        // The receiver holds its first progress report until released.
        FirstReceiveReportHeld receiver;
        const std::string waiting = id("SW" + std::to_string(state));
        const std::string running = id("SR" + std::to_string(state));
        offerFile(path, waiting);
        ASSERT_NE(a->nextOffer(), nullptr);
        offerFile(path, running);
        std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
        ASSERT_NE(offer, nullptr);
        accept(*offer, running, false);
        ASSERT_TRUE(receiver.held());
        a->client->DataModel()->SetLoginState(state);
        a->client->UsrMngr()->Logout(false);
        for (const std::string& msgId : {waiting, running}) {
            EXPECT_EQ(a->rowOf(msgId).finished, 12);
            EXPECT_EQ(a->rowOf(msgId).error_type, -108);
        }
        size_t sentBefore = 0;
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            sentBefore = a->asks.size() + a->answers.size() + a->syncs.size();
        }
        const size_t eventsBefore = a->client->count(OrvanEvent::P2P_FT_SEND);
        switchTo("13600002098", 2098);
        receiver.release();
        EXPECT_EQ(b->recvEnd().state, 22);
        // Nothing of the first account runs any more.
        a->files->cancelAllOnline();
        for (const Orvan::FileInfo& mine : nextRows) {
            const Orvan::FileInfo now = a->files->getFileInfo(mine.id);
            EXPECT_EQ(now.file_path, mine.file_path);
            EXPECT_EQ(now.finished, 1);
            EXPECT_EQ(now.trans_id, "");
        }
        EXPECT_EQ(a->rowOf(waiting).id, 0);
        EXPECT_EQ(a->client->count(OrvanEvent::P2P_FT_SEND), eventsBefore);
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            EXPECT_EQ(a->asks.size() + a->answers.size() + a->syncs.size(), sentBefore);
        }
        b->files->cancelAllOnline();
        switchTo("13600002001", 2001);
        EXPECT_EQ(a->rowOf(running).finished, 12);
    }
    EXPECT_FALSE(exists(target + "/w.bin"));
}

TEST_F(FileMngrTunnelTest, dataOfAnotherSizeThanItsRecordFailsTheCheck)
{
    // The record says 5 bytes; the one chunk carries 8.
    ScriptedPeer peer(stun->port(), "C:\\x.bin", false, 5, [](p2pfile::P2PLink& link, const std::string& id) {
        const uint32_t count = 8;
        std::vector<char> chunk = bytesOf(&count, 4);
        chunk.insert(chunk.end(), {'1', '2', '3', '4', '5', '6', '7', '8'});
        exchange(link, id, p2pfile::single_file_info, recordOf("\\x.bin", 5)) &&
            exchange(link, id, p2pfile::single_file, chunk);
    });
    std::unique_ptr<IMP2PFTAskData> offer = peer.offer();
    ASSERT_NE(offer, nullptr);
    testing::internal::CaptureStdout();
    accept(*offer, id("MR"), false);
    const Orvan::P2PFtInfo received = b->recvEnd();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(received.state, 22);
    EXPECT_EQ(received.error, -105);
    EXPECT_NE(out.find("error des: single_file check error!"), std::string::npos);
    EXPECT_EQ(b->rowOf(id("MR")).error_type, -105);
    std::lock_guard<std::mutex> lock(b->mutex);
    ASSERT_EQ(b->answers.size(), 1u);
    EXPECT_EQ(b->answers[0]->errorType, -105);
}

TEST_F(FileMngrTunnelTest, forgedNamesAndPathsStayInsideTheChosenFolder)
{
    ASSERT_TRUE(p2pfile::makeFolder(target + "/box", false));
    writeAll(target + "/keep", "mine", 1);
    writeAll(work.file("keep"), "mine", 1);
    const std::vector<char> noFolders{'n', 'u', 'l', 'l', '\0'};
    struct Case {
        const char* name; // the offer's name
        bool folder;
        const char* pth;  // a sub-folder in the folder list, or null
        const char* file; // the one file record's path, or null
        int error;
    };
    const Case cases[] = {
        {"..\\", true, nullptr, nullptr, -102},
        {"C:\\a\\.\\", true, nullptr, nullptr, -102},
        {"..", false, nullptr, nullptr, -107},
        {"C:\\box\\", true, "\\..\\..\\evil", nullptr, -102},
        {"C:\\box\\", true, nullptr, "\\..\\evil", -107},
        {"C:\\box\\", true, nullptr, "\\/evil", -107},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.pth ? c.pth : "") + (c.file ? c.file : ""));
        b->client->clear();
        b->answers.clear();
        ScriptedPeer peer(
            stun->port(), c.name, c.folder, 5, [&](p2pfile::P2PLink& link, const std::string& id) {
                std::vector<char> list = noFolders;
                if (c.pth)
                    list = p2pfile::encodeFolderList({p2pfile::P2PFolderEntry{c.pth, 1, 0}});
                const int32_t count = 1;
                exchange(link, id, p2pfile::folder_list, list) &&
                    exchange(link, id, p2pfile::files_count, bytesOf(&count, 4)) &&
                    exchange(link, id, p2pfile::single_file_info, recordOf(c.file ? c.file : "\\f", 5));
            });
        std::unique_ptr<IMP2PFTAskData> offer = peer.offer();
        ASSERT_NE(offer, nullptr);
        // Replace is asked for: it may clean only the chosen folder's copy.
        accept(*offer, id("M" + std::to_string(++n)), true);
        const Orvan::P2PFtInfo received = b->recvEnd();
        EXPECT_EQ(received.state, 22);
        EXPECT_EQ(received.error, c.error);
        std::lock_guard<std::mutex> lock(b->mutex);
        ASSERT_EQ(b->answers.size(), 1u);
        EXPECT_EQ(b->answers[0]->errorType, c.error);
    }
    EXPECT_EQ(readAll(target + "/keep"), "mine");
    EXPECT_EQ(readAll(work.file("keep")), "mine");
    EXPECT_FALSE(exists(work.file("evil")));
    EXPECT_FALSE(exists(target + "/evil"));
    EXPECT_FALSE(exists(target + "/box/evil"));
}

// What a forged sender may claim over the tunnel: each lie fails the
// transfer at once, answered, with nothing in the receive folder.
TEST_F(FileMngrTunnelTest, aForgedSenderFailsCleanlyWithNothingPastTheOffer)
{
    using Script = std::function<void(p2pfile::P2PLink&, const std::string&)>;
    const std::vector<char> emptyList;
    std::vector<char> hugeList(16 * 1024 * 1024, ' ');
    hugeList.front() = '[';
    hugeList[hugeList.size() - 2] = ']';
    hugeList.back() = '\0';
    const uint32_t count = 60000;
    std::vector<char> bigChunk = bytesOf(&count, 4);
    bigChunk.resize(4 + count, 'x');
    struct Case {
        const char* what;
        std::string name; // the offer's
        bool folder;
        Script script;
        int error;
    };
    const Case cases[] = {
        {"a record of more bytes than the offer", "C:\\big.bin", false,
         [&](p2pfile::P2PLink& link, const std::string& id) {
             exchange(link, id, p2pfile::single_file_info, recordOf("", 60000)) &&
                 exchange(link, id, p2pfile::single_file, bigChunk);
         },
         -105},
        {"an empty folder list", "C:\\box\\", true,
         [&](p2pfile::P2PLink& link, const std::string& id) {
             exchange(link, id, p2pfile::folder_list, emptyList);
         },
         -102},
        {"a folder list of 16 MiB", "C:\\box\\", true,
         [&](p2pfile::P2PLink& link, const std::string& id) {
             exchange(link, id, p2pfile::folder_list, hugeList);
         },
         -102},
        {"a NUL in the offered name", std::string("C:\\..\0", 6), true,
         [&](p2pfile::P2PLink& link, const std::string& id) {
             exchange(link, id, p2pfile::folder_list, emptyList);
         },
         -102},
        {"a control character in a file record", "C:\\box\\", true,
         [&](p2pfile::P2PLink& link, const std::string& id) {
             const int32_t one = 1;
             exchange(link, id, p2pfile::folder_list, {'n', 'u', 'l', 'l', '\0'}) &&
                 exchange(link, id, p2pfile::files_count, bytesOf(&one, 4)) &&
                 exchange(link, id, p2pfile::single_file_info, recordOf("\\a\x01", 5));
         },
         -107},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->client->clear();
        {
            std::lock_guard<std::mutex> lock(b->mutex);
            b->answers.clear();
        }
        // The offer says 64 bytes.
        ScriptedPeer peer(stun->port(), c.name, c.folder, 64, c.script);
        std::unique_ptr<IMP2PFTAskData> offer = peer.offer();
        ASSERT_NE(offer, nullptr);
        // Replace is asked for: it may only ever clean the chosen folder's copy.
        accept(*offer, id("F" + std::to_string(++n)), true);
        const Orvan::P2PFtInfo received = b->recvEnd();
        EXPECT_EQ(received.state, 22);
        EXPECT_EQ(received.error, c.error);
        EXPECT_EQ(b->rowOf(id("F" + std::to_string(n))).error_type, c.error);
        std::lock_guard<std::mutex> lock(b->mutex);
        ASSERT_EQ(b->answers.size(), 1u);
        EXPECT_EQ(b->answers[0]->errorType, c.error);
    }
    b->files->cancelAllOnline();
    EXPECT_TRUE(entriesOf(target).empty());
}

// Names are the file system's: ":" inside one is an ordinary character, and
// inside a folder a name that looks like a drive ("a:b.txt", a sub-folder
// "x:") is a name like any other; only the offered name is read as a path.
TEST_F(FileMngrTunnelTest, namesWithAColonArriveAndTheReceivedFolderOpens)
{
    const std::string root = work.file("notes");
    ASSERT_TRUE(p2pfile::makeFolder(root, false));
    ASSERT_TRUE(p2pfile::makeFolder(root + "/x:", false));
    writeAll(root + "/notes 12:30.txt", "at half past", 1500000000);
    writeAll(root + "/a:b.txt", "a drive's look", 1500000001);
    writeAll(root + "/x:/y.txt", "in x:", 1500000002);
    const int rowId = a->files->sendOnlineP2PFolder(new IMP2PFTAskData(), kRoomOfA, id("NS"), root);
    a->storeMessage(kRoomOfA, id("NS"), rowId);
    std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
    ASSERT_NE(offer, nullptr);
    accept(*offer, id("NR"), false);
    const Orvan::P2PFtInfo received = b->recvEnd();
    EXPECT_EQ(a->sendEnd().state, 1);
    EXPECT_EQ(received.state, 1);
    EXPECT_EQ(readAll(target + "/notes/notes 12:30.txt"), "at half past");
    EXPECT_EQ(readAll(target + "/notes/a:b.txt"), "a drive's look");
    EXPECT_EQ(readAll(target + "/notes/x:/y.txt"), "in x:");
    EXPECT_EQ(entriesOf(target), std::vector<std::string>{"notes"});
    // What the chat block opens: the row's path is the folder itself.
    const Orvan::FileInfo row = b->rowOf(id("NR"));
    EXPECT_TRUE(isFolder(row.file_path));
    EXPECT_EQ(row.file_path, target + "/notes");
    EXPECT_EQ(row.file_name.back(), '\\');
}

// A side in a process of its own (this program run again with the killed
// side's case): it signs in to an account under the documents folder it is
// given, sends or accepts the offer, and kills itself once half the data has
// gone, as a program that dies mid-transfer.
const char* const kKilledAccount = "13600002050";

TEST(FileMngrKilledSide, playsOneSideUntilItKillsItself)
{
    const std::string role = envOf("ORVAN_KILLED_ROLE");
    if (role.empty())
        GTEST_SKIP() << "the killed side of killingEitherSideAtHalfLeavesNoHalfFile";
    ovtest::FakeCmsServer cms;
    ClientFolders folders(cms.url());
    DocumentsDir() = envOf("ORVAN_KILLED_DOCS");
    // The program started again after the kill: it signs in and ends.
    if (role == "reopen") {
        Side side(kKilledAccount, 2050, std::stoi(envOf("ORVAN_KILLED_STUN")),
                  [](Side&, const OrvanEvent&) {});
        return;
    }
    const bool sends = role == "send";
    Side side(kKilledAccount, 2050, std::stoi(envOf("ORVAN_KILLED_STUN")),
              [sends](Side&, const OrvanEvent& e) {
                  const Orvan::P2PFtInfo* info = nullptr;
                  if (sends && e.Type() == OrvanEvent::P2P_FT_SEND)
                      info = &static_cast<const P2PFtSendEvent&>(e).info;
                  else if (!sends && e.Type() == OrvanEvent::P2P_FT_RECV)
                      info = &static_cast<const P2PFtRecvEvent&>(e).info;
                  if (info && info->percent >= 50)
                      std::raise(SIGKILL);
              });
    const std::string offerFile = envOf("ORVAN_KILLED_OFFER");
    const std::string msgId = envOf("ORVAN_KILLED_MSG");
    if (sends) {
        ASSERT_NE(side.offerThroughFile(kRoomOfA, msgId, envOf("ORVAN_KILLED_FILE"), offerFile), "");
    } else {
        ASSERT_NE(side.acceptFromFile(kRoomOfB, msgId, offerFile, envOf("ORVAN_KILLED_TARGET")), "");
    }
    // Killed before the end; an end means the case failed.
    ADD_FAILURE() << "ended " << (sends ? side.sendEnd().state : side.recvEnd().state);
}

// Runs the killed side's case of this program in a process of its own with
// the role and the settings of the killed-side case; its process id.
pid_t startKilledSide(const std::string& role, std::vector<std::string> settings)
{
    settings.push_back("ORVAN_KILLED_ROLE=" + role);
    // The program runs the case itself, in the process that is killed.
    return peerprocess::startSelf("FileMngrKilledSide.*", settings);
}

// The child's end (bounded): its wait status, or -1 when it had to be killed.
int endOfChild(pid_t child)
{
    int status = 0;
    pid_t ended = 0;
    ovtest::eventually([&] { return (ended = waitpid(child, &status, WNOHANG)) != 0; }, 120000);
    if (ended == child)
        return status;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// SIGKILL of either side at half the data: nothing under the final name but
// the older file that was there, and the killed side's row is failed when its
// store opens next, as the surviving side's is at once. The killed receiver's
// partial file goes when the program starts again and its account opens.
TEST_F(FileMngrTunnelTest, killingEitherSideAtHalfLeavesNoHalfFile)
{
    for (const bool killSender : {true, false}) {
        SCOPED_TRACE(killSender ? "sender killed" : "receiver killed");
        a->client->clear();
        b->client->clear();
        ovtest::TempDir docs;
        const std::string msgId = id(killSender ? "KS" : "KR");
        const std::string offerPath = work.file(msgId + ".offer");
        const std::string path = (killSender ? docs.path() : work.path()) + "/k" + msgId + ".bin";
        writeAll(path, pattern(8 * (3145728 - 4)), 1);
        const std::string old = target + "/k" + msgId + ".bin";
        writeAll(old, "older file", 1);
        if (!killSender) {
            offerFile(path, msgId);
            std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
            ASSERT_NE(offer, nullptr);
            writeOffer(*offer, offerPath);
        }
        const std::vector<std::string> settings{
            "ORVAN_KILLED_DOCS=" + docs.path(), "ORVAN_KILLED_STUN=" + std::to_string(stun->port()),
            "ORVAN_KILLED_OFFER=" + offerPath,  "ORVAN_KILLED_MSG=" + msgId,
            "ORVAN_KILLED_FILE=" + path,        "ORVAN_KILLED_TARGET=" + target};
        const pid_t child = startKilledSide(killSender ? "send" : "recv", settings);
        ASSERT_GT(child, 0);
        if (killSender) {
            ovtest::eventually([&] { return exists(offerPath); }, 60000);
            std::unique_ptr<IMP2PFTAskData> offer = readOffer(offerPath);
            ASSERT_NE(offer, nullptr);
            accept(*offer, msgId, false);
        }
        const int status = endOfChild(child);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        // The side that lives on ends failed at once.
        const Orvan::P2PFtInfo end = killSender ? b->recvEnd() : a->sendEnd();
        EXPECT_EQ(end.state, killSender ? 22 : 12);
        EXPECT_EQ((killSender ? b : a)->rowOf(msgId).finished, killSender ? 22 : 12);
        EXPECT_EQ(readAll(old), "older file");
        if (!killSender) {
            // Half a file under its temporary name, until the program starts again.
            EXPECT_EQ(entriesOf(target).size(), 2u);
            const int reopened = endOfChild(startKilledSide("reopen", settings));
            ASSERT_TRUE(WIFEXITED(reopened) && WEXITSTATUS(reopened) == 0) << reopened;
        }
        EXPECT_EQ(entriesOf(target), std::vector<std::string>{"k" + msgId + ".bin"});
        // The killed side's row, when its store opens next.
        MsgDB killed;
        ASSERT_TRUE(killed.Open(docs.path() + "/Orvan/" + kKilledAccount + "/1002.db3"));
        Orvan::FileInfo row;
        killed.GetFileInfoByMsgId(msgId, row);
        EXPECT_NE(row.id, 0);
        EXPECT_EQ(row.finished, killSender ? 12 : 22);
        EXPECT_EQ(row.error_type, -103);
        killed.CloseDB();
        ::unlink(old.c_str());
        for (const std::string& name : entriesOf(target))
            p2pfile::removeTree(target + "/" + name);
    }
}

// force2userelay lasts for the process: this case runs in a process of its own.
TEST_F(FileMngrTunnelTest, relayCarriesTheFileIn51200ByteChunks)
{
    if (!ovtest::inFreshProcess())
        return;
    ov::p2ptunnel::force2userelay();
    const std::string path = work.file("r.bin");
    const std::string bytes = pattern(3 * (51200 - 4));
    writeAll(path, bytes, 1600000000);
    offerFile(path, id("MS"));
    std::unique_ptr<IMP2PFTAskData> offer = a->nextOffer();
    ASSERT_NE(offer, nullptr);
    accept(*offer, id("MR"), false);
    EXPECT_EQ(a->sendEnd().state, 1);
    EXPECT_EQ(b->recvEnd().state, 1);
    EXPECT_TRUE(readAll(target + "/r.bin") == bytes);
    std::vector<size_t> chunks;
    for (const ovtest::FakeRelayServer::Record& r : relay->forwarded())
        if (r.param1 == p2pfile::single_file && r.type == p2pfile::kFromSender)
            chunks.push_back(r.payload.size());
    EXPECT_EQ(chunks, (std::vector<size_t>{51200, 51200, 51200}));
}

} // namespace

} // namespace
} // namespace file_mngr_tunnel_test
