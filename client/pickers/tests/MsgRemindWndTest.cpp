#include "client/pickers/MsgRemindWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/Skin.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSequentialAnimationGroup>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install();

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

class MsgRemindWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    void SetUp() override { model = MsgRemindModel::instance(true); }
    void TearDown() override
    {
        if (MsgRemindWnd* popup = MsgRemindWnd::instance(false))
            delete popup;
        model->clearAll(false);
    }

    static RemindMsg general(int id)
    {
        RemindMsg m;
        m.kind = RemindMsg::Other;
        m.id = id;
        m.count = id;
        m.title = QString("提醒 %1").arg(id);
        m.label = "任务";
        m.text = "周报待提交";
        return m;
    }
    // Closing deletes the popup later, from the event loop.
    static bool closed(const QPointer<MsgRemindWnd>& popup)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QString viewAllText(MsgRemindWnd* popup)
    {
        return popup->findChild<QPushButton*>("btnViewReminds")->text();
    }

    MsgRemindModel* model = nullptr;
};

TEST_F(MsgRemindWndTest, theFirstReminderShowsThePopupAtTheBottomRightAndTheLastOneGoneClosesIt)
{
    ASSERT_FALSE(MsgRemindWnd::instance(false));
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup); // the program's popup, made by the model itself
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QSize(266, 128), popup->size());
    EXPECT_EQ(area().x() + area().width() - 10, popup->geometry().right() + 1);
    EXPECT_EQ(area().y() + area().height(), popup->geometry().bottom() + 1);
    EXPECT_EQ("(1)查看全部", viewAllText(popup));
    QCoreApplication::sendPostedEvents(); // the layout after the new button text
    EXPECT_FALSE(ovtest::saveScreenshot(popup->grab().toImage(), "reminder-popup").isEmpty());

    model->removeInviteRemind(RemindMsg::FriendRequests, 0);
    ASSERT_TRUE(closed(popup));
    EXPECT_FALSE(MsgRemindWnd::instance(false));
}

TEST_F(MsgRemindWndTest, sevenRemindersShowSixRowsAndCountAllSeven)
{
    for (int id = 1; id <= 7; ++id)
        model->addOtherRemind(general(id));
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    EXPECT_EQ(QSize(266, 428), popup->size());
    EXPECT_EQ("(7)查看全部", viewAllText(popup));
    EXPECT_EQ(area().y() + area().height(), popup->geometry().bottom() + 1);
}

TEST_F(MsgRemindWndTest, remindersSwitchedOffKeepThePopupHiddenUntilSwitchedOn)
{
    model->addOtherRemind(general(1));
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    emit QtOrvanClient::instance()->roomAlert(IMBusinessMngr::GetAllRoomJid(), 0, 1);
    ASSERT_TRUE(ovtest::waitUntil([&] { return !popup->remindEnabled(); }));
    EXPECT_FALSE(popup->isVisible());
    model->addOtherRemind(general(2));
    EXPECT_FALSE(popup->isVisible());
    emit QtOrvanClient::instance()->roomAlert(IMBusinessMngr::GetAllRoomJid(), 1, 0);
    ASSERT_TRUE(ovtest::waitUntil([&] { return popup->remindEnabled(); }));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ("(2)查看全部", viewAllText(popup));
    EXPECT_TRUE(User::instance(false)->config.remindMsg);
}

TEST_F(MsgRemindWndTest, aFreshReminderMessageShakesThePopup)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    const auto sent = im()->SendReminderMsg(roomId, Orvan::ROOM_TYPE_CHAT, "看一下消息", {});
    SessionData s = *sessions->findSession(roomId);
    s.msgType = 10000;
    s.unreadCount = 1;
    s.msgId = sent.first;
    s.time = sent.second;
    model->updateRoomRemind(&s);
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->findChildren<QSequentialAnimationGroup*>().isEmpty());
}

TEST_F(MsgRemindWndTest, ignoringAllMarksRoomsReadAndClosingLeavesThemUnread)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string xiangmu = ContactsFixture::groupRoom("xiangmu");
    ASSERT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);
    ASSERT_GT(im()->GetCountOfUnreadMsgs(xiangmu), 0);

    model->updateRoomRemind(sessions->findSession(wucan));
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    popup->close();
    ASSERT_TRUE(closed(popup));
    EXPECT_EQ(0, model->rowCount());
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);

    model->updateRoomRemind(sessions->findSession(xiangmu));
    popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    ovtest::clickOn(popup->findChild<QPushButton*>("btnIgnoreRemind"));
    ASSERT_TRUE(closed(popup));
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(xiangmu) == 0; }));
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);
}

} // namespace
