/*
 * Pins down the mappings between room ids, stanza types, user ids and image addresses. Most of
 * them are checked by tables whose rows feed one parameterized test, with the row's name as the
 * test's suffix. The expected ids are largely built with the JID helpers rather than spelled out,
 * so the tests check that both sides agree on the address format. A last test fixes the values of
 * newly constructed records.
 */
#include "core/messaging/RoomIds.h"

#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

#include <gtest/gtest.h>

namespace room_ids_test {

namespace {

using Orvan::ROOM_TYPE;

TEST(RoomIdsTest, roomTypeTextsFollowTheKinds)
{
    // Three kinds share the text "chat", so the text alone cannot be turned back into a kind; the
    // reverse mapping also takes the peer.
    EXPECT_STREQ("chat", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_CHAT));
    EXPECT_STREQ("chat", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_MYDEVICE));
    EXPECT_STREQ("chat", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_CUSTOMER_SERVICE));
    EXPECT_STREQ("groupchat", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_GROUPCHAT));
    EXPECT_STREQ("bulletin", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_BULLETIN));
    EXPECT_STREQ("masschat", RoomIds::RoomType2Str(Orvan::ROOM_TYPE_MASSCHAT));
    // Values cast from plain integers reach the fallback text instead of a null pointer.
    for (int other : {0, 7})
        EXPECT_STREQ("others", RoomIds::RoomType2Str(static_cast<ROOM_TYPE>(other)));
}

// The name must be unique within its table and hold only letters, digits and underscores, because
// it becomes part of the test's name.
struct KindCase {
    const char* name;
    std::string stanza_type;
    std::string peer;
    ROOM_TYPE kind;
};

class RoomIdsKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(RoomIdsKindTest, stanzaTypeAndPeerGiveTheRoomKind)
{
    EXPECT_EQ(GetParam().kind, RoomIds::Str2RoomType(GetParam().stanza_type, GetParam().peer));
}

// For "chat" the peer decides: the device room and the service address have kinds of their own,
// while a user or an empty peer gives a plain chat. The remaining rows pass an empty peer and
// depend on the text, which is compared with case, so "Chat" ends up as others.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomIdsKindTest,
    ::testing::Values(KindCase{"chatUser", "chat", UidToJid(5), Orvan::ROOM_TYPE_CHAT},
                      KindCase{"chatEmptyPeer", "chat", "", Orvan::ROOM_TYPE_CHAT},
                      KindCase{"chatMyDevices", "chat", RoomIds::MyDeviceRoom(), Orvan::ROOM_TYPE_MYDEVICE},
                      KindCase{"chatService", "chat", RoomIds::CustomerService(),
                               Orvan::ROOM_TYPE_CUSTOMER_SERVICE},
                      KindCase{"group", "groupchat", "", Orvan::ROOM_TYPE_GROUPCHAT},
                      KindCase{"bulletin", "bulletin", "", Orvan::ROOM_TYPE_BULLETIN},
                      KindCase{"mass", "masschat", "", Orvan::ROOM_TYPE_MASSCHAT},
                      KindCase{"others", "others", "", Orvan::ROOM_TYPE_OTHERS},
                      KindCase{"empty", "", "", Orvan::ROOM_TYPE_OTHERS},
                      KindCase{"caseMatters", "Chat", "", Orvan::ROOM_TYPE_OTHERS}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

struct PeerCase {
    const char* name;
    std::string room_id;
    uint32_t uid;
};

class RoomIdsPeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(RoomIdsPeerTest, singleChatPeerOfRoomId)
{
    EXPECT_EQ(GetParam().uid, RoomIds::GetSingleChatToUserId(GetParam().room_id));
}

// Zero stands for no peer. The group 123 gives 0 although its node is a number, so the domain
// counts as well. A bulletin room does give its group number, 77 here, so a result other than zero
// does not prove that the room is a single chat.
INSTANTIATE_TEST_SUITE_P(Cases, RoomIdsPeerTest,
                         ::testing::Values(PeerCase{"user", UidToJid(10086), 10086},
                                           PeerCase{"numericGroup", "123@" + IMDomain::Conference(), 0},
                                           PeerCase{"myDevices", RoomIds::MyDeviceRoom(), 0},
                                           PeerCase{"customerService", RoomIds::CustomerService(), 10000},
                                           PeerCase{"empty", "", 0}, PeerCase{"noNumber", "abc@x", 0},
                                           PeerCase{"bulletinGivesGroup", IdToBulletinJid(77), 77}),
                         [](const ::testing::TestParamInfo<PeerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RoomIdsTest, toUserIdMapsMyDevicesToTheOwnUser)
{
    // The second argument, 42, is returned for the device room. A JID whose node is 0 stays 0 and
    // is not replaced by it, and a resource such as "/pc_1" does not disturb the number.
    EXPECT_EQ(42u, RoomIds::ToUserId(RoomIds::MyDeviceRoom(), 42));
    EXPECT_EQ(0u, RoomIds::ToUserId("0@" + IMDomain::Service(), 42));
    EXPECT_EQ(7u, RoomIds::ToUserId(UidToJid(7) + "/pc_1", 42));
    EXPECT_EQ(10000u, RoomIds::ToUserId(RoomIds::CustomerService(), 42));
}

TEST(RoomIdsTest, bulletinGroupIdRoundTrips)
{
    // The values include both ends of the unsigned 32-bit range; 4294967295 would not survive a
    // signed 32-bit conversion.
    for (uint32_t group : {0u, 1u, 4096u, 4294967295u})
        EXPECT_EQ(group, JidNodeToUid(IdToBulletinJid(group)));
}

struct UrlCase {
    const char* name;
    std::string url;
    std::string big;
};

class RoomIdsBigUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RoomIdsBigUrlTest, bigVariantSitsBesideTheImage)
{
    EXPECT_EQ(GetParam().big, RoomIds::MakeBigImageUrl(GetParam().url));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomIdsBigUrlTest,
    ::testing::Values(UrlCase{"png", "http://f.example/a/img.png", "http://f.example/a/img_big.png"},
                      UrlCase{"jpg", "http://h/x/c.jpg", "http://h/x/c_big.jpg"},
                      UrlCase{"noDotInLastPart", "http://f.example/a/img", "http://f.example/a/img_big"},
                      UrlCase{"noSlash", "img.png", "img.png"},
                      UrlCase{"dottedHostOnly", "http://files.example.com/abc",
                              "http://files.example.com/abc_big"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST(RoomIdsTest, fixedAddressesAgree)
{
    EXPECT_EQ(std::to_string(RoomIds::kCustomerServiceId), JidNode(RoomIds::CustomerService()));
    // The device room has no '@', so it is not a full JID and has to be recognized before an id is
    // split into node and domain.
    EXPECT_EQ(std::string::npos, RoomIds::MyDeviceRoom().find('@'));
    // The resource is cut off, so messages from different devices of a user land in the same room.
    EXPECT_EQ(UidToJid(5), RoomIds::SingleChatRoomOf(UidToJid(5) + "/pc_abc"));
    EXPECT_EQ(RoomIds::MyDeviceRoom(), RoomIds::SingleChatRoomOf(RoomIds::MyDeviceRoom()));
    EXPECT_EQ(RoomIds::CustomerService(), RoomIds::SingleChatRoomOf(RoomIds::CustomerService()));
}

TEST(RoomIdsTest, freshRecordsHaveTheirDefaults)
{
    // Nothing is assigned before the checks, so the values must come from the records' own
    // initialization. The type of 1 and alert of 1 are the ones that differ from zero.
    Orvan::RoomInfo room;
    EXPECT_EQ(1, room.type);
    EXPECT_EQ(1, room.alert);
    EXPECT_EQ(0, room.active);
    EXPECT_EQ(0, room.topmost);
    EXPECT_EQ(0, room.create_time);
    Orvan::OrgCard card;
    EXPECT_EQ(0, card.member_state);
}

} // namespace

} // namespace room_ids_test
