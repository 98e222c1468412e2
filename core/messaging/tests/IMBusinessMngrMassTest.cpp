/*
 * Sends one message to several people and checks the room it is filed under, the data sent and the
 * later queries. The room's id is derived from the recipients, so the same people share a room in
 * whatever order they are given, while the sent message keeps the caller's order.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperTime.h"
#include "core/im/IMMsgRecords.h"

#include <algorithm>

namespace msgtest {
namespace im_business_mngr_mass_test {
namespace {

class IMBusinessMngrMassTest : public MsgMngrFixture {};

// The ids are sorted as numbers and joined without a separator: 12 and 3 become "312", where
// sorting them as text would give "123". The caller's vector is itself sorted by the call.
// 2147483648 is one more than a signed 32-bit integer holds and must not turn negative. An empty
// list gives an empty id.
TEST_F(IMBusinessMngrMassTest, roomIdIsTheDigestOfTheSortedIds)
{
    std::vector<uint32_t> uids = {12, 3};
    EXPECT_EQ(OHelper::Md5Lower("312"), IMBusinessMngr::GetRoomIdOfMassUids(uids));
    EXPECT_EQ((std::vector<uint32_t>{3, 12}), uids);
    std::vector<uint32_t> one = {7};
    EXPECT_EQ(OHelper::Md5Lower("7"), IMBusinessMngr::GetRoomIdOfMassUids(one));
    std::vector<uint32_t> big = {2147483648u};
    EXPECT_EQ(OHelper::Md5Lower("2147483648"), IMBusinessMngr::GetRoomIdOfMassUids(big));
    std::vector<uint32_t> none;
    EXPECT_EQ("", IMBusinessMngr::GetRoomIdOfMassUids(none));
}

// The recipients go out as 12, 3 although the room id comes from the sorted 3, 12, so sorting for
// the id must not touch the list that is sent.
TEST_F(IMBusinessMngrMassTest, massTextGoesToTheMassDomainWithRecipientsInCallerOrder)
{
    peers.names = {{12, "Twelve"}, {3, "Three"}};
    const auto result = mngr->MultiSendTextMsg({12, 3}, "all");
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("masschat", data->type);
    EXPECT_EQ(IMBusinessMngr::GetMassChatJid(), data->to);
    EXPECT_EQ((std::vector<uint32_t>{12, 3}), data->massUids);
    EXPECT_TRUE(data->atUids.empty());
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(OHelper::Md5Lower("312"), msg.room_id);
    EXPECT_EQ(Orvan::ROOM_TYPE_MASSCHAT, db().GetRoomType(msg.room_id));
    std::vector<uint32_t> members = db().GetRoomUsers(msg.room_id);
    // Sorted before comparing, so the test does not depend on the order in which the database
    // returns members.
    std::sort(members.begin(), members.end());
    EXPECT_EQ((std::vector<uint32_t>{3, 12}), members);
}

// Without recipients there is no room to file under, so the call returns an empty id and time 0
// and stores nothing.
TEST_F(IMBusinessMngrMassTest, emptyRecipientListDoesNothing)
{
    const auto result = mngr->MultiSendUserCard({}, Orvan::UserCard());
    EXPECT_EQ("", result.first);
    EXPECT_EQ(0u, result.second);
    EXPECT_EQ(0u, sentCount());
    EXPECT_EQ(0, mngr->GetCountOfMultiSendMsgs());
}

// The server time is set before each send so that the two messages have a definite order. The list
// comes back newest first, which puts the first message at index 1, and each message carries its
// own recipients.
TEST_F(IMBusinessMngrMassTest, queriesCarryTheRecipients)
{
    OHelper::SetServerTime(1000000);
    const auto first = mngr->MultiSendTextMsg({3, 12}, "one");
    OHelper::SetServerTime(2000000);
    const auto second = mngr->MultiSendExpressionMsg({5}, ":)");
    EXPECT_EQ(2, mngr->GetCountOfMultiSendMsgs());
    Orvan::RoomMsg last;
    ASSERT_TRUE(mngr->GetLastMultiSendMsg(last));
    EXPECT_EQ(second.first, last.id);
    EXPECT_EQ(std::vector<uint32_t>{5}, last.mass_uids);
    OHelper::SetServerTime(3000000);
    const auto older = mngr->GetMultiSendMsgsOlderThanTime(0, 5);
    ASSERT_EQ(2u, older.size());
    EXPECT_EQ(first.first, older[1].id);
    std::vector<uint32_t> recipients = older[1].mass_uids;
    std::sort(recipients.begin(), recipients.end());
    EXPECT_EQ((std::vector<uint32_t>{3, 12}), recipients);
}

// As with a group's bulletin, the refused file leaves a stored row with the text "-1" and sends
// nothing.
TEST_F(IMBusinessMngrMassTest, massFileWithoutTransferModuleIsStoredRefused)
{
    const auto result = mngr->MultiSendFile({3}, writeFile("f.txt", "x"));
    EXPECT_EQ("-1", stored(result.first).text);
    EXPECT_EQ(0u, sentCount());
}

} // namespace
} // namespace im_business_mngr_mass_test
} // namespace msgtest
