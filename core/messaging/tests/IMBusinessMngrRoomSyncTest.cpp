/*
 * Drives the manager through room synchronisation against a recorded IM session. A test lets the
 * manager send a request, fetches that record with lastSent, fills in the answer and hands the
 * same object back to HandleIMData as the reply. Results are read from the room store and from the
 * raised events. Rooms that a notice or a send depends on are saved first.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/RoomNameChangedEvent.h"

namespace msgtest {
namespace im_business_mngr_room_sync_test {
namespace {

class IMBusinessMngrRoomSyncTest : public MsgMngrFixture {};

// A group message for a room that is not stored starts a chain: the message triggers a detail
// request, the detail answer triggers a member list request, and the room is active once the list
// is handled.
TEST_F(IMBusinessMngrRoomSyncTest, firstMessageOfUnknownGroupWaitsForDetailAndMembers)
{
    const std::string room = "g1@" + IMDomain::Conference();
    std::unique_ptr<IMTextMsgData> msg(IncomingText("G1", "groupchat", room, "hi"));
    EXPECT_TRUE(mngr->HandleIMData(msg.get()));
    EXPECT_EQ(0, db().IsRoomActive(room));
    EXPECT_TRUE(mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST).empty());
    auto* detail = lastSent<IMRoomDetailData>();
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ(room, detail->roomId);

    // The room part has to be filled in, because a detail that leaves it empty deactivates the
    // room, as a later test shows.
    detail->room.id = room;
    detail->room.name = "Team";
    EXPECT_TRUE(mngr->HandleIMData(detail));
    auto* members = lastSent<IMRoomMemberListData>();
    ASSERT_NE(nullptr, members);
    members->from = room;
    members->members = {{UidToJid(kMe), "me", "admin"}, {UidToJid(9), "nine", "member"}};
    EXPECT_TRUE(mngr->HandleIMData(members));
    EXPECT_EQ(1, db().IsRoomActive(room));
    EXPECT_EQ(1u, mngr->eventsOf<RoomActiveEvent>(OrvanEvent::ROOM_ACTIVE).size());
    auto changed = mngr->eventsOf<RoomMemberChangedEvent>(OrvanEvent::ROOM_MEMBER_CHANGED);
    ASSERT_EQ(1u, changed.size());
    // A full member list is reported as change 2, while my removal further down is reported as 0.
    EXPECT_EQ(2, changed[0]->change);
    EXPECT_TRUE(mngr->IsMyselfInRoom(room));
}

TEST_F(IMBusinessMngrRoomSyncTest, detailTimeoutsStopAfterTheBound)
{
    const std::string room = "g2@" + IMDomain::Conference();
    std::unique_ptr<IMTextMsgData> msg(IncomingText("G2", "groupchat", room, "hi"));
    mngr->HandleIMData(msg.get());
    size_t requests = 0;
    // Ten is a ceiling, so endless retries cannot hang the test. Without a new request lastSent
    // yields null or the record already marked -1: rounds 0, 1 and 2 count one request each and
    // round 3 breaks, leaving 3.
    for (int i = 0; i < 10; ++i) {
        auto* detail = lastSent<IMRoomDetailData>();
        if (!detail || detail->errorCode != 0)
            break;
        ++requests;
        detail->errorCode = -1;
        mngr->HandleIMData(detail);
    }
    EXPECT_EQ(3u, requests);
}

// The same removal notice arrives twice, from a user's address and then from the room's.
// HandleIMData returns true both times, so its result does not tell whether the notice was
// applied.
TEST_F(IMBusinessMngrRoomSyncTest, roomNoticeFromOutsideTheConferenceIsIgnored)
{
    const std::string room = "g3@" + IMDomain::Conference();
    Orvan::RoomInfo info;
    info.id = room;
    info.type = 2;
    info.active = 1;
    db().SaveRoom(info);
    db().ResetRoomUsers(room, {kMe, 9});
    IMRoomMemberRemoveData notice;
    notice.name = "message";
    notice.from = UidToJid(9);
    notice.receiver = UidToJid(kMe);
    EXPECT_TRUE(mngr->HandleIMData(&notice));
    EXPECT_TRUE(mngr->IsMyselfInRoom(room));
    notice.from = room;
    EXPECT_TRUE(mngr->HandleIMData(&notice));
    EXPECT_FALSE(mngr->IsMyselfInRoom(room));
    EXPECT_EQ(0, db().IsRoomActive(room));
}

// CreateRoom returns the id of its request and RoomCreateEvent repeats it as request_id, so a
// caller can match the two. The room id itself comes with the answer.
TEST_F(IMBusinessMngrRoomSyncTest, createdRoomIsStoredWithMembersAndReported)
{
    const std::string request = mngr->CreateRoom("Team", {7, 8});
    ASSERT_FALSE(request.empty());
    auto* add = lastSent<IMRoomAddData>();
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(request, add->id);
    EXPECT_EQ("Team", add->room.name);
    EXPECT_EQ("notice", add->room.mode);
    EXPECT_EQ("1", add->room.level);
    EXPECT_EQ((std::vector<uint32_t>{7, 8}), add->include);
    const std::string room = "new@" + IMDomain::Conference();
    add->room.id = room;
    EXPECT_TRUE(mngr->HandleIMData(add));
    auto events = mngr->eventsOf<RoomCreateEvent>(OrvanEvent::ROOM_CREATE);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(request, events[0]->request_id);
    EXPECT_EQ(room, events[0]->room_id);
    EXPECT_EQ(1, db().IsRoomActive(room));
    EXPECT_EQ(Orvan::ROOM_TYPE_GROUPCHAT, db().GetRoomType(room));
    // Membership is stored from the include list of the request; no member list answer is handed
    // in here.
    EXPECT_TRUE(db().IsUserInRoom(room, 7));
}

TEST_F(IMBusinessMngrRoomSyncTest, refusedCreationReportsTheRawCodeAndStoresNothing)
{
    const std::string request = mngr->CreateRoom("Team", {7});
    auto* add = lastSent<IMRoomAddData>();
    ASSERT_NE(nullptr, add);
    // The refusal still raises one event. Its code is passed through unchanged, 403 in and 403
    // out, and room_id stays empty.
    add->errorCode = 403;
    mngr->HandleIMData(add);
    auto events = mngr->eventsOf<RoomCreateEvent>(OrvanEvent::ROOM_CREATE);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(403, events[0]->ErrorCode());
    EXPECT_TRUE(events[0]->room_id.empty());
}

TEST_F(IMBusinessMngrRoomSyncTest, creationWhileSessionDownReturnsEmpty)
{
    connected = false;
    EXPECT_EQ("", mngr->CreateRoom("Team", {7}));
}

// Two outcomes for one stored room: an answer without room data clears the active flag, and code
// 403 then takes me out of the members.
TEST_F(IMBusinessMngrRoomSyncTest, emptyDetailDeactivatesAndForbiddenRemovesMe)
{
    const std::string room = "g4@" + IMDomain::Conference();
    Orvan::RoomInfo info;
    info.id = room;
    info.type = 2;
    info.active = 1;
    db().SaveRoom(info);
    db().ResetRoomUsers(room, {kMe});
    IMRoomDetailData detail;
    detail.roomId = room;
    mngr->HandleIMData(&detail);
    EXPECT_EQ(0, db().IsRoomActive(room));
    auto active = mngr->eventsOf<RoomActiveEvent>(OrvanEvent::ROOM_ACTIVE);
    ASSERT_EQ(1u, active.size());
    EXPECT_EQ(0, active[0]->active);

    detail.errorCode = 403;
    mngr->HandleIMData(&detail);
    EXPECT_FALSE(mngr->IsMyselfInRoom(room));
    auto changed = mngr->eventsOf<RoomMemberChangedEvent>(OrvanEvent::ROOM_MEMBER_CHANGED);
    ASSERT_EQ(1u, changed.size());
    EXPECT_EQ(0, changed[0]->change);
    EXPECT_EQ(std::vector<uint32_t>{kMe}, changed[0]->uids);
}

// SetRoomName is a request and leaves the stored name alone; the rename is reported when the
// room's own notice arrives.
TEST_F(IMBusinessMngrRoomSyncTest, renameNoticeStoresNameAndReportsOperator)
{
    const std::string room = "g5@" + IMDomain::Conference();
    Orvan::RoomInfo info;
    info.id = room;
    info.type = 2;
    info.name = "Old";
    db().SaveRoom(info);
    // Asking for the name that is already stored sends nothing.
    mngr->SetRoomName(room, "Old");
    EXPECT_EQ(0u, sentCount());
    mngr->SetRoomName(room, "New");
    auto* update = lastSent<IMRoomUpdateData>();
    ASSERT_NE(nullptr, update);
    EXPECT_EQ("New", update->room.name);
    Orvan::RoomInfo unchanged;
    db().GetRoomInfo(room, unchanged);
    EXPECT_EQ("Old", unchanged.name);

    IMRoomUpdateData notice;
    notice.name = "message";
    notice.from = room;
    notice.sender = UidToJid(9);
    notice.senderName = "Nine";
    notice.room.name = "New";
    EXPECT_TRUE(mngr->HandleIMData(&notice));
    auto renamed = mngr->eventsOf<RoomNameChangedEvent>(OrvanEvent::ROOM_NAME_CHANGED);
    ASSERT_EQ(1u, renamed.size());
    EXPECT_EQ("New", renamed[0]->name);
    EXPECT_EQ(9u, renamed[0]->operator_uid);
    EXPECT_EQ("Nine", peers.recorded[9]);
}

TEST_F(IMBusinessMngrRoomSyncTest, sendingActivatesStoredRoomAndCreatesBulletinRoom)
{
    const std::string room = UidToJid(6);
    Orvan::RoomInfo info;
    info.id = room;
    // Saved without setting the active flag, so that the send below has something to activate.
    db().SaveRoom(info);
    mngr->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "x", {});
    EXPECT_EQ(1, db().IsRoomActive(room));
    EXPECT_EQ(1u, mngr->eventsOf<RoomActiveEvent>(OrvanEvent::ROOM_ACTIVE).size());
    mngr->SendBulletinText(77, "G", "notice");
    EXPECT_EQ(Orvan::ROOM_TYPE_BULLETIN, db().GetRoomType(IMBusinessMngr::GetBulletinRoomId(77)));
    // Still the one event from the chat send: creating the bulletin room adds none.
    EXPECT_EQ(1u, mngr->eventsOf<RoomActiveEvent>(OrvanEvent::ROOM_ACTIVE).size());
}

// False means that the record was not handled, unlike the ignored notice above, which yields true.
TEST_F(IMBusinessMngrRoomSyncTest, roomSubTypesWithoutHandlerYieldFalse)
{
    IMRoomRemoveData remove;
    EXPECT_FALSE(mngr->HandleIMData(&remove));
    IMRoomAlertUpdateData alert;
    EXPECT_FALSE(mngr->HandleIMData(&alert));
}

} // namespace
} // namespace im_business_mngr_room_sync_test
} // namespace msgtest
