/*
 * Checks how MsgRemindModel turns invitations and unread rooms into reminder rows, and what
 * closing or ignoring them does to the rooms' unread counts. SetUp() waits until the session model
 * has the rooms, empties the reminder model, then attaches a model tester and a hook that records
 * popup refreshes. The tests call addInviteRemind() or updateRoomRemind() directly and read the
 * result through row(). Whether a room counts as read is asked of the core, with a wait where the
 * change may take time.
 */
#include "client/contacts/MsgRemindModel.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/CoreSignalSpy.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace msg_remind_model_test {

namespace {

using ovtest::ContactsFixture;

// Initialised at namespace scope, so the fixture data is installed before the tests of this file
// start.
ContactsFixture* const contacts = ContactsFixture::install();

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

class MsgRemindModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { User::instance(true)->init(); }

    void SetUp() override
    {
        // The fixture owns this session model and deletes it with the test, so SessionData
        // pointers taken from it must not be kept longer.
        sessions.reset(SessionModel::instance(true));
        // The rooms' sessions, once the model has them from the store.
        ASSERT_TRUE(ovtest::waitFor([this] {
            return sessions->findSession(ContactsFixture::groupRoom("wucan")) &&
                   sessions->findSession(ContactsFixture::groupRoom("xiangmu")) &&
                   sessions->findSession(IMBusinessMngr::GetMyDeviceRoom());
        }));
        model = MsgRemindModel::instance(true);
        // Emptied before the refresh hook is set, so that dropping leftovers adds nothing to
        // refreshes.
        model->clearAll(false);
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The hook captures this; TearDown() has to remove it before the fixture is destroyed.
        MsgRemindModel::setPopupRefresh([this](bool shake) { refreshes.push_back(shake); });
    }
    void TearDown() override
    {
        // Goes first, so the clearing below can't call back into this fixture.
        MsgRemindModel::setPopupRefresh(nullptr);
        // None when SetUp failed before making it.
        if (model)
            model->clearAll(false);
        // Released after clearAll(), so that the last removal of rows is still checked.
        tester.reset();
    }

    // The tests check rowCount() before they follow this pointer, since a row that isn't there has
    // no message to point to.
    RemindMsg* row(int r) const { return model->index(r).data().value<RemindMsg*>(); }

    std::unique_ptr<SessionModel> sessions;
    MsgRemindModel* model = nullptr;
    // Every change the model makes is checked as it happens.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // One entry for each popup refresh, holding its shake flag. Tests that look at a single step
    // clear it first.
    std::vector<bool> refreshes;
};

TEST_F(MsgRemindModelTest, friendRequestsOfTwoUsersMakeOneRowCountingEachUserOnce)
{
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kHuangYong);
    // The repeated user leaves the count at 2 but still refreshes the popup, which makes three
    // refreshes for three calls.
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(RemindMsg::Invite, row(0)->kind);
    EXPECT_EQ(2, row(0)->count);
    EXPECT_EQ(QSize(0, 60), model->index(0).data(Qt::SizeHintRole).toSize());
    EXPECT_EQ(3u, refreshes.size());

    model->addInviteRemind(RemindMsg::OrgInvites, ContactsFixture::kPlatformGroup);
    ASSERT_EQ(2, model->rowCount());
    // The newer category goes on top, so the friend requests are at row 1 from here on.
    EXPECT_EQ(RemindMsg::OrgInvites, row(0)->category);
    model->removeInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    EXPECT_EQ(1, row(1)->count);
    model->removeInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan); // gone already
    EXPECT_EQ(1, row(1)->count);
    // With its last user gone, the category's row goes too instead of staying with a count of 0.
    model->removeInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kHuangYong);
    ASSERT_EQ(1, model->rowCount());
    model->removeInviteRemind(RemindMsg::OrgInvites, 0); // the whole category at once
    EXPECT_EQ(0, model->rowCount());
}

TEST_F(MsgRemindModelTest, roomsWithUnreadMessagesGetRemindersExceptOwnDevicesAndMutedRooms)
{
    SessionData* wucan = sessions->findSession(ContactsFixture::groupRoom("wucan"));
    SessionData* device = sessions->findSession(IMBusinessMngr::GetMyDeviceRoom());
    ASSERT_TRUE(wucan && device);
    // Checked first, because a read room would get no reminder anyway and the muted case below
    // would prove nothing.
    ASSERT_GT(wucan->unreadCount, 0);
    // Given unread messages by hand, so that the missing row can only come from the room being the
    // user's own device.
    device->unreadCount = 2;
    model->updateRoomRemind(device);
    EXPECT_EQ(0, model->rowCount());
    wucan->muted = true;
    model->updateRoomRemind(wucan);
    EXPECT_EQ(0, model->rowCount());
    wucan->atMe = true; // a mention breaks through do-not-disturb
    model->updateRoomRemind(wucan);
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(QString("午餐小分队"), row(0)->name);
    wucan->muted = false;
    wucan->atMe = false;
}

TEST_F(MsgRemindModelTest, closingDropsRemindersWithoutMarkingRoomsReadAndIgnoringMarksThem)
{
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string xiangmu = ContactsFixture::groupRoom("xiangmu");
    // Kept to show after closing that the core still counts the same messages as unread.
    const int unread = im()->GetCountOfUnreadMsgs(wucan);
    ASSERT_GT(unread, 0);
    model->updateRoomRemind(sessions->findSession(wucan));
    model->updateRoomRemind(sessions->findSession(xiangmu));
    ASSERT_EQ(2, model->rowCount());
    model->clearAll(false);
    EXPECT_EQ(0, model->rowCount());
    EXPECT_EQ(unread, im()->GetCountOfUnreadMsgs(wucan));

    model->updateRoomRemind(sessions->findSession(wucan));
    model->updateRoomRemind(sessions->findSession(xiangmu));
    // Ignoring removes this one row and marks its room read; the reminder for wucan stays.
    model->ignoreRemind(model->index(0)); // xiangmu, the newest
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(wucan, row(0)->roomId);
    // Polled, since the core's count need not have changed when ignoreRemind() returns. The
    // session's own count is compared right after it.
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(xiangmu) == 0; }));
    EXPECT_EQ(0, sessions->findSession(xiangmu)->unreadCount);
    // With true, clearing marks the remaining room read, unlike the clearAll(false) above.
    model->clearAll(true);
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(wucan) == 0; }));
}

TEST_F(MsgRemindModelTest, aFreshReminderMessageShakesThePopupAndARecalledOneDoesNot)
{
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    ovtest::CoreSignalSpy recalled(QtOrvanClient::instance(), &QtOrvanClient::msgCallback);
    // Two messages with the same text, of which one is recalled, so the recall is what tells them
    // apart.
    const auto kept = im()->SendReminderMsg(roomId, Orvan::ROOM_TYPE_CHAT, "看一下消息", {});
    const auto taken = im()->SendReminderMsg(roomId, Orvan::ROOM_TYPE_CHAT, "看一下消息", {});
    im()->CallbackMessage(taken.first);
    ASSERT_TRUE(recalled.waitForFirst(10000));
    Orvan::RoomMsg stored;
    ASSERT_TRUE(im()->GetRoomMsg(taken.first, stored));
    // Makes sure the recall has reached the store before the model is asked; otherwise the second
    // message could still shake the popup.
    ASSERT_EQ(2, stored.read);

    // A copy, so the changed fields don't touch the session model's own entry.
    SessionData s = *sessions->findSession(roomId);
    s.msgType = 10000;
    s.unreadCount = 1;
    for (const auto& sent : {kept, taken}) {
        s.msgId = sent.first;
        s.time = sent.second;
        refreshes.clear();
        model->updateRoomRemind(&s);
        ASSERT_EQ(1u, refreshes.size());
        // True for kept and false for taken: both refresh the popup once, but only the message
        // that wasn't recalled shakes it.
        EXPECT_EQ(sent.first == kept.first, refreshes[0]);
    }
    // Before this sign-in it is old news.
    s.msgId = kept.first;
    s.time = 1000;
    refreshes.clear();
    model->updateRoomRemind(&s);
    // The same message shook the popup in the loop above, so its time alone makes the difference.
    // The popup is still refreshed.
    EXPECT_EQ(std::vector<bool>{false}, refreshes);
}

} // namespace

} // namespace msg_remind_model_test
