/*
 * Sends bulletins to a group through the manager, then compares what was handed to the connection
 * with what the database holds. A send returns a pair whose first part is the message id, which is
 * the key to the stored row; an empty id means nothing was made.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMMsgRecords.h"
#include "core/messaging/RoomActiveEvent.h"

namespace msgtest {
namespace im_business_mngr_bulletin_test {
namespace {

class IMBusinessMngrBulletinTest : public MsgMngrFixture {};

// The room depends on the group number only, so a text and an expression sent to group 42 land in
// the same room.
TEST_F(IMBusinessMngrBulletinTest, postsToOneGroupShareItsBulletinRoom)
{
    const auto first = mngr->SendBulletinText(42, "Sales", "one");
    auto* data = lastSent<IMTextMsgData>();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("bulletin", data->type);
    EXPECT_EQ(42u, data->groupId);
    EXPECT_EQ("Sales", data->groupName);
    EXPECT_EQ(IMBusinessMngr::GetBulletinRoomId(42), data->to);
    const auto second = mngr->SendBulletinExpression(42, "Sales", ":)");
    EXPECT_EQ(stored(first.first).room_id, stored(second.first).room_id);
    EXPECT_EQ(Orvan::ROOM_TYPE_BULLETIN, db().GetRoomType(IMBusinessMngr::GetBulletinRoomId(42)));
}

// With no image to upload the message is already sent when the call returns, so the test need not
// wait. The stored text and the sent file are the same encoded page, from which the title can be
// decoded again.
TEST_F(IMBusinessMngrBulletinTest, composedBulletinWithoutImagesIsStoredAndSentAtOnce)
{
    Orvan::BulletinMsgDetail detail;
    detail.groupname = "Sales";
    detail.title = "Q3";
    detail.html = "<html><body>hello</body></html>";
    const auto result = mngr->SendBulletinHtml(42, detail);
    auto* html = lastSent<IMHtmlMsgData>();
    ASSERT_NE(nullptr, html);
    EXPECT_EQ(result.first, html->id);
    EXPECT_EQ("Q3", html->title);
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(8, msg.type);
    EXPECT_EQ(-2, msg.read);
    EXPECT_EQ(msg.text, html->file);
    EXPECT_EQ("Q3", mngr->HtmlCode2BulletinMsgDetail(msg.text).title);
}

// The page cannot be encoded without "</body>". This must be noticed before anything is written,
// so not even the room may exist afterwards.
TEST_F(IMBusinessMngrBulletinTest, pageWithoutBodyEndIsNeitherStoredNorSent)
{
    Orvan::BulletinMsgDetail detail;
    detail.html = "<html><p>no body end";
    const auto result = mngr->SendBulletinHtml(42, detail);
    EXPECT_EQ("", result.first);
    EXPECT_EQ(0u, result.second);
    EXPECT_EQ(0u, sentCount());
    EXPECT_FALSE(db().IsRoomExist(IMBusinessMngr::GetBulletinRoomId(42)));
}

// A resend gets a new id and removes the old row, so the bulletin is not listed twice. An unknown
// id returns an empty id and leaves the count of sent messages at 2.
TEST_F(IMBusinessMngrBulletinTest, resendReplacesTheStoredBulletin)
{
    Orvan::BulletinMsgDetail detail;
    detail.title = "T";
    detail.html = "<body>x</body>";
    const auto first = mngr->SendBulletinHtml(42, detail);
    const auto again = mngr->ResendBulletinHtml(42, first.first);
    EXPECT_FALSE(again.first.empty());
    EXPECT_NE(first.first, again.first);
    EXPECT_FALSE(db().IsMsgExist(first.first));
    EXPECT_TRUE(db().IsMsgExist(again.first));
    EXPECT_EQ(2u, sentCount());
    const auto missing = mngr->ResendBulletinHtml(42, "UNKNOWN");
    EXPECT_EQ("", missing.first);
    EXPECT_EQ(2u, sentCount());
}

// The refusal is visible in the store only: the call still returns the id of a row, whose text is
// "-1", and nothing is sent.
TEST_F(IMBusinessMngrBulletinTest, fileWithoutTransferModuleIsStoredRefused)
{
    const auto result = mngr->SendBulletinFile(42, "Sales", writeFile("f.doc", "x"));
    EXPECT_EQ("-1", stored(result.first).text);
    EXPECT_EQ(5, stored(result.first).type);
    EXPECT_EQ(0u, sentCount());
}

} // namespace
} // namespace im_business_mngr_bulletin_test
} // namespace msgtest
