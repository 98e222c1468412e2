/*
 * Follows outgoing messages from the Send call to their final state: stored as sending, handed to
 * the session, then acknowledged, refused or failed. The read column carries that state: -2
 * sending, -1 failed, 0 sent, 1 read by the peer. Storing and handing on run apart from the
 * caller, so several tests block the session with a SendGate to look at the moment between them.
 * Acknowledgements are sent records given back to HandleIMData with type "ack" or an error code.
 * Two parameterised suites run the refused file sends and the sends whose row cannot be written.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "common/util/FsFileInfo.h"
#include "common/util/OHelperFile.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/tests/SendGate.h"

#include <chrono>
#include <functional>
#include <thread>

namespace msgtest {
namespace im_business_mngr_send_test {
namespace {

class IMBusinessMngrSendTest : public MsgMngrFixture {};

// The result pair holds the message id and its time. Both must agree with the stored row, and the
// id also with the record sent, since the acknowledgement is matched through it.
TEST_F(IMBusinessMngrSendTest, sentTextIsStoredSendingThenSentOnAck)
{
    const std::string room = UidToJid(5);
    const auto result = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "hello", {7});
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(-2, msg.read);
    EXPECT_EQ("hello", msg.text);
    EXPECT_EQ(static_cast<int64_t>(result.second), msg.time);
    // Uid 7 was passed as a mention, but a one-to-one chat drops mentions, both in the row and in
    // the record sent.
    EXPECT_TRUE(msg.at_uids.empty());
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(result.first, data->id);
    EXPECT_EQ(room, data->to);
    EXPECT_EQ("chat", data->type);
    EXPECT_EQ("hello", data->body);
    EXPECT_TRUE(data->atUids.empty());
    EXPECT_EQ(1, db().IsRoomActive(room));

    // The sent record doubles as its own acknowledgement, so it already carries the right id.
    data->type = "ack";
    EXPECT_TRUE(mngr->HandleIMData(data));
    EXPECT_EQ(0, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0]->IsOK());
    EXPECT_EQ(room, results[0]->room_id);
    EXPECT_TRUE(results[0]->show_grp_read);
}

TEST_F(IMBusinessMngrSendTest, theSendersNextCallFindsItsMessagesStoredWhileTheyAreStillHandedOn)
{
    SendGate gate;
    // The sender blocks in the gate before recording, which keeps the first message on its way for
    // as long as the test needs.
    mngr->SetIMSender([&](IMDataHandler*, IMData* data, int) {
        gate.hold();
        return record(data);
    });
    const std::string room = UidToJid(5);
    mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "first", {});
    gate.waitUntilHolding();
    // The first message is being handed on; the next four wait behind it.
    for (int i = 0; i < 4; ++i)
        mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "next", {});
    // The release comes from another thread because this one is about to query the store. Should
    // the count have to wait for the blocked sender, the timed release still lets the test finish.
    std::thread releaser = gate.releaseAfter(std::chrono::milliseconds(100));
    EXPECT_EQ(5, mngr->GetCountOfRoomMsgs(room));
    releaser.join();
    // All five go out once released.
    EXPECT_EQ(5u, sentCount());
}

// The session is handed each message only once its row is committed, read by
// another connection to the file as it is handed on, and in the order made;
// the messages made while the first goes out are stored meanwhile.
TEST_F(IMBusinessMngrSendTest, eachMessageIsCommittedBeforeItIsHandedOnAndGoesOutInTheOrderMade)
{
    SendGate gate;
    // Guards the two lists below, which the sender fills while the test thread goes on making
    // messages.
    std::mutex mutex;
    std::vector<std::string> handedOn;
    std::vector<std::vector<std::string>> rowsWhenHandedOn;
    // Opening the file by its name gives a view from outside the manager's own connection, where
    // uncommitted rows do not show.
    const std::string path = db().FileName();
    mngr->SetIMSender([&](IMDataHandler*, IMData* data, int) {
        const std::string id = static_cast<IMDataMsg*>(data)->id;
        std::vector<std::string> rows =
            storagetest::RawRows(path, "select read from msg where id='" + id + "';");
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = handedOn.empty();
            handedOn.push_back(id);
            rowsWhenHandedOn.push_back(std::move(rows));
        }
        // The gate is entered after the mutex has been released, so a long wait here does not keep
        // others from the lists. Holding the first message alone is enough to make the other 39
        // pile up.
        if (first)
            gate.hold();
        return record(data);
    });
    const std::string room = UidToJid(5);
    std::vector<std::string> made{mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "0", {}).first};
    // Without this wait the first message might be handed on after some of the others were made,
    // and nothing would show that storing goes on during a hand-over.
    gate.waitUntilHolding();
    for (int i = 1; i < 40; ++i)
        made.push_back(mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, std::to_string(i), {}).first);
    // The answer is kept and checked after the release. Asserting here could leave the sender
    // blocked in the gate when the test ends.
    const bool storedMeanwhile = ovtest::eventually([&] {
        return storagetest::RawRows(path, "select count(*) from msg where room_id='" + room + "';") ==
               std::vector<std::string>{"40"};
    });
    gate.release();
    EXPECT_TRUE(storedMeanwhile);
    EXPECT_EQ(40u, sentCount());
    std::lock_guard<std::mutex> lock(mutex);
    // Equal lists prove the order as well as the number: no message is lost, repeated or
    // overtaken.
    EXPECT_EQ(made, handedOn);
    // One "-2" per message means exactly one committed row, still in the sending state, at the
    // moment of its hand-over. A missing row would give an empty list instead.
    EXPECT_EQ(std::vector<std::vector<std::string>>(made.size(), std::vector<std::string>{"-2"}),
              rowsWhenHandedOn);
}

// Reads the stored state of each acknowledged message as its result is reported.
class ReadStateAtReportMngr : public TestMngr {
public:
    explicit ReadStateAtReportMngr(MsgDB& db) : m_db(db) {}
    // Reads the row before passing the event on, so the value is the state a listener would find
    // when told of the result. Other event types go straight to the base class.
    void NotifyEvent(OrvanEvent* event) override
    {
        if (event->Type() == OrvanEvent::MSG_SEND_RESULT) {
            Orvan::RoomMsg msg;
            m_db.GetMsg(static_cast<MsgSendResultEvent*>(event)->msg_id, msg);
            readAtReport.push_back(msg.read);
        }
        TestMngr::NotifyEvent(event);
    }
    // One entry per send result, in the order reported.
    std::vector<int> readAtReport;

private:
    // Borrowed from the fixture, so the database has to outlive this manager.
    MsgDB& m_db;
};

// Between BeginDataRun and EndDataRun acknowledgements are collected instead of written one by
// one. They are flushed by the next record of another kind or by the end of the run, and their
// events follow the write.
TEST_F(IMBusinessMngrSendTest, acknowledgementsOfARunAreStoredTogetherBeforeOtherDataAndReportedOnceStored)
{
    // Replaces the manager of the fixture, so the model, the peers and the sender have to be
    // connected again before the first send.
    mngr = std::make_unique<ReadStateAtReportMngr>(db());
    mngr->SetDataModel(model.get());
    mngr->SetPeers(&peers);
    mngr->SetIMSender([this](IMDataHandler*, IMData* data, int) { return record(data); });
    auto* checking = static_cast<ReadStateAtReportMngr*>(mngr.get());
    const std::string room = UidToJid(5);
    std::vector<std::string> ids;
    for (const char* text : {"a", "b", "c"})
        ids.push_back(mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, text, {}).first);
    ASSERT_EQ(3u, sentCount());
    for (size_t i = 0; i < 3; ++i)
        sentAt<IMTextMsgData>(i)->type = "ack";

    mngr->BeginDataRun();
    EXPECT_TRUE(mngr->HandleIMData(sentAt<IMTextMsgData>(0)));
    EXPECT_TRUE(mngr->HandleIMData(sentAt<IMTextMsgData>(1)));
    // Two acknowledgements are taken, yet no event is out and the row still reads -2: both are
    // pending.
    EXPECT_TRUE(mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT).empty());
    EXPECT_EQ(-2, stored(ids[1]).read);
    // The peer's receipt finds both sent: the run's acknowledgements come first.
    IMPeerReadData receipt;
    // The receipt names the peer's device after the slash; it still has to be matched to the room
    // without that part.
    receipt.from = room + "/pc";
    receipt.messageId = ids[1];
    mngr->HandleIMData(&receipt);
    // The receipt names the second message, and the first becomes read along with it. Both had to
    // reach 0 before that, which is why the pending acknowledgements are flushed first.
    EXPECT_EQ(1, stored(ids[0]).read);
    EXPECT_EQ(1, stored(ids[1]).read);
    EXPECT_EQ(1u, mngr->eventsOf<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ).size());
    // The run goes on after the flush: the third acknowledgement is pending again until
    // EndDataRun.
    EXPECT_TRUE(mngr->HandleIMData(sentAt<IMTextMsgData>(2)));
    EXPECT_EQ(-2, stored(ids[2]).read);
    mngr->EndDataRun();

    EXPECT_EQ(0, stored(ids[2]).read);
    const auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(3u, results.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], results[i]->msg_id);
        EXPECT_EQ(room, results[i]->room_id);
        EXPECT_TRUE(results[i]->IsOK());
        EXPECT_TRUE(results[i]->show_grp_read);
    }
    // All three were 0 when reported. For the first two this also shows that their events went out
    // before the receipt turned them to 1.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), checking->readAtReport);
    // Outside a run an acknowledgement is stored and reported at once.
    const std::string late = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "d", {}).first;
    lastSent<IMTextMsgData>()->type = "ack";
    EXPECT_TRUE(mngr->HandleIMData(lastSent<IMTextMsgData>()));
    EXPECT_EQ(0, stored(late).read);
    EXPECT_EQ(4u, mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT).size());
}

// One failing answer: the code put on the returned record and the error the send result must
// report for it.
struct FailCase {
    const char* name;
    int im_code;
    Orvan::ERROR_CODE error;
};

class IMBusinessMngrSendFailTest : public MsgMngrFixture, public ::testing::WithParamInterface<FailCase> {};

// A failed answer is still handled, so HandleIMData returns true. The row moves from -2 to -1 and
// one event carries the mapped error, with show_grp_read off.
TEST_P(IMBusinessMngrSendFailTest, unansweredOrRefusedMessageEndsFailed)
{
    const auto result = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    data->errorCode = GetParam().im_code;
    EXPECT_TRUE(mngr->HandleIMData(data));
    EXPECT_EQ(-1, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(GetParam().error, results[0]->ErrorCode());
    EXPECT_FALSE(results[0]->show_grp_read);
}

// Two codes share one result: -1, set when no answer came, and 408 both end as IM_SERVER_TIMEOUT.
INSTANTIATE_TEST_SUITE_P(Codes, IMBusinessMngrSendFailTest,
                         ::testing::Values(FailCase{"timeout", -1, Orvan::IM_SERVER_TIMEOUT},
                                           FailCase{"storeTimeout", 408, Orvan::IM_SERVER_TIMEOUT},
                                           FailCase{"forbidden", 403, Orvan::IM_FORBIDDEN},
                                           FailCase{"serverError", 500, Orvan::IM_SERVER_ERROR}),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                             return std::string(info.param.name);
                         });

// The caller still gets a message id, and the row ends at -1 with a failed result, so the message
// does not stay in the sending state.
TEST_F(IMBusinessMngrSendTest, sendWhileSessionDownEndsFailedNotSending)
{
    connected = false;
    const auto result = mngr->SendTextMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, "x", {});
    EXPECT_FALSE(result.first.empty());
    EXPECT_EQ(-1, stored(result.first).read);
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_FALSE(results[0]->IsOK());
}

TEST_F(IMBusinessMngrSendTest, groupMentionsCarryNamesAndUnknownUsersKeepEmptyNames)
{
    const std::string room = "r1@" + IMDomain::Conference();
    const auto result = mngr->SendTextMsg(room, Orvan::ROOM_TYPE_GROUPCHAT, "hi", {7, 8});
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("groupchat", data->type);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), data->atUids);
    // Names run parallel to the uids. Unknown users keep an empty entry, because leaving it out
    // would shift later names to the wrong uid.
    EXPECT_EQ((std::vector<std::string>{"", ""}), data->atNames);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), stored(result.first).at_uids);
}

TEST_F(IMBusinessMngrSendTest, bareTransferOfferNeedsAUserAndAFile)
{
    const std::string path = writeFile("offer.bin", "data");
    // User 0 and then a missing file: neither offer is sent, though the given transfer id is
    // returned all the same.
    auto result = mngr->SendP2PFTRequest(0, "TR1", path);
    EXPECT_EQ("TR1", result.first);
    mngr->SendP2PFTRequest(5, "TR1", dir.file("absent.bin"));
    EXPECT_EQ(0u, sentCount());
    result = mngr->SendP2PFTRequest(5, "TR2", path);
    EXPECT_EQ("TR2", result.first);
    EXPECT_GT(result.second, 0u);
    auto* ask = lastSent<IMP2PFTAskData>();
    ASSERT_NE(nullptr, ask);
    EXPECT_EQ(UidToJid(5), ask->to);
    EXPECT_EQ("TR2", ask->transId);
}

TEST_F(IMBusinessMngrSendTest, forwardedFileIsStoredAndItsDataHandedBack)
{
    IMFileData* data = nullptr;
    // This overload takes the id of a known file. It stores the message and hands the prepared
    // record back through the reference instead of sending it; the caller owns that record.
    const auto result = mngr->SendFile(UidToJid(5), Orvan::ROOM_TYPE_CHAT, 12, data);
    std::unique_ptr<IMFileData> owned(data);
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(result.first, owned->id);
    EXPECT_EQ("chat", owned->type);
    // The row keeps the file id as text, here "12", which lets CreateIMFileData rebuild the record
    // from the message id alone.
    EXPECT_EQ("12", stored(result.first).text);
    EXPECT_EQ(0u, sentCount());
    std::unique_ptr<IMFileData> rebuilt(mngr->CreateIMFileData(result.first));
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_EQ(UidToJid(5), rebuilt->to);
    EXPECT_EQ("chat", rebuilt->type);
    EXPECT_EQ(nullptr, mngr->CreateIMFileData("UNKNOWN"));
}

TEST_F(IMBusinessMngrSendTest, fileWithoutTransferModuleIsStoredRefused)
{
    const auto result = mngr->SendFile(UidToJid(5), Orvan::ROOM_TYPE_CHAT, writeFile("f.txt", "x"));
    // The text of the row holds the refusal code in place of a file id.
    EXPECT_EQ("-1", stored(result.first).text);
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrSendTest, forwardedBulletinCarriesItsSourceAndTitle)
{
    peers.names = {{9, "Writer"}};
    Orvan::BulletinMsgDetail detail;
    detail.title = "Title";
    detail.html = "<body>x</body>";
    // SendHtml gets no title of its own, so the "Title" expected below has to come out of this
    // generated page.
    const std::string html = IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail);
    mngr->SendHtml(UidToJid(5), Orvan::ROOM_TYPE_CHAT, html, 9);
    auto* data = lastSent<IMHtmlMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("Title", data->title);
    EXPECT_EQ(html, data->file);
    EXPECT_EQ(9u, data->forwardSource);
    EXPECT_EQ("Writer", data->forwardName);
}

TEST_F(IMBusinessMngrSendTest, cardMessageKeepsTheCardAndTheAvatarOfItsUser)
{
    const std::string avatar = model->GetUserPhotoPath(8);
    // The picture must be on disk before the send, which copies it to an image file named after
    // the message id. The message then keeps its picture apart from the user's current one.
    std::ofstream(avatar, std::ios::binary) << "png";
    Orvan::OrgCard card;
    card.uid = 8;
    card.name = "Qian";
    card.member_state = 1;
    const auto result = mngr->SendOrgCard(UidToJid(5), Orvan::ROOM_TYPE_CHAT, card, {});
    Orvan::OrgCard saved;
    // The message text is the id of the saved card, so the card is looked up in two steps: the row
    // first, then GetOrgCard.
    ASSERT_TRUE(mngr->GetOrgCard(std::stoi(stored(result.first).text), saved));
    EXPECT_EQ("Qian", saved.name);
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath(result.first, ".png")));
    auto* data = lastSent<IMOrgCardData>();
    ASSERT_NE(nullptr, data);
    EXPECT_FALSE(data->isInvite);
    EXPECT_TRUE(data->isRegister);
}

// One way of sending a file, the refusal it meets, and the error and room expected in its event.
struct RefusedFileCase {
    const char* label;
    int answer;
    Orvan::ERROR_CODE error;
    std::function<IMBusinessMngr::SendResult(IMBusinessMngr&, const std::string& path)> send;
    std::string eventRoom;
};

class RefusedFileSendTest : public IMBusinessMngrSendTest,
                            public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedFileSendTest, endsFailedWithItsEvent)
{
    // Set before the send, because the manager asks the peers for their answer while sending.
    peers.fileSendAnswer = GetParam().answer;
    const auto result = GetParam().send(*mngr, writeFile("f.txt", "x"));
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(5, msg.type);
    // The refusal code is stored as the message text, so a refusal of -2 leaves "-2" in a row that
    // is marked failed.
    EXPECT_EQ(std::to_string(GetParam().answer), msg.text);
    EXPECT_EQ(-1, msg.read);
    auto events = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(result.first, events[0]->msg_id);
    EXPECT_EQ(GetParam().eventRoom, events[0]->room_id);
    EXPECT_EQ(GetParam().error, events[0]->ErrorCode());
    EXPECT_EQ(0u, sentCount());
}

const auto kChatFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendFile(UidToJid(5), Orvan::ROOM_TYPE_CHAT, path);
};
const auto kDirectFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendP2PFile(UidToJid(5), Orvan::ROOM_TYPE_CHAT, path, OHelper::fs::stcFileInfo());
};
// Sends the directory that holds the written file, since this call needs a folder that exists.
const auto kDirectFolder = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendP2PFolder(UidToJid(5), Orvan::ROOM_TYPE_CHAT, OHelper::GetParentPath(path));
};
const auto kMassFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.MultiSendFile({3, 4}, path);
};
const auto kBulletinFile = [](IMBusinessMngr& m, const std::string& path) {
    return m.SendBulletinFile(42, "Sales", path);
};

// Answer -1 maps to FILE_TRANSFER_ERR and -2 to PARAMETER_ERR. Mass and bulletin sends report
// under their collective room id rather than under a receiver's.
INSTANTIATE_TEST_SUITE_P(
    Sends, RefusedFileSendTest,
    ::testing::Values(
        RefusedFileCase{"chatNoModule", -1, Orvan::FILE_TRANSFER_ERR, kChatFile, UidToJid(5)},
        RefusedFileCase{"chatRefused", -2, Orvan::PARAMETER_ERR, kChatFile, UidToJid(5)},
        RefusedFileCase{"directFile", -1, Orvan::FILE_TRANSFER_ERR, kDirectFile, UidToJid(5)},
        RefusedFileCase{"directFileRefused", -2, Orvan::PARAMETER_ERR, kDirectFile, UidToJid(5)},
        RefusedFileCase{"directFolder", -1, Orvan::FILE_TRANSFER_ERR, kDirectFolder, UidToJid(5)},
        RefusedFileCase{"massFile", -2, Orvan::PARAMETER_ERR, kMassFile, IMBusinessMngr::GetMassChatJid()},
        RefusedFileCase{"bulletinFile", -1, Orvan::FILE_TRANSFER_ERR, kBulletinFile,
                        IMBusinessMngr::GetBulletinRoomId(42)}),
    [](const auto& info) { return std::string(info.param.label); });

// One way of sending while the database is closed, and the room its failure must be reported
// under.
struct UnstoredCase {
    const char* label;
    std::function<IMBusinessMngr::SendResult(IMBusinessMngr&, const std::string& path)> send;
    std::string eventRoom;
};

class UnstoredSendTest : public IMBusinessMngrSendTest, public ::testing::WithParamInterface<UnstoredCase> {};

TEST_P(UnstoredSendTest, isReportedFailedAndNotSent)
{
    const std::string path = writeFile("f.png", "x");
    // Closed after the file is written and right before the send, so writing the message row is
    // the step that fails.
    db().CloseDBLocked();
    const auto result = GetParam().send(*mngr, path);
    // The failure is reported from pool work, so the pool has to run empty before the events are
    // counted.
    ASSERT_TRUE(ovtest::DrainPool());
    auto events = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(result.first, events[0]->msg_id);
    EXPECT_EQ(GetParam().eventRoom, events[0]->room_id);
    EXPECT_EQ(Orvan::WRITE_DB_FAILED, events[0]->ErrorCode());
    // A message that could not be stored is not handed on; otherwise its acknowledgement would
    // find no row.
    EXPECT_EQ(0u, sentCount());
}

// The refusedFile case meets two failures, the refusal and the unwritten row. One event is
// expected, and WRITE_DB_FAILED takes the place of the transfer error.
INSTANTIATE_TEST_SUITE_P(Sends, UnstoredSendTest,
                         ::testing::Values(UnstoredCase{"text",
                                                        [](IMBusinessMngr& m, const std::string&) {
                                                            return m.SendTextMsg(
                                                                UidToJid(5), Orvan::ROOM_TYPE_CHAT, "hi", {});
                                                        },
                                                        UidToJid(5)},
                                           UnstoredCase{"image",
                                                        [](IMBusinessMngr& m, const std::string& path) {
                                                            return m.SendImageMsg(
                                                                UidToJid(5), Orvan::ROOM_TYPE_CHAT, path, {});
                                                        },
                                                        UidToJid(5)},
                                           UnstoredCase{"refusedFile", kChatFile, UidToJid(5)},
                                           UnstoredCase{"mass",
                                                        [](IMBusinessMngr& m, const std::string&) {
                                                            return m.MultiSendTextMsg({3}, "hi");
                                                        },
                                                        IMBusinessMngr::GetMassChatJid()},
                                           UnstoredCase{"bulletin",
                                                        [](IMBusinessMngr& m, const std::string&) {
                                                            return m.SendBulletinText(42, "Sales", "hi");
                                                        },
                                                        IMBusinessMngr::GetBulletinRoomId(42)}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace im_business_mngr_send_test
} // namespace msgtest
