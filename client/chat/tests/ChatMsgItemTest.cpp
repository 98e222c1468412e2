/*
 * Checks how a stored room message turns into what the chat view shows: sender id and name,
 * summary text and HTML. One account is signed in for the whole suite and seeded with standard
 * messages. The tests fetch a message by its seed id, wrap it in a ChatMsgItem together with a
 * room type and compare the result. The tag for a message kind is tested apart, without an
 * account.
 */
#include "client/chat/ChatMsgItem.h"

#include "client/app/User.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/SignedInClient.h"

#include <gtest/gtest.h>

namespace chat_msg_item_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60001;

class ChatMsgItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        ASSERT_TRUE(account.signIn(*session, "13600006001", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // The unique_ptr takes over the User and deletes it when this function returns, so the
        // object still exists while signOut() runs.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // Static because sign-in and seeding happen once per suite. A message that one test adds
    // therefore stays in the account for the tests after it.
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
};

ovtest::ChatAccount ChatMsgItemTest::account;
ovtest::ChatAccount::Seed ChatMsgItemTest::seed;

struct TagCase {
    unsigned int kind;
    QString tag;
};

class MsgKindTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(MsgKindTagTest, tagsCardsFilesPicturesAndVoiceOnly)
{
    EXPECT_EQ(GetParam().tag, msgKindTag(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MsgKindTagTest,
                         ::testing::Values(TagCase{0, ""}, TagCase{1, ""}, TagCase{2, ""},
                                           TagCase{3, "[名片]"}, TagCase{4, "[名片]"}, TagCase{5, "[文件]"},
                                           TagCase{6, "[图片]"}, TagCase{7, "[语音]"}, TagCase{8, ""},
                                           TagCase{10000, ""}));

TEST_F(ChatMsgItemTest, senderIsTheOwnUserTheCustomerServiceOrTheStoredName)
{
    const Orvan::RoomMsg own = account.message(seed.ownRead);
    const ChatMsgItem ownItem(Orvan::ROOM_TYPE_CHAT, &own);
    EXPECT_EQ(kMe, ownItem.senderId);
    EXPECT_EQ(QString("周明"), ownItem.senderName);

    const Orvan::RoomMsg service = account.message(seed.fromService);
    const ChatMsgItem serviceItem(Orvan::ROOM_TYPE_CUSTOMER_SERVICE, &service);
    EXPECT_EQ(10000u, serviceItem.senderId);
    EXPECT_EQ(QString("客服"), serviceItem.senderName);

    const Orvan::RoomMsg received = account.message(seed.received);
    const ChatMsgItem receivedItem(Orvan::ROOM_TYPE_CHAT, &received);
    EXPECT_EQ(seed.peer, receivedItem.senderId);
    EXPECT_EQ(QString("李娜"), receivedItem.senderName);
    // The item keeps the address it was given, not a copy, so the RoomMsg must outlive the item.
    EXPECT_EQ(&received, receivedItem.msg);
}

TEST_F(ChatMsgItemTest, inTheOwnDevicesRoomOtherDevicesAre10001AndOwnMessagesStayOwn)
{
    const Orvan::RoomMsg device = account.message(seed.fromDevice);
    // Guards the premise: if the seed message lay in another room, the id 10001 below would prove
    // nothing about the devices room.
    ASSERT_EQ(std::string(IMBusinessMngr::GetMyDeviceRoom()), device.room_id);
    const ChatMsgItem deviceItem(Orvan::ROOM_TYPE_MYDEVICE, &device);
    EXPECT_EQ(10001u, deviceItem.senderId);
    EXPECT_EQ(getUserName(10001), deviceItem.senderName);

    const Orvan::RoomMsg own = account.addMessage(seed.devices, 0, 1, "电脑上发的", 0);
    const ChatMsgItem ownItem(Orvan::ROOM_TYPE_MYDEVICE, &own);
    EXPECT_EQ(kMe, ownItem.senderId);
    EXPECT_EQ(QString("周明"), ownItem.senderName);
}

TEST_F(ChatMsgItemTest, summaryIsTheKindsTagOrTheTextAndHtmlIsTheConvertedText)
{
    const Orvan::RoomMsg image = account.message(seed.image);
    EXPECT_EQ(QString("[图片]"), ChatMsgItem(Orvan::ROOM_TYPE_CHAT, &image).summaryText());
    const Orvan::RoomMsg text = account.message(seed.ownUnread);
    const ChatMsgItem textItem(Orvan::ROOM_TYPE_CHAT, &text);
    EXPECT_EQ(QString("已经发到邮箱了，请查收。"), textItem.summaryText());
    const Orvan::RoomMsg html = account.message(seed.html);
    // The markup comes out escaped, so a message that contains tags is shown as typed text and not
    // rendered.
    EXPECT_EQ(QString("&lt;p&gt;通知&lt;/p&gt;"), ChatMsgItem(Orvan::ROOM_TYPE_CHAT, &html).htmlText());
}

TEST_F(ChatMsgItemTest, senderNameOfAStoredMessageIsYouForOwnAndUnknownMessages)
{
    EXPECT_EQ(QString("李娜"), msgSenderName(seed.received));
    EXPECT_EQ(QString("您"), msgSenderName(seed.ownRead));
    // An unknown id gives the same name as an own message, so this name alone does not show that
    // the message exists.
    EXPECT_EQ(QString("您"), msgSenderName("no-such-message"));
    EXPECT_EQ(QString("王磊"), getUserName(seed.members[1]));
}

} // namespace

} // namespace chat_msg_item_test
