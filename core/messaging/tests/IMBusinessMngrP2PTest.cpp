/*
 * Plays peer-to-peer file offers and answers into the manager through HandleIMData and checks what
 * comes out on both sides: the rows in the message store and the events meant for the GUI. An
 * offer must leave a file message whose text is the id of its file record. An answer must find
 * that record again through the message id, close it with a state and an error, and raise the
 * event of the receiving or the sending side.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMP2PRecords.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"

namespace msgtest {
namespace im_business_mngr_p2_p_test {
namespace {

class IMBusinessMngrP2PTest : public MsgMngrFixture {
protected:
    IMP2PFTAskData offer(const std::string& id, int folder)
    {
        IMP2PFTAskData ask;
        ask.id = id;
        ask.from = UidToJid(5) + "/pc_9";
        ask.transId = "T" + id;
        ask.isFolder = folder;
        ask.fileName = "C:/docs/report";
        ask.size = 4096;
        return ask;
    }
};

TEST_F(IMBusinessMngrP2PTest, offerStoresAFileMessageAndReachesTheGui)
{
    // The file record id is fixed in the peers double before the offer arrives, so that the stored
    // text can be checked as "17".
    peers.fileRecordId = 17;
    IMP2PFTAskData ask = offer("F1", 0);
    EXPECT_TRUE(mngr->HandleIMData(&ask));
    const Orvan::RoomMsg msg = stored("F1");
    EXPECT_EQ(5, msg.type);
    EXPECT_EQ("17", msg.text);
    EXPECT_EQ(UidToJid(5), msg.room_id);
    EXPECT_EQ(5u, msg.from_uid);
    EXPECT_EQ(1, db().IsRoomActive(UidToJid(5)));
    EXPECT_EQ(1u, mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST).size());
    auto events = mngr->eventsOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ask.from, events[0]->room_id);
    EXPECT_EQ("TF1", events[0]->info.trans_id);
    EXPECT_EQ("C:/docs/report", events[0]->info.file_path);
    EXPECT_EQ(4096, events[0]->info.file_size);
}

TEST_F(IMBusinessMngrP2PTest, folderOfferGetsATrailingBackslash)
{
    // Only the folder flag differs from a plain offer: "C:/docs/report" must reach the GUI as
    // "C:/docs/report\", with the separator added at the end.
    IMP2PFTAskData ask = offer("F2", 1);
    mngr->HandleIMData(&ask);
    auto events = mngr->eventsOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("C:/docs/report\\", events[0]->info.file_path);
    EXPECT_EQ(1, events[0]->info.is_folder);
}

TEST_F(IMBusinessMngrP2PTest, erroredOrAcknowledgedOffersAreIgnored)
{
    IMP2PFTAskData ask = offer("F3", 0);
    ask.errorCode = 500;
    mngr->HandleIMData(&ask);
    // The error code is cleared before the type becomes "ack", so the second pass shows that the
    // type alone is enough to have the offer ignored.
    ask.errorCode = 0;
    ask.type = "ack";
    mngr->HandleIMData(&ask);
    EXPECT_FALSE(db().IsMsgExist("F3"));
    EXPECT_TRUE(mngr->eventsOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV).empty());
}

struct AnswerCase {
    const char* name;
    std::string sendrecv;
    int accept;
    int error_type;
    bool recv_side;
    int state;
    int error;
};

class IMBusinessMngrP2PAnswerTest : public IMBusinessMngrP2PTest,
                                    public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(IMBusinessMngrP2PAnswerTest, answerEndsTheTransferOfItsSide)
{
    Orvan::FileInfo file;
    file.file_name = "report";
    db().SaveFileInfo(file);
    Orvan::RoomMsg msg;
    msg.id = "A1";
    msg.room_id = UidToJid(5);
    msg.type = 5;
    // The text links the message to its file record by id, the same form a stored offer has. The
    // record must therefore be saved first, since its id is read back from file here.
    msg.text = std::to_string(file.id);
    db().AddMsg(msg);

    IMP2PFTAnswerData answer;
    answer.from = UidToJid(5);
    answer.messageId = "A1";
    answer.sendRecv = GetParam().sendrecv;
    answer.accept = GetParam().accept;
    answer.errorType = GetParam().error_type;
    EXPECT_TRUE(mngr->HandleIMData(&answer));
    if (GetParam().recv_side) {
        auto events = mngr->eventsOf<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV);
        ASSERT_EQ(1u, events.size());
        // The event and the saved record differ for an accepted answer. With accept 1 the event
        // carries state 0, while the record below is still closed with the state of its side, as
        // in recvAccepted: 0 in the event, 22 in the record.
        EXPECT_EQ(GetParam().accept == 0 ? GetParam().state : 0, events[0]->info.state);
        EXPECT_EQ(GetParam().error, events[0]->info.error);
        EXPECT_EQ("A1", events[0]->info.msg_id);
    } else {
        auto events = mngr->eventsOf<P2PFtSendEvent>(OrvanEvent::P2P_FT_SEND);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(GetParam().accept == 0 ? GetParam().state : 0, events[0]->info.state);
        EXPECT_EQ(GetParam().error, events[0]->info.error);
    }
    Orvan::FileInfo saved;
    db().GetFileInfoByMsgId("A1", saved);
    EXPECT_EQ(GetParam().state, saved.finished);
    EXPECT_EQ(GetParam().error, saved.error_type);
}

// Side "1" ends in state 22 and side "0" in 12. Errors -101 and -105 both come out as -103, while
// -100 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, IMBusinessMngrP2PAnswerTest,
                         ::testing::Values(AnswerCase{"recvRefused", "1", 0, -101, true, 22, -103},
                                           AnswerCase{"sendRemapped", "0", 0, -105, false, 12, -103},
                                           AnswerCase{"sendOther", "0", 0, -100, false, 12, -100},
                                           AnswerCase{"recvAccepted", "1", 1, -100, true, 22, -100}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace im_business_mngr_p2_p_test
} // namespace msgtest
