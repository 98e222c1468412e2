// Direct transfers between two clients with accounts of their own in one
// process, over the SDK's tunnels to the address and relay servers on
// loopback; the offer goes from one to the other as the IM server passes it.
#include "core/client/FileMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/SdkP2PTunnels.h"
#include "core/filetransfer/tests/DirectTransferKit.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include "common/util/FsFileInfo.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace file_mngr_tunnel_test {
namespace {

using namespace clienttest;

namespace {

const char* const kRoomOfA = "2002@orvan"; // A's chat with B
const char* const kRoomOfB = "2001@orvan"; // B's chat with A

using directkit::readAll;
using directkit::writeAll;

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4099);
    return bytes;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t mtimeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// One signed-in client: its manager and what it sent through the IM session.
struct Side : directkit::SentStanzas {
    Side(const std::string& account, uint32_t uid, int stunPort,
         std::function<void(Side&, const OrvanEvent&)> onEvent)
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        // Before the session starts, which raises events from its own threads.
        client->onEvent = [this, onEvent](const OrvanEvent& e) { onEvent(*this, e); };
        EXPECT_TRUE(signIn(*client, account, uid));
        files = client->FTMngr();
        files->setStunServer("127.0.0.1", static_cast<uint16_t>(stunPort));
        files->SetIMSender(recorder());
    }
    MsgDB& db() { return client->DataModel()->GetMsgDB(); }
    void storeMessage(const std::string& room, const std::string& msgId, int fileId)
    {
        directkit::storeFileMessage(db(), room, msgId, fileId, 1000 + ++serial);
    }
    Orvan::FileInfo rowOf(const std::string& msgId) { return directkit::rowOf(db(), msgId); }
    // The next offer this side sent (bounded wait).
    std::unique_ptr<IMP2PFTAskData> nextOffer()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)), [&] { return !asks.empty(); });
        if (asks.empty())
            return nullptr;
        std::unique_ptr<IMP2PFTAskData> offer = std::move(asks.front());
        asks.erase(asks.begin());
        return offer;
    }
    Orvan::P2PFtInfo sendEnd() { return directkit::endOf<P2PFtSendEvent>(*client, OrvanEvent::P2P_FT_SEND); }
    Orvan::P2PFtInfo recvEnd() { return directkit::endOf<P2PFtRecvEvent>(*client, OrvanEvent::P2P_FT_RECV); }

    std::unique_ptr<RecordingClient> client;
    FileMngr* files = nullptr;
    int serial = 0;
};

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
        a = new Side("13600002001", 2001, stun->port(), cancelOnProgress);
        b = new Side("13600002002", 2002, stun->port(), cancelOnProgress);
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
            side->client->clear();
            std::lock_guard<std::mutex> lock(side->mutex);
            side->asks.clear();
            side->answers.clear();
            side->syncs.clear();
        }
        target = work.file("in");
        ASSERT_TRUE(p2pfile::makeFolder(target, false));
    }
    // A message id of this test.
    static std::string id(const std::string& name) { return name + "-" + std::to_string(testNo); }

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

    static ovtest::FakeRelayServer* relay;
    static ovtest::FakeStunServer* stun;
    static ovtest::FakeCmsServer* cms;
    static ClientFolders* folders;
    static Side* a;
    static Side* b;
    static std::atomic<Side*> cancelArmed;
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

// A peer that launches its tunnel through the SDK and then speaks the
// packets itself: what a forged sender can put on the wire.
class ScriptedPeer {
public:
    using Script = std::function<void(p2pfile::P2PLink&, const std::string& transId)>;

    ScriptedPeer(int stunPort, const std::string& name, bool folder, int64_t size, Script script)
    {
        const std::string transId = m_tunnels.createTransId();
        m_thread = std::thread([=] {
            m_tunnels.launch(transId, P2PEndpoint{"127.0.0.1", static_cast<uint16_t>(stunPort)},
                             [&](int code, const P2PEndpoint& relay, const P2PEndpoint& wan,
                                 const P2PEndpoint& lan, p2pfile::P2PLink* link) {
                                 if (code == 2) {
                                     auto offer = std::make_unique<IMP2PFTAskData>();
                                     offer->transId = offer->fileId = transId;
                                     offer->fileName = name;
                                     offer->isFolder = folder ? 1 : 0;
                                     offer->size = size;
                                     offer->channel = {wan.ip,   wan.port, lan.ip,
                                                       lan.port, relay.ip, relay.port};
                                     std::lock_guard<std::mutex> lock(m_mutex);
                                     m_offer = std::move(offer);
                                     m_changed.notify_all();
                                 } else if (code == 0 && link) {
                                     script(*link, transId);
                                 }
                             });
        });
    }
    ~ScriptedPeer() { m_thread.join(); }
    std::unique_ptr<IMP2PFTAskData> offer()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)),
                           [&] { return m_offer != nullptr; });
        return std::move(m_offer);
    }

private:
    SdkP2PTunnels m_tunnels;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<IMP2PFTAskData> m_offer;
    std::thread m_thread;
};

// Sends one packet of the sender and reads the receiver's answer.
bool exchange(p2pfile::P2PLink& link, const std::string& transId, uint16_t step,
              const std::vector<char>& payload)
{
    p2pfile::P2PPacket out;
    out.step = step;
    out.transId = transId;
    out.direction = p2pfile::kFromSender;
    out.payload = payload;
    p2pfile::P2PPacket in;
    return link.send(out) && link.recv(in) && in.step == step;
}

std::vector<char> bytesOf(const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    return std::vector<char>(at, at + size);
}

std::vector<char> recordOf(const std::string& wirePath, int64_t size)
{
    const p2pfile::P2PSingleFileInfo record = p2pfile::makeRecord(wirePath, size, 1500000000, false);
    return bytesOf(&record, sizeof record);
}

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
        EXPECT_EQ(received.file_path, target + "/tree\\");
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
        {"C:\\box\\", true, "\\C:\\evil", nullptr, -102},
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

// force2userelay lasts for the process: this case runs in a process of its own.
TEST_F(FileMngrTunnelTest, relayCarriesTheFileIn51200ByteChunks)
{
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
