/*
 * Checks the room operations a user or the login triggers: default names, alerts, member requests,
 * pinning, detail updates and bulletin images. Tests seed the store through groupRoom, call the
 * manager, and then look at the stored row, the last record sent or the count of sent records.
 * Local settings are expected in the store at once, while member changes go out as requests and
 * leave the store untouched. The image test uses a local HTTP server that counts downloads.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "common/util/OHelperFile.h"
#include "core/im/IMDomain.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMRoomRecords.h"
#include "testing/net/FakeHttpServer.h"

namespace msgtest {
namespace im_business_mngr_rooms_test {
namespace {

class IMBusinessMngrRoomsTest : public MsgMngrFixture {
protected:
    // Stores an active group room (type 2) with the given members and returns its id.
    // ResetRoomUsers sets the membership directly, so no record is sent and sentCount starts at 0
    // for the test.
    std::string groupRoom(const std::string& node, const std::vector<uint32_t>& members)
    {
        const std::string room = node + "@" + IMDomain::Conference();
        Orvan::RoomInfo info;
        info.id = room;
        info.type = 2;
        info.active = 1;
        db().SaveRoom(info);
        db().ResetRoomUsers(room, members);
        return room;
    }
};

TEST_F(IMBusinessMngrRoomsTest, groupDefaultNameListsThreeMembersThenDots)
{
    peers.names = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};
    EXPECT_EQ("A,B", mngr->GetRoomDefaultName(groupRoom("two", {1, 2}), Orvan::ROOM_TYPE_GROUPCHAT));
    // Up to three names are joined with commas and a fourth member becomes dots: A, B, C, D gives
    // "A,B,C...".
    EXPECT_EQ("A,B,C...",
              mngr->GetRoomDefaultName(groupRoom("four", {1, 2, 3, 4}), Orvan::ROOM_TYPE_GROUPCHAT));
    // Neither 50 nor 51 has a name, so the result is empty rather than a list of commas.
    EXPECT_EQ("", mngr->GetRoomDefaultName(groupRoom("unknown", {50, 51}), Orvan::ROOM_TYPE_GROUPCHAT));
    EXPECT_EQ("B", mngr->GetRoomDefaultName(UidToJid(2), Orvan::ROOM_TYPE_CHAT));
    for (auto type :
         {Orvan::ROOM_TYPE_MYDEVICE, Orvan::ROOM_TYPE_MASSCHAT, Orvan::ROOM_TYPE_CUSTOMER_SERVICE})
        EXPECT_EQ("", mngr->GetRoomDefaultName(UidToJid(2), type));
}

TEST_F(IMBusinessMngrRoomsTest, alertIsOnForUnknownRoomsAndStoredBeforeItIsSent)
{
    // A room without a stored row counts as alerting.
    EXPECT_TRUE(mngr->GetRoomAlert("nowhere@" + IMDomain::Conference()));
    const std::string room = groupRoom("alerts", {kMe});
    mngr->SetRoomAlert(room, false);
    EXPECT_FALSE(mngr->GetRoomAlert(room));
    auto* update = lastSent<IMRoomAlertUpdateData>();
    ASSERT_NE(nullptr, update);
    EXPECT_EQ(room, update->jid);
    EXPECT_FALSE(update->alert);
    // The setting for all rooms travels as the same kind of record, addressed to a reserved JID
    // instead of a room.
    mngr->SetAllRoomAlert(true, false);
    update = lastSent<IMRoomAlertUpdateData>();
    EXPECT_EQ(IMBusinessMngr::GetAllRoomJid(), update->jid);
    EXPECT_TRUE(update->alert);
    EXPECT_FALSE(update->vibrate);
}

TEST_F(IMBusinessMngrRoomsTest, memberChangesAreRequestsOnly)
{
    peers.names = {{7, "Seven"}};
    const std::string room = groupRoom("members", {kMe});
    // A zero uid, an empty room id and an empty member list are each dropped before anything is
    // sent.
    mngr->AddRoomMember(room, 0);
    mngr->AddRoomMember("", 7);
    mngr->AddRoomMembers(room, {});
    EXPECT_EQ(0u, sentCount());
    mngr->AddRoomMembers(room, {7, 8});
    auto* add = lastSent<IMRoomMemberAddData>();
    ASSERT_NE(nullptr, add);
    ASSERT_EQ(2u, add->members.size());
    EXPECT_EQ(UidToJid(7), add->members[0].jid);
    EXPECT_EQ("Seven", add->members[0].name);
    EXPECT_EQ("member", add->members[0].role);
    // Uid 8 has no known name; the member is still requested, with the name left empty.
    EXPECT_EQ("", add->members[1].name);
    mngr->RemoveRoomMember("", 0);
    EXPECT_NE(nullptr, lastSent<IMRoomMemberRemoveData>());
    EXPECT_FALSE(db().IsUserInRoom(room, 7));
}

TEST_F(IMBusinessMngrRoomsTest, updateRoomAsksOnlyForStoredGroupRooms)
{
    // Neither a one-to-one room nor a group room missing from the store leads to a detail request.
    mngr->UpdateRoom(UidToJid(5));
    mngr->UpdateRoom("absent@" + IMDomain::Conference());
    EXPECT_EQ(0u, sentCount());
    const std::string room = groupRoom("detail", {kMe});
    mngr->UpdateRoom(room);
    auto* detail = lastSent<IMRoomDetailData>();
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ(room, detail->roomId);
}

TEST_F(IMBusinessMngrRoomsTest, createByGroupOfUnknownOrganisationSendsNothing)
{
    EXPECT_EQ("", mngr->CreateRoomByGroup("Team", 999));
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrRoomsTest, loginRequestsAreSent)
{
    mngr->UpdateRoomAlerts();
    EXPECT_NE(nullptr, lastSent<IMRoomAlertDetailData>());
    mngr->RequestOfflineList();
    EXPECT_NE(nullptr, lastSent<IMOfflineListData>());
    mngr->UpdateRoomList();
    EXPECT_NE(nullptr, lastSent<IMRoomListData>());
}

TEST_F(IMBusinessMngrRoomsTest, pinAndActiveFlagsGoToTheStore)
{
    const std::string room = groupRoom("pin", {kMe});
    mngr->SetRoomTopmost(room, true);
    Orvan::RoomInfo info;
    ASSERT_TRUE(mngr->GetRoomInfo(room, info));
    EXPECT_GT(info.topmost, 0);
    mngr->SetRoomActive(room, 0);
    EXPECT_EQ(0, db().IsRoomActive(room));
    // Deactivating a room keeps its members, and neither flag change is sent to the session.
    EXPECT_TRUE(mngr->IsMyselfInRoom(room));
    EXPECT_EQ(0u, sentCount());
}

TEST_F(IMBusinessMngrRoomsTest, bulletinImagesAreFetchedOnceAndTheLargeVariantOnRequest)
{
    ovtest::FakeHttpServer server;
    server.setHandler([](const ovtest::RecordedRequest& request) {
        return ovtest::HttpReply::make(200, "image " + request.target);
    });
    Orvan::BulletinMsgDetail detail;
    detail.img_urls = {{"i1", server.url("/b/one.png")}, {"i2", server.url("/b/two.jpg")}};
    // The paths pair with the URLs by image id and tell where each download is saved.
    detail.img_paths = {{"i1", model->GetImageFilePath("i1", ".png")},
                        {"i2", model->GetImageFilePath("i2", ".jpg")}};
    mngr->TryDownImage(detail);
    EXPECT_EQ(2u, server.requests().size());
    EXPECT_TRUE(OHelper::IsFileExist(detail.img_paths[0].second));
    // The files exist now, so the second call makes no request and the count stays at 2.
    mngr->TryDownImage(detail);
    EXPECT_EQ(2u, server.requests().size());

    // Naming one stored path fetches the large variant of that image alone, with "_big" put before
    // the extension: /b/two.jpg becomes /b/two_big.jpg. A path that matches no image fetches
    // nothing.
    mngr->TryDownImage(detail, detail.img_paths[1].second);
    ASSERT_EQ(3u, server.requests().size());
    EXPECT_EQ("/b/two_big.jpg", server.requests()[2].target);
    mngr->TryDownImage(detail, "/no/such/path.png");
    EXPECT_EQ(3u, server.requests().size());
}

} // namespace
} // namespace im_business_mngr_rooms_test
} // namespace msgtest
