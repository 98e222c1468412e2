// Direct transfers through the manager: both sides of one client over
// loopback tunnels, with the offer passed on as the messaging manager does.
#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/tests/DirectTransferKit.h"
#include "core/filetransfer/tests/LoopbackTunnels.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"

#include "common/util/FsFileInfo.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace file_mngr_direct_test {
namespace {

using namespace clienttest;

namespace {

// Both ends of a transfer use this one id: it is the room that holds the rows' messages and the
// peer named in offers and cancels.
const char* const kPeer = "peer@orvan";

using directkit::readAll;
using directkit::writeAll;

// Counts the names in folder apart from "." and "..", so hidden files count too. A folder that
// cannot be opened gives 0, the same as an empty one.
int entriesOf(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        closedir(dir);
    }
    return count;
}

// One client plays both offerer and receiver. An offer it sends lands in asks; a test takes it
// with waitForOffer and hands it back to the same manager through accept. Both rows therefore sit
// in one database under the same transfer id, and the message id tells them apart: "MS" for the
// sent file, "MR" for the received one.
class FileMngrDirectTest : public ::testing::Test, protected directkit::SentStanzas {
protected:
    void SetUp() override
    {
        // Made here and not in an initializer, so that a derived fixture can write its
        // configuration before the client exists.
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(signIn(*client));
        files = client->FTMngr();
        // Tunnels and sender are set before a test starts a transfer. The tests see offers,
        // answers and syncs only through the recorder, so without it waitForOffer would run into
        // its timeout.
        files->SetP2PTunnels(tunnels);
        files->SetIMSender(recorder());
        Orvan::RoomInfo room;
        room.id = kPeer;
        room.type = Orvan::ROOM_TYPE_CHAT;
        db().SaveRoom(room);
    }
    // The client goes while the fake server, the folders and the tunnels are still alive. The
    // files pointer comes from the client and must not be used after this.
    void TearDown() override { client.reset(); }

    MsgDB& db() { return client->DataModel()->GetMsgDB(); }

    // The chat message whose text is the file row's id, as the messaging manager stores it.
    void storeMessage(const std::string& msgId, int fileId)
    {
        // The last argument is 1001 for a test's first message and 1002 for the next, so two
        // messages of one test do not share it.
        directkit::storeFileMessage(db(), kPeer, msgId, fileId, 1000 + ++serial);
    }
    Orvan::FileInfo rowOf(const std::string& msgId) { return directkit::rowOf(db(), msgId); }
    // The offer as the peer's client gets it.
    IMP2PFTAskData* waitForOffer()
    {
        // The predicate is checked before sleeping, so an offer that came earlier is found at
        // once. On timeout the result is null, which callers must check. The pointer still belongs
        // to the entry in asks: use it only while that entry is there, and do not delete it.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(30)), [&] { return !asks.empty(); });
        return asks.empty() ? nullptr : asks.front().get();
    }
    // Accepts the offer into target, as the chat window does.
    void accept(const IMP2PFTAskData& offer, const std::string& msgId, const std::string& target,
                bool replace)
    {
        // This call creates the receiving row from the offer. The message is stored before the
        // receive starts, so rowOf(msgId) can find the row from then on.
        const int rowId = files->P2PnotifyFileManager(&offer, msgId);
        ASSERT_GT(rowId, 0);
        storeMessage(msgId, rowId);
        // The 0 only says that the receive was started; success or failure comes later as a
        // P2P_FT_RECV event. The channel is looked up by row id, so it needs the row made above.
        EXPECT_EQ(files->recvOnlineFile(msgId, kPeer, target, target, offer.isFolder != 0, offer.fileName,
                                        offer.transId, offer.size, files->GetP2pCh(rowId), replace),
                  0);
    }
    // Offers the file at path as message msgId; the row id.
    int offerFile(const std::string& path, const std::string& msgId)
    {
        OHelper::fs::stcFileInfo info;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void
        // and this one returns the row id.
        EXPECT_TRUE(OHelper::fs::GetFileInfo(path, info));
        const int rowId = files->sendOnlineP2PFile(new IMP2PFTAskData(), kPeer, msgId, path, info);
        storeMessage(msgId, rowId);
        return rowId;
    }
    template <typename E> Orvan::P2PFtInfo endOf(int type) { return directkit::endOf<E>(*client, type); }
    // Lists the states in the order of the client's events, so front() is the first state reported
    // for a transfer of that type.
    std::vector<int> statesOf(int type)
    {
        std::vector<int> states;
        for (const P2PFtSendEvent* e : client->events<P2PFtSendEvent>(type))
            states.push_back(e->info.state);
        return states;
    }

    // Order matters: folders is built from cms.url(), and members are destroyed in reverse, so the
    // client would go before the servers, folders and tunnels it uses even without TearDown.
    ovtest::FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    ovtest::TempDir work;
    // Shared with the manager; the test keeps its own reference to read stunSeen and wanSeen after
    // the transfer.
    std::shared_ptr<LoopbackTunnels> tunnels = std::make_shared<LoopbackTunnels>(0);
    std::unique_ptr<RecordingClient> client;
    FileMngr* files = nullptr;
    int serial = 0;
};

TEST_F(FileMngrDirectTest, fileArrivesWholeAndBothRowsEndDone)
{
    const std::string path = work.file("report.bin");
    // Twice 3145724, that is 6291448 bytes.
    std::string bytes(2 * (3145728 - 4), '\0');
    // The i * 7 part repeats every 256 bytes, and i / 4099 shifts the pattern by one every 4099
    // bytes. Byte 4099 is 28693 + 1 = 28694, which is 22 modulo 256 and not 21. A block written at
    // the wrong offset therefore usually differs from what belongs there.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4099);
    writeAll(path, bytes, 1600000000);
    OHelper::fs::stcFileInfo info;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(path, info));
    const std::string target = work.file("in");
    ASSERT_TRUE(p2pfile::makeFolder(target, false));

    // Capture starts before the send and is read only after both ends are reported, so it spans
    // the whole transfer, including the sync line looked for below.
    testing::internal::CaptureStdout();
    const int rowId = files->sendOnlineP2PFile(new IMP2PFTAskData(), kPeer, "MS", path, info);
    ASSERT_GT(rowId, 0);
    storeMessage("MS", rowId);
    // Read before the offer is accepted, so this is the row of a send still waiting for its peer.
    // It needs storeMessage first, since the row is found through the message.
    EXPECT_EQ(rowOf("MS").finished, 11);
    EXPECT_EQ(rowOf("MS").offline, 0);
    IMP2PFTAskData* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->transId.size(), 16u);
    EXPECT_EQ(offer->fileId, offer->transId);
    EXPECT_EQ(offer->fileName, p2pfile::toWirePath(path));
    EXPECT_EQ(offer->size, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(offer->channel.turnIp, "127.0.0.1");
    EXPECT_EQ(offer->channel.wanPort, 3001);
    EXPECT_EQ(offer->channel.lanIp, "127.0.0.3");
    // 3478 is the standard STUN port; the hostOnly case below gets it too, when app.cfg gives a
    // host without a port.
    EXPECT_EQ(tunnels->stunSeen.port, 3478);

    accept(*offer, "MR", target, false);
    const Orvan::P2PFtInfo sendEnd = endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
    const Orvan::P2PFtInfo recvEnd = endOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sendEnd.state, 1);
    EXPECT_EQ(recvEnd.state, 1);
    // The receiver was given only the folder "in"; the file's own name is appended from the
    // offer's path.
    EXPECT_EQ(recvEnd.file_path, target + "/report.bin");
    EXPECT_EQ(statesOf(OrvanEvent::P2P_FT_SEND).front(), 10);
    EXPECT_NE(out.find("----------------------p2p sync ok------------------------\n"), std::string::npos);
    EXPECT_TRUE(readAll(target + "/report.bin") == bytes);
    struct stat st {};
    ASSERT_EQ(stat((target + "/report.bin").c_str(), &st), 0);
    // The time writeAll gave the source file, so the receiver has to set it on its copy after
    // writing the content.
    EXPECT_EQ(st.st_mtime, 1600000000);
    EXPECT_EQ(tunnels->wanSeen.ip, "127.0.0.2");
    for (const char* msgId : {"MS", "MR"}) {
        const Orvan::FileInfo row = rowOf(msgId);
        EXPECT_EQ(row.finished, 1) << msgId;
        EXPECT_EQ(row.offline, 0);
        EXPECT_EQ(row.server_expires, -1);
        EXPECT_EQ(row.trans_id, offer->transId);
    }
    EXPECT_EQ(rowOf("MS").file_path, path);
    EXPECT_EQ(rowOf("MR").file_path, target + "/report.bin");
    ASSERT_TRUE(waitForSync());
    // The recorder's lists are read under its mutex. The guard ends with the test body, before
    // TearDown closes the client, so a stanza sent during shutdown can still be recorded.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0]->to, kPeer);
    EXPECT_EQ(syncs[0]->fileName, "report.bin");
    EXPECT_EQ(syncs[0]->fileSize, static_cast<int64_t>(bytes.size()));
    // A transfer that succeeds sends one sync and no answer; a failed one, in the tests below,
    // sends answers and no sync.
    EXPECT_TRUE(answers.empty());
}

TEST_F(FileMngrDirectTest, folderTreeArrivesWithItsEmptyFoldersAndTimes)
{
    const std::string root = work.file("tree");
    // Parents come before their children; the empty string makes the root itself. Folder b stays
    // empty, so it can only arrive if folders are sent in their own right.
    for (const char* folder : {"", "/a", "/a/b", "/.h"})
        ASSERT_TRUE(p2pfile::makeFolder(root + folder, false));
    // The contents are 6, 0 and 1 bytes long, which makes the 7 expected as the offer's size and
    // as the sync's folderSize. Folders add nothing.
    writeAll(root + "/a/x.txt", "x data", 1500000000);
    writeAll(root + "/zero", "", 1500000001);
    writeAll(root + "/.h/y", "y", 1500000002);
    // Set last, and nothing is put into b afterwards: a new entry would change the folder's time
    // again.
    p2pfile::setWriteTime(root + "/a/b", 1400000000);
    const std::string target = work.file("in");
    ASSERT_TRUE(p2pfile::makeFolder(target, false));

    const int rowId = files->sendOnlineP2PFolder(new IMP2PFTAskData(), kPeer, "MS", root);
    storeMessage("MS", rowId);
    IMP2PFTAskData* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->isFolder, 1);
    // A trailing backslash marks a folder in the offer and in the row's file_name; the sync's
    // folderName comes without it.
    EXPECT_EQ(offer->fileName, p2pfile::toWirePath(root) + "\\");
    EXPECT_EQ(offer->size, 7);
    EXPECT_EQ(rowOf("MS").file_name, "tree\\");

    accept(*offer, "MR", target, false);
    EXPECT_EQ(endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND).state, 1);
    const Orvan::P2PFtInfo recvEnd = endOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    EXPECT_EQ(recvEnd.state, 1);
    EXPECT_EQ(recvEnd.file_path, target + "/tree");
    EXPECT_EQ(readAll(target + "/tree/a/x.txt"), "x data");
    EXPECT_EQ(readAll(target + "/tree/.h/y"), "y");
    struct stat st {};
    ASSERT_EQ(stat((target + "/tree/a/b").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mtime, 1400000000);
    ASSERT_EQ(stat((target + "/tree/zero").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_TRUE(waitForSync());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0]->folderName, "tree");
    EXPECT_EQ(syncs[0]->folderSize, 7);
}

TEST_F(FileMngrDirectTest, aFailedReceiveAnswersTheOffererAndBothRowsEndFailed)
{
    const std::string path = work.file("f.bin");
    writeAll(path, "some bytes", 1);
    OHelper::fs::stcFileInfo info;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(path, info));
    const int rowId = files->sendOnlineP2PFile(new IMP2PFTAskData(), kPeer, "MS", path, info);
    storeMessage("MS", rowId);
    IMP2PFTAskData* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    // The target folder is missing: the file cannot be created.
    accept(*offer, "MR", work.file("missing"), false);
    // The receive was accepted with 0 although its folder is missing, so the failure shows only in
    // this event.
    const Orvan::P2PFtInfo recvEnd = endOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    const Orvan::P2PFtInfo sendEnd = endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
    // Each side ends with its own state and reason: the receiver with 22 and -107, the offerer
    // with 12 and -103. Both go into the rows as finished and error_type.
    EXPECT_EQ(recvEnd.state, 22);
    EXPECT_EQ(recvEnd.error, -107);
    EXPECT_EQ(sendEnd.state, 12);
    EXPECT_EQ(sendEnd.error, -103);
    EXPECT_EQ(rowOf("MR").finished, 22);
    EXPECT_EQ(rowOf("MR").error_type, -107);
    EXPECT_EQ(rowOf("MS").finished, 12);
    EXPECT_EQ(rowOf("MS").error_type, -103);
    std::lock_guard<std::mutex> lock(mutex);
    // Two, because the one client sends the answers of both sides. sendRecv "0" marks the
    // receiver's, with message MR and -107; the other is the offerer's, with MS and -103. The
    // order of the two is left open.
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer->accept, 0);
        EXPECT_TRUE(answer->transId.empty());
        EXPECT_EQ(answer->errorType, answer->sendRecv == "0" ? -107 : -103);
        EXPECT_EQ(answer->messageId, answer->sendRecv == "0" ? "MR" : "MS");
    }
    EXPECT_TRUE(syncs.empty());
}

TEST_F(FileMngrDirectTest, withoutTunnelsTheTransferEndsAsALocalNetworkFailure)
{
    // Takes away the tunnels that SetUp installed, before any transfer has started.
    files->SetP2PTunnels(nullptr);
    const std::string path = work.file("f.bin");
    writeAll(path, "x", 1);
    OHelper::fs::stcFileInfo info;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(path, info));
    const int rowId = files->sendOnlineP2PFile(new IMP2PFTAskData(), kPeer, "MS", path, info);
    storeMessage("MS", rowId);
    const Orvan::P2PFtInfo end = endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
    EXPECT_EQ(end.state, 12);
    EXPECT_EQ(end.error, -104);
    std::lock_guard<std::mutex> lock(mutex);
    // The send fails before an offer goes out, so there is no receiver and only the offerer's own
    // answer is recorded.
    EXPECT_TRUE(asks.empty());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->errorType, -104);
}

// Another program holds the file's lock while the send waits to read it:
// 取消 ends that wait, and the transfer, for good; the lock is never taken.
TEST_F(FileMngrDirectTest, aCancelEndsTheWaitForALockAnotherProgramHolds)
{
    const std::string path = work.file("held.bin");
    writeAll(path, std::string(1000, 'h'), 1);
    const std::string target = work.file("in");
    ASSERT_TRUE(p2pfile::makeFolder(target, false));
    // Another open file description: its lock is not the transfer's.
    p2pfile::FdCloser other{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    // flock locks belong to the open file description, so this one blocks the transfer even within
    // one process. LOCK_NB makes the test fail at once instead of hanging if the lock cannot be
    // had.
    ASSERT_EQ(flock(other.fd, LOCK_EX | LOCK_NB), 0);
    offerFile(path, "MS");
    const IMP2PFTAskData* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    accept(*offer, "MR", target, false);
    // The receiver has the file's record (its partial file is there): the
    // sender is at the lock.
    ASSERT_TRUE(ovtest::eventually([&] { return entriesOf(target) == 1; }, 30000));
    // Sender and receiver share this transfer id, so the message id names the side that cancels.
    // That side ends with -108, the other with -100.
    files->CancelOnLine(offer->transId, "MS", true, kPeer);
    const Orvan::P2PFtInfo sent = endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
    const Orvan::P2PFtInfo received = endOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    EXPECT_EQ(sent.state, 12);
    EXPECT_EQ(sent.error, -108);
    EXPECT_EQ(received.state, 22);
    EXPECT_EQ(received.error, -100);
    // Both ended while the other still held the lock; once it lets go,
    // nothing more happens.
    EXPECT_EQ(flock(other.fd, LOCK_UN), 0);
    // With both transfers over, this must find nothing to end: the rows checked below keep their
    // first result.
    files->cancelAllOnline();
    EXPECT_EQ(rowOf("MS").finished, 12);
    EXPECT_EQ(rowOf("MS").error_type, -108);
    EXPECT_EQ(rowOf("MR").finished, 22);
    // The partial file seen before the cancel has been removed.
    EXPECT_EQ(entriesOf(target), 0);
    // Counts final states only: 1 or 12 for the send, 1 or 22 for the receive. One end for each
    // side gives 2; a second report after the lock is released would give 3.
    size_t ends = 0;
    for (const P2PFtSendEvent* e : client->events<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND))
        ends += e->info.state == 1 || e->info.state == 12;
    for (const P2PFtRecvEvent* e : client->events<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV))
        ends += e->info.state == 1 || e->info.state == 22;
    EXPECT_EQ(ends, 2u);
}

// One way of naming the STUN server and the address that must result. name is also the test's
// suffix, so it has to be unique and made of letters and digits.
struct StunCase {
    const char* name;
    const char* configured;  // app.cfg's "stun_server"
    const char* allocated;   // the sign-in allocation's "stun" host, or null
    const char* host;        // what the transfer's tunnel is given
    uint16_t port;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StunCase's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const StunCase& c, std::ostream* out)
{
    *out << c.name;
}

// The address-discovery server of direct transfers, with app.cfg written and
// read as the program does at its start.
class FileMngrStunTest : public FileMngrDirectTest, public ::testing::WithParamInterface<StunCase> {
protected:
    void SetUp() override
    {
        // The file has to be written before the base SetUp, which creates the client and signs it
        // in; a later change would miss the client's start.
        folders.config["stun_server"] = GetParam().configured;
        ovtest::writeFile(folders.program.file("config/app.cfg"), folders.config.toStyledString());
        FileMngrDirectTest::SetUp();
    }
};

TEST_P(FileMngrStunTest, theTunnelIsGivenTheConfiguredServerWhenTheSignInNamesNone)
{
    // Stands for the server named at sign-in and comes after SetUp, so it must win over app.cfg:
    // in signInFirst the tunnel gets turn.example.net and 5349, not the configured 3479. A null
    // leaves the configured server in force.
    if (GetParam().allocated)
        files->setStunServer(GetParam().allocated, 5349);
    const std::string path = work.file("s.bin");
    writeAll(path, "stun", 1);
    offerFile(path, "MS");
    const IMP2PFTAskData* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    const std::string target = work.file("in");
    ASSERT_TRUE(p2pfile::makeFolder(target, false));
    accept(*offer, "MR", target, false);
    EXPECT_EQ(endOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND).state, 1);
    // Read after the send has ended, when the tunnel has been given its server.
    // "stun.example.org:3479" must arrive split into host and port.
    EXPECT_EQ(tunnels->stunSeen.ip, GetParam().host);
    EXPECT_EQ(tunnels->stunSeen.port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FileMngrStunTest,
    ::testing::Values(StunCase{"hostAndPort", "stun.example.org:3479", nullptr, "stun.example.org", 3479},
                      StunCase{"hostOnly", "127.0.0.1", nullptr, "127.0.0.1", 3478},
                      StunCase{"signInFirst", "stun.example.org:3479", "turn.example.net", "turn.example.net", 5349}),
    [](const ::testing::TestParamInfo<StunCase>& info) { return info.param.name; });

} // namespace

} // namespace
} // namespace file_mngr_direct_test
