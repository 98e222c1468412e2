// Chat file operations of the file-transfer manager: downloads of a file
// message, resumed uploads, forwarding, accepting and cancelling direct
// transfers.
#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"
#include "core/filetransfer/tests/FileEventWait.h"
#include "core/filetransfer/tests/SignedInClient.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeFileServer.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace file_mngr_chat_files_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;

namespace {

const char* const kPeer = "peer@orvan";

// Signs a client in against a fake CMS, points its file manager at a fake file server and catches
// what the manager would send over IM. Each test gets its own client, database and folders, so
// message ids and event counts start afresh.
class FileMngrChatFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(signIn(*client));
        files = client->FTMngr();
        files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
        // Stands in for the IM session. The casts sort stanzas by class; a kept one is owned by
        // its vector from then on, so tests must not delete it. For other classes it returns false
        // and keeps nothing.
        files->SetIMSender([this](IMData* data, int timeoutMs) {
            EXPECT_EQ(timeoutMs, 15000);
            if (auto* answer = dynamic_cast<IMP2PFTAnswerData*>(data))
                answers.emplace_back(answer);
            else if (auto* file = dynamic_cast<IMFileData*>(data))
                fileMessages.emplace_back(file);
            else
                return false;
            return true;
        });
        // The peer's room has to exist before the tests store messages in it.
        Orvan::RoomInfo room;
        room.id = kPeer;
        room.type = Orvan::ROOM_TYPE_CHAT;
        db().SaveRoom(room);
    }
    // The client goes first because the IM sender writes to answers and fileMessages. Both are
    // declared after client, so the default destruction order would end them while the client
    // still lives.
    void TearDown() override { client.reset(); }

    MsgDB& db() { return client->DataModel()->GetMsgDB(); }

    // A file message in the peer's room whose text is its file row's id.
    std::string fileMessage(Orvan::FileInfo file, int32_t kind = 5)
    {
        // The row is saved before the message because the message text is the row's id. file is a
        // by-value copy, so a caller can store the same struct again under another message.
        db().SaveFileInfo(file);
        Orvan::RoomMsg msg;
        // The first message is M1 at time 1001, the second M2 at 1002, so ids and times both stay
        // distinct within a test.
        msg.id = "M" + std::to_string(++serial);
        msg.time = 1000 + serial;
        msg.room_id = kPeer;
        msg.type = kind;
        msg.text = std::to_string(file.id);
        EXPECT_TRUE(db().AddMsg(msg));
        return msg.id;
    }
    Orvan::FileInfo rowOf(const std::string& msgId)
    {
        Orvan::FileInfo file;
        db().GetFileInfoByMsgId(msgId, file);
        return file;
    }

    ovtest::FakeFileServer fileServer;
    FakeCmsServer cms;
    // Built from cms.url(), so cms must stay declared above it.
    ClientFolders folders{cms.url()};
    ovtest::TempDir work;
    std::unique_ptr<RecordingClient> client;
    FileMngr* files = nullptr;
    std::vector<std::unique_ptr<IMP2PFTAnswerData>> answers;
    std::vector<std::unique_ptr<IMFileData>> fileMessages;
    int serial = 0;
};

// A file-server offer without a digest or local path, so nothing on record can stand in for the
// download. The expiry is the start of 2100 in UTC milliseconds, far enough off that the offer
// does not lapse during a test.
Orvan::FileInfo offered(const std::string& name, const std::string& transId)
{
    Orvan::FileInfo file;
    file.offline = 1;
    file.file_name = name;
    file.trans_id = transId;
    file.file_size = 12;
    file.server_expires = 4102444800000;
    return file;
}

TEST_F(FileMngrChatFilesTest, downloadOfAMessageRefusesWhatIsNoFileMessage)
{
    // This message has a complete file row behind it; its type 1 is the only thing that makes it
    // no file message.
    const std::string text = fileMessage(offered("a.txt", "T1"), 1);
    const std::string target = work.file("a.txt");
    EXPECT_EQ(files->recvOfflineFile("", kPeer, target, false), -1);
    EXPECT_EQ(files->recvOfflineFile(fileMessage(offered("b.txt", "T2")), kPeer, "", false), -1);
    EXPECT_EQ(files->recvOfflineFile(text, kPeer, target, false), -1);
    EXPECT_EQ(files->recvOfflineFile("NO-SUCH-MESSAGE", kPeer, target, false), -1);
    // A refusal shows in the return value alone: no file event is raised for it.
    EXPECT_EQ(client->count(OrvanEvent::FILE_STATE), 0u);
}

// The room argument is a dummy and the event must still name kPeer, so the room comes from the
// stored message.
TEST_F(FileMngrChatFilesTest, downloadOfAMessageRecordsTheTargetAndReportsForTheMessage)
{
    const std::string msgId = fileMessage(offered("plan.txt", "TRANS"));
    const std::string target = work.file("plan (1).txt");
    ovtest::writeFile(target, "old");
    ASSERT_EQ(files->recvOfflineFile(msgId, "not read", target, true), 0);

    // The file server holds no such file: the download ends as failed, and
    // the file that was to be replaced stays.
    const FileEvent* event = waitForFileStatus(*client, 22);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ovtest::readFile(target), "old");
    EXPECT_EQ(event->mode, 1);
    EXPECT_EQ(event->msg_id, msgId);
    EXPECT_EQ(event->room_id, kPeer);
    EXPECT_EQ(event->trans_id, "TRANS");
    const Orvan::FileInfo row = rowOf(msgId);
    EXPECT_EQ(row.file_path, target);
    // The row was stored as plan.txt; its name now follows the last component of the chosen
    // target.
    EXPECT_EQ(row.file_name, "plan (1).txt");
    EXPECT_EQ(row.finished, 22);

    // Without replace the file at the target stays.
    ovtest::writeFile(target, "kept");
    ASSERT_EQ(files->recvOfflineFile(msgId, kPeer, target, false), 0);
    EXPECT_TRUE(OHelper::IsFileExist(target));
}

TEST_F(FileMngrChatFilesTest, resumedUploadKeepsTheRowAndTakesANewTransferId)
{
    const std::string path = work.file("report.pdf");
    ovtest::writeFile(path, "0123456789");
    // The row describes an outdated state on purpose: size 3, digest MD5 and status 12 for a file
    // of ten bytes. The resumed upload must measure the file again rather than trust these values.
    Orvan::FileInfo own;
    own.file_path = path;
    own.file_name = "report.pdf";
    own.file_size = 3;
    own.trans_id = "OLD";
    own.file_md5 = "MD5";
    own.finished = 12;
    const std::string msgId = fileMessage(own);
    const int rowId = rowOf(msgId).id;

    // An empty id, a message of type 1 and an unknown id are refused before any upload starts,
    // hence no event below.
    EXPECT_EQ(files->continueSendOfflineFile(""), -1);
    EXPECT_EQ(files->continueSendOfflineFile(fileMessage(offered("x.txt", "T"), 1)), -1);
    EXPECT_EQ(files->continueSendOfflineFile("NO-SUCH-MESSAGE"), -1);
    EXPECT_EQ(client->count(OrvanEvent::FILE_STATE), 0u);

    ASSERT_EQ(files->continueSendOfflineFile(msgId), 0);
    const FileEvent* event = waitForFileStatus(*client, 1);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mode, 0);
    EXPECT_EQ(event->msg_id, msgId);
    EXPECT_EQ(event->room_id, kPeer);
    const Orvan::FileInfo row = rowOf(msgId);
    EXPECT_EQ(row.id, rowId);
    EXPECT_EQ(row.file_path, path);
    EXPECT_EQ(row.file_size, 10);
    EXPECT_EQ(row.finished, 1);
    // The digest of the ten bytes 0123456789 in upper-case hexadecimal, so it was computed anew
    // from the file.
    EXPECT_EQ(row.file_md5, "781E5E245D69B566979B86E28D23F2C7");
    EXPECT_EQ(row.trans_id.size(), 32u);
    EXPECT_NE(row.trans_id, "OLD");
    // The event and the row must name the same new transfer, or a listener could not match one
    // with the other.
    EXPECT_EQ(event->trans_id, row.trans_id);
    // The rebuilt file message goes out once the upload is complete.
    ASSERT_EQ(fileMessages.size(), 1u);
    EXPECT_EQ(fileMessages[0]->id, msgId);
    EXPECT_EQ(fileMessages[0]->file.fileId, row.trans_id);
}

// Follows one file through both directions on a single client: upload and announcement, a row for
// the announced file, a local copy, and last a real download. Each leg uses what the one before
// left, so their order matters.
TEST_F(FileMngrChatFilesTest, aChatFileTravelsToThePeerThroughTheFileServer)
{
    const std::string path = work.file("plan.txt");
    ovtest::writeFile(path, std::string(20000, 'p'));
    // Not deleted here: the IM sender set in SetUp takes it over once the upload sends it.
    auto* stanza = new IMFileData();
    stanza->id = "OUT1";
    int storedRow = 0;
    // The message is stored before anything reports on the upload.
    const auto store = [&](int fileId) {
        storedRow = fileId;
        EXPECT_EQ(client->count(OrvanEvent::FILE_STATE), 0u);
        return true;
    };
    // A missing stanza is refused before the store callback runs, which is why storedRow is still
    // 0 afterwards.
    EXPECT_EQ(files->sendOfflineFile(nullptr, kPeer, path, store), -2);
    EXPECT_EQ(storedRow, 0);
    const int sentRow = files->sendOfflineFile(stanza, kPeer, path, store);
    ASSERT_GT(sentRow, 0);
    EXPECT_EQ(storedRow, sentRow);
    ASSERT_NE(waitForFileStatus(*client, 1), nullptr);
    ASSERT_EQ(fileMessages.size(), 1u);
    // A copy of the announcement plays the part of what the peer would receive.
    const IMData::file_t announced = fileMessages[0]->file;
    EXPECT_EQ(announced.name, "plan.txt");
    EXPECT_EQ(announced.size, 20000);
    EXPECT_EQ(announced.hash.size(), 32u);
    EXPECT_GT(announced.expires, 0u);
    EXPECT_EQ(files->getFileInfo(sentRow).trans_id, announced.fileId);

    // The receiving side: a row for the announced file, then its download.
    IMData::file_t refused = announced;
    // An announced size of 0 is refused and gets no row.
    refused.size = 0;
    EXPECT_EQ(files->notifyFileManager(refused, "IN0"), -1);
    const int row = files->notifyFileManager(announced, "IN1");
    ASSERT_GT(row, 0);
    EXPECT_EQ(files->getFileInfo(row).trans_id, announced.fileId);
    // The sender's file is on record with the same digest: it is copied.
    const std::string target = work.file("received/plan.txt");
    ASSERT_TRUE(OHelper::fs::create_directory(work.file("received")));
    // The upload has already raised an event with status 1. Waiting only beyond the events counted
    // here keeps that one from passing for the end of the download.
    size_t before = client->count(OrvanEvent::FILE_STATE);
    ASSERT_EQ(files->recvOfflineFile(row, target, false, "chat"), 0);
    ASSERT_NE(waitForFileStatus(*client, 1, before), nullptr);
    EXPECT_EQ(ovtest::readFile(target), std::string(20000, 'p'));

    // Once it is gone, the data comes from the file server.
    std::remove(path.c_str());
    const std::string again = work.file("again.txt");
    before = client->count(OrvanEvent::FILE_STATE);
    ASSERT_EQ(files->recvOfflineFile(row, again, false, "chat"), 0);
    const FileEvent* done = waitForFileStatus(*client, 1, before);
    ASSERT_NE(done, nullptr);
    // Mode 1 marks a download; the upload tests above see mode 0.
    EXPECT_EQ(done->mode, 1);
    EXPECT_EQ(done->local_path, again);
    EXPECT_EQ(ovtest::readFile(again), std::string(20000, 'p'));
    EXPECT_EQ(files->getFileInfo(row).finished, 1);
}

// The call itself succeeds with 0 and the failure arrives later as an event with state 22 and
// error -104. The row, the event and the answer to the peer must all tell of that failure.
TEST_F(FileMngrChatFilesTest, acceptedOfferEndsAsFailedNetworkSetUpInsideTheTargetFolder)
{
    Orvan::FileInfo offer;
    // The peer's name tries to climb two folders up. The row must end with the path chosen
    // locally, work/evil.exe, and not one built from this name.
    offer.file_name = "..\\..\\evil.exe";
    offer.trans_id = "P2PTRANS";
    const std::string msgId = fileMessage(offer);
    Orvan::stP2PChannel channel;
    channel.wanIp = "203.0.113.5";
    channel.wanPort = 4000;
    // Without a message id or without a target path the offer is refused at once, and the peer
    // gets no answer.
    EXPECT_EQ(files->recvOnlineFile("", kPeer, work.path(), "x", false, "x", "T", 1, channel, false), -1);
    EXPECT_EQ(files->recvOnlineFile(msgId, kPeer, work.path(), "", false, "x", "T", 1, channel, false), -1);
    EXPECT_TRUE(answers.empty());

    ASSERT_EQ(files->recvOnlineFile(msgId, kPeer, work.path(), work.file("evil.exe"), false,
                                    "..\\..\\evil.exe", "P2PTRANS", 77, channel, false),
              0);
    ASSERT_TRUE(client->waitFor(OrvanEvent::P2P_FT_RECV));
    const P2PFtRecvEvent* event = client->events<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV).front();
    EXPECT_EQ(event->room_id, kPeer);
    EXPECT_EQ(event->info.msg_id, msgId);
    EXPECT_EQ(event->info.trans_id, "P2PTRANS");
    EXPECT_EQ(event->info.state, 22);
    EXPECT_EQ(event->info.error, -104);
    EXPECT_EQ(event->info.channel.wanIp, "203.0.113.5");

    // The peer is told exactly once. accept 0 with the error type refuses the offer, and sendRecv
    // "0" says that the receiving side answers; a sender writes "1".
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->to, kPeer);
    EXPECT_EQ(answers[0]->messageId, msgId);
    EXPECT_EQ(answers[0]->transId, "");
    EXPECT_EQ(answers[0]->accept, 0);
    EXPECT_EQ(answers[0]->errorType, -104);
    EXPECT_EQ(answers[0]->sendRecv, "0");

    const Orvan::FileInfo row = rowOf(msgId);
    EXPECT_EQ(row.file_path, work.file("evil.exe"));
    EXPECT_EQ(row.finished, 22);
    EXPECT_EQ(row.error_type, -104);
    EXPECT_EQ(row.trans_id, "P2PTRANS");
    // The stored offer had no size; 77 comes from the accepting call.
    EXPECT_EQ(row.file_size, 77);
    EXPECT_FALSE(OHelper::IsFileExist(work.file("evil.exe")));
}

// Covers a cancel before data flows, for both sides, with and without a transfer id. With no
// running protocol to notice the cancel, CancelOnLine itself must answer the peer, raise the event
// and finish the row.
TEST_F(FileMngrChatFilesTest, cancelWithoutTunnelAnswersThePeerAndEndsTheOwnSide)
{
    struct Case {
        bool isSender;
        std::string transId;
        int state; // -1: no state entry
    };
    // The two BUILDING ids differ because a cancel leaves an id in state 2 for good, so a second
    // case could not set the same id back to 0.
    for (const Case& c :
         {Case{false, "", -1}, Case{true, "", -1}, Case{true, "BUILDING", 0}, Case{false, "BUILDING2", 0}}) {
        SCOPED_TRACE(std::to_string(c.isSender) + " " + c.transId);
        // The cases share one client, so what the previous one left must go before exactly one
        // answer and the first event can be checked.
        answers.clear();
        client->clear();
        if (c.state >= 0)
            files->SetP2pState(c.transId, c.state);
        const std::string msgId = fileMessage(offered("f.bin", c.transId));
        files->CancelOnLine(c.transId, msgId, c.isSender, kPeer);

        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->to, kPeer);
        EXPECT_EQ(answers[0]->messageId, msgId);
        EXPECT_EQ(answers[0]->transId, c.transId);
        EXPECT_EQ(answers[0]->accept, 0);
        // The two sides get different codes for one cancel: the peer is sent -100, while the own
        // event and row record -108.
        EXPECT_EQ(answers[0]->errorType, -100);
        EXPECT_EQ(answers[0]->sendRecv, c.isSender ? "1" : "0");
        const int type = c.isSender ? OrvanEvent::P2P_FT_SEND : OrvanEvent::P2P_FT_RECV;
        ASSERT_TRUE(client->waitFor(type));
        // The sender and the receiver raise different event classes. Making a P2PFtInfo of either
        // gives both branches one type, so the checks below serve both.
        const Orvan::P2PFtInfo info =
            c.isSender ? Orvan::P2PFtInfo(client->events<P2PFtSendEvent>(type).front()->info)
                       : Orvan::P2PFtInfo(client->events<P2PFtRecvEvent>(type).front()->info);
        EXPECT_EQ(info.msg_id, msgId);
        EXPECT_EQ(info.state, c.isSender ? 12 : 22);
        EXPECT_EQ(info.error, -108);
        const Orvan::FileInfo row = rowOf(msgId);
        EXPECT_EQ(row.finished, c.isSender ? 12 : 22);
        EXPECT_EQ(row.error_type, -108);
        EXPECT_EQ(files->GetP2pState(c.transId), 2);
    }
}

// In state 1 the transfer's own loop has to end things, so the cancel only changes the state to 2.
// An answer, event or finished row from here would report the same end twice.
TEST_F(FileMngrChatFilesTest, cancelOfARunningTransferLeavesItToTheProtocol)
{
    const std::string msgId = fileMessage(offered("f.bin", "RUNNING"));
    files->SetP2pState("RUNNING", 1);
    EXPECT_EQ(files->GetP2pState("RUNNING"), 1);
    files->CancelOnLine("RUNNING", msgId, true, kPeer);
    // The protocol reads it as cancelled, and a cancel is final.
    EXPECT_EQ(files->GetP2pState("RUNNING"), 2);
    // A late report that the transfer is running must not revive it: the state stays 2.
    files->SetP2pState("RUNNING", 1);
    EXPECT_EQ(files->GetP2pState("RUNNING"), 2);
    // An id that is given but has no state entry is ignored, unlike the empty id of the test
    // above, which is still answered.
    files->CancelOnLine("UNKNOWN", msgId, false, kPeer);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(client->count(OrvanEvent::P2P_FT_SEND), 0u);
    EXPECT_EQ(client->count(OrvanEvent::P2P_FT_RECV), 0u);
    EXPECT_EQ(rowOf(msgId).finished, 0);
}

// Forwarding uploads nothing again: each room gets a new message, but all of them carry the
// transfer id, digest and row of the first.
TEST_F(FileMngrChatFilesTest, forwardingSendsOneFileMessagePerRoomReferringToTheSameRow)
{
    const std::string path = work.file("plan.pdf");
    // The local file has to exist, since forwardFile refuses a row whose file is gone.
    ovtest::writeFile(path, "0123456789");
    Orvan::FileInfo file = offered("plan.pdf", "TRANS");
    file.file_path = path;
    file.file_md5 = "MD5";
    file.file_size = 10;
    const std::string msgId = fileMessage(file);
    const int rowId = rowOf(msgId).id;
    for (const char* room : {"a@orvan", "b@orvan"}) {
        Orvan::RoomInfo info;
        info.id = room;
        info.type = Orvan::ROOM_TYPE_CHAT;
        db().SaveRoom(info);
    }
    // The targets are output as well: forwardFile fills in each one's message id, row id and time,
    // which the checks below read.
    std::vector<ForwardInfo> targets(2);
    targets[0].roomId = "a@orvan";
    targets[0].roomType = Orvan::ROOM_TYPE_CHAT;
    targets[1].roomId = "b@orvan";
    targets[1].roomType = Orvan::ROOM_TYPE_CHAT;
    // By message, then by row.
    ASSERT_EQ(files->forwardFile("not read", msgId, targets), 0);
    ASSERT_EQ(files->forwardFile("not read", rowId, targets), 0);
    ASSERT_EQ(fileMessages.size(), 4u);
    for (size_t i = 0; i < fileMessages.size(); ++i) {
        // Two calls over two rooms send in the order a, b, a, b, so i % 2 finds the room of each
        // message.
        const ForwardInfo& target = targets[i % 2];
        EXPECT_EQ(fileMessages[i]->to, target.roomId);
        EXPECT_EQ(fileMessages[i]->file.name, "plan.pdf");
        EXPECT_EQ(fileMessages[i]->file.fileId, "TRANS");
        EXPECT_EQ(fileMessages[i]->file.hash, "MD5");
        EXPECT_EQ(fileMessages[i]->file.size, 10);
    }
    for (const ForwardInfo& target : targets) {
        EXPECT_EQ(target.fileId, rowId);
        EXPECT_GT(target.time, 0);
        Orvan::RoomMsg sent;
        ASSERT_TRUE(db().GetMsg(target.msgId, sent));
        EXPECT_EQ(sent.type, 5);
        EXPECT_EQ(sent.room_id, target.roomId);
        EXPECT_EQ(files->GetFileData(target.msgId).file_path, path);
    }
    // An unknown message gives an empty record, told by its id 0.
    EXPECT_EQ(files->GetFileData("NO-SUCH-MESSAGE").id, 0);
}

// Each refusal returns 2. The first three are made while the file still exists, so they rest on
// the message or row alone; the last two follow its removal.
TEST_F(FileMngrChatFilesTest, forwardingRefusesWhatIsNoFileOrWhoseLocalCopyIsGone)
{
    const std::string path = work.file("gone.txt");
    ovtest::writeFile(path, "x");
    Orvan::FileInfo file = offered("gone.txt", "T");
    file.file_path = path;
    const std::string msgId = fileMessage(file);
    // The same row data under a message of type 1, which makes it no file message.
    const std::string text = fileMessage(file, 1);
    std::vector<ForwardInfo> targets(1);
    targets[0].roomId = kPeer;
    targets[0].roomType = Orvan::ROOM_TYPE_CHAT;
    EXPECT_EQ(files->forwardFile("", text, targets), 2);
    EXPECT_EQ(files->forwardFile("", "NO-SUCH-MESSAGE", targets), 2);
    EXPECT_EQ(files->forwardFile("", 987654, targets), 2);
    ASSERT_TRUE(OHelper::RemoveFile(path));
    EXPECT_EQ(files->forwardFile("", msgId, targets), 2);
    EXPECT_EQ(files->forwardFile("", rowOf(msgId).id, targets), 2);
    EXPECT_TRUE(fileMessages.empty());
    // A refused forward leaves the target untouched, so no message id was given out.
    EXPECT_TRUE(targets[0].msgId.empty());
}

// Stores a direct offer of a folder and reads it back through the separate getters for the row,
// the folder flag and the channel, which all use the row id that P2PnotifyFileManager returns.
TEST_F(FileMngrChatFilesTest, offersAreRecordedWithTheirChannelForTheViewToRead)
{
    IMP2PFTAskData folder;
    folder.fileId = "0123456789abcdef";
    folder.fileName = "D:/项目/资料";
    folder.isFolder = 1;
    folder.size = 4096;
    folder.channel.wanIp = "203.0.113.7";
    folder.channel.wanPort = 40001;
    folder.channel.lanIp = "192.168.1.7";
    folder.channel.lanPort = 40002;
    folder.channel.turnIp = "198.51.100.1";
    folder.channel.turnPort = 3478;
    const int id = files->P2PnotifyFileManager(&folder, "M-offer");
    ASSERT_GT(id, 0);

    const Orvan::FileInfo row = files->getFileInfo(std::to_string(id));
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.file_name, "D:\\项目\\资料\\");
    EXPECT_EQ(row.trans_id, "0123456789abcdef");
    EXPECT_EQ(row.file_size, 4096);
    // A direct offer does not lie on the file server, so it has no expiry (-1) and offline is 0.
    EXPECT_EQ(row.server_expires, -1);
    EXPECT_EQ(row.finished, 0);
    EXPECT_EQ(row.offline, 0);
    EXPECT_EQ(files->GetP2pIsfolder(id), 1);
    const Orvan::stP2PChannel channel = files->GetP2pCh(id);
    EXPECT_EQ(channel.wanIp, "203.0.113.7");
    EXPECT_EQ(channel.wanPort, 40001);
    EXPECT_EQ(channel.lanIp, "192.168.1.7");
    EXPECT_EQ(channel.turnPort, 3478);

    // Unknown rows, and offers without a name or file id, give nothing.
    EXPECT_TRUE(files->GetP2pCh(id + 100).wanIp.empty());
    EXPECT_EQ(files->GetP2pIsfolder(id + 100), 0);
    // Text that is no number gives an empty record with id 0, not an exception.
    EXPECT_EQ(files->getFileInfo(std::string("not a number")).id, 0);
    // Each copy lacks just one field of the offer accepted above, so that field alone explains the
    // -1.
    IMP2PFTAskData nameless = folder;
    nameless.fileName.clear();
    EXPECT_EQ(files->P2PnotifyFileManager(&nameless, "M-bad"), -1);
    IMP2PFTAskData idless = folder;
    idless.fileId.clear();
    EXPECT_EQ(files->P2PnotifyFileManager(&idless, "M-bad"), -1);
    EXPECT_EQ(files->P2PnotifyFileManager(nullptr, "M-bad"), -1);
}

// One way of sending a file: label becomes part of the test's name, send starts it through the
// messaging manager, and eventRoom is the room the failure must be reported for.
struct RefusedUploadCase {
    const char* label;
    std::function<IMBusinessMngr::SendResult(IMBusinessMngr&, const std::string& path)> send;
    std::string eventRoom;
};

class RefusedUploadTest : public FileMngrChatFilesTest,
                          public ::testing::WithParamInterface<RefusedUploadCase> {};

// However a file is sent, its message is stored before the upload. When that fails, the message
// must stay, marked as failed, and a single send result must name it.
TEST_P(RefusedUploadTest, storedFileMessageEndsFailed)
{
    int closedPort = 0;
    {
        // The server ends with this block, which leaves a port number that was valid a moment ago
        // and on which it no longer listens.
        ovtest::FakeFileServer gone;
        closedPort = gone.port();
    }
    // Replaces the working server from SetUp, so the connection for the upload fails.
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(closedPort));
    const std::string path = work.file("plan.txt");
    ovtest::writeFile(path, "plan");

    const auto result = GetParam().send(*client->IMMngr(), path);
    const FileEvent* failed = waitForFileStatus(*client, 12);
    ASSERT_NE(failed, nullptr);
    // The first part of the send result is the message id, and it ties the file event, the report
    // and the stored message together.
    EXPECT_EQ(failed->msg_id, result.first);
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT));
    const auto reports = client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->msg_id, result.first);
    EXPECT_EQ(reports[0]->room_id, GetParam().eventRoom);
    EXPECT_EQ(reports[0]->ErrorCode(), Orvan::FILE_TRANSFER_ERR);
    Orvan::RoomMsg msg;
    ASSERT_TRUE(db().GetMsg(result.first, msg));
    EXPECT_EQ(msg.type, 5);
    // The message text still refers to the row of the failed upload, so the file can be found from
    // the message.
    EXPECT_EQ(msg.text, std::to_string(failed->file_id));
    EXPECT_EQ(msg.read, -1);
    // The file message goes out only after a complete upload, so the peer must not hear of this
    // one.
    EXPECT_TRUE(fileMessages.empty());
}

const auto kChatFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendFile(kPeer, Orvan::ROOM_TYPE_CHAT, path);
};
// The id 42 must match the one given to GetBulletinRoomId in the case list, or the reported room
// would differ.
const auto kBulletinFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendBulletinFile(42, "Sales", path);
};
const auto kMassFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.MultiSendFile({3, 4}, path);
};

// The last argument names each run after its label instead of a number, so a failure reads as
// chat, bulletin or mass. Labels must therefore be unique and hold only characters that a test
// name allows.
INSTANTIATE_TEST_SUITE_P(
    Sends, RefusedUploadTest,
    ::testing::Values(RefusedUploadCase{"chat", kChatFile, kPeer},
                      RefusedUploadCase{"bulletin", kBulletinFile, IMBusinessMngr::GetBulletinRoomId(42)},
                      RefusedUploadCase{"mass", kMassFile, IMBusinessMngr::GetMassChatJid()}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

} // namespace
} // namespace file_mngr_chat_files_test
