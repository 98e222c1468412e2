/*
 * Paints reminder rows into a PaintRecorder and checks the recorded texts, pens and positions
 * instead of comparing pixels. The fixture keeps an item model with one row; a test fills a
 * RemindMsg, and paint() puts its address into that row before calling the delegate. Each painted
 * state gets its own recorder, so the texts of two states don't mix. The last test takes another
 * way: it shows the real MsgRemindModel in a list view and grabs a screenshot.
 */
#include "client/contacts/MsgRemindItemDelegate.h"

#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/RemindMsg.h"
#include "client/framework/Skin.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/Screenshots.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace msg_remind_item_delegate_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

// Initialised at namespace scope, so the fixture data is installed before the tests of this file
// start.
ContactsFixture* const contacts = ContactsFixture::install();

const QSize kRow(260, 60);

class MsgRemindItemDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    // The empty item gives paint() a row to fill; without it model.item(0) would be null.
    MsgRemindItemDelegateTest() { model.appendRow(new QStandardItem); }

    // The row holds a pointer to m, not a copy, so m has to outlive the call. A test can change m
    // and paint again to see the new state.
    void paint(MsgRemindItemDelegate& delegate, RemindMsg& m, PaintRecorder& rec, bool hovered = false)
    {
        model.item(0)->setData(QVariant::fromValue(&m), Qt::DisplayRole);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = QRect(QPoint(0, 0), kRow);
        // Set after initFrom(), which would otherwise leave the state of the list widget in the
        // option.
        option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
        // The painter is local, so painting has ended by the time the caller reads the recorder.
        QPainter painter(&rec);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    // A room message with three unread, the common start for the room tests, which then change
    // single fields such as recalled, atMe or unreadCount.
    static RemindMsg room(int roomType)
    {
        RemindMsg m;
        m.roomType = roomType;
        m.roomId = "wucan@conference.im.orvan.net";
        m.name = "午餐小分队";
        m.msgType = 1;
        m.senderId = ContactsFixture::kLiNa;
        m.senderName = "李娜";
        m.text = "算我一个！";
        m.unreadCount = 3;
        return m;
    }

    QListView list;
    QStandardItemModel model;
};

struct HiddenCase {
    const char* name;
    int roomType;
    // The test looks for the fixed name 李娜, so what counts here is whether the pointer is null,
    // not its text.
    const char* sender; // null: not shown
    const char* line;
};

class RemindHiddenDetailTest : public MsgRemindItemDelegateTest,
                               public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(RemindHiddenDetailTest, withDetailsHiddenARowOnlySaysThatSomethingArrived)
{
    MsgRemindItemDelegate delegate(true);
    RemindMsg m = room(GetParam().roomType);
    m.recalled = true; // hidden details show the sender anyway
    PaintRecorder rec(kRow);
    paint(delegate, m, rec);
    const PaintRecorder::Text* line = rec.findText(QString::fromUtf8(GetParam().line));
    // Fatal, because the position and pen of the line are read through this pointer below.
    ASSERT_TRUE(line) << rec.allText().toStdString();
    EXPECT_FALSE(rec.findText("算我一个！"));
    const PaintRecorder::Text* sender = rec.findText("李娜");
    if (!GetParam().sender) {
        EXPECT_FALSE(sender);
        // With no sender in front, the line itself starts at x = 60.
        EXPECT_EQ(60, int(line->baseline.x()));
        return;
    }
    ASSERT_TRUE(sender);
    // "<sender>  <line>": the line starts after the name and two blanks.
    EXPECT_GT(line->baseline.x(), sender->baseline.x() + sender->width);
    EXPECT_EQ(QColor(128, 128, 128), line->pen);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RemindHiddenDetailTest,
                         ::testing::Values(HiddenCase{"group", 2, "李娜", "发来一条消息"},
                                           HiddenCase{"bulletin", 3, "李娜", "发来一条公告"},
                                           HiddenCase{"single", 1, nullptr, "发来一条消息"}),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) {
                             // Becomes part of the test's name, so it must consist of letters,
                             // digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(MsgRemindItemDelegateTest, detailsShowTheMessageTheMentionWhileUnreadAndTheBadgeUnlessHovered)
{
    MsgRemindItemDelegate delegate(false);
    RemindMsg m = room(2);
    m.atMe = true;
    PaintRecorder rec(kRow);
    paint(delegate, m, rec);
    EXPECT_EQ("午餐小分队|[有人@你] |李娜|算我一个！|3", rec.allText());
    EXPECT_EQ(QColor(0x00, 0x7C, 0xDB), rec.findText("[有人@你] ")->pen);

    // atMe is still set here; the unread count of 0 alone takes the mention away.
    m.unreadCount = 0;
    PaintRecorder read(kRow);
    paint(delegate, m, read);
    EXPECT_FALSE(read.findText("[有人@你] "));

    // 120 is more than the badge spells out, so it reads "99+". The second paint, without the
    // mouse, shows that it was the hovering that hid the badge in the first.
    m.unreadCount = 120;
    PaintRecorder hovered(kRow);
    paint(delegate, m, hovered, true);
    EXPECT_FALSE(hovered.findText("99+"));
    PaintRecorder many(kRow);
    paint(delegate, m, many);
    EXPECT_TRUE(many.findText("99+"));

    // A recalled group message hides the sender; a muted row without mention draws nothing.
    m.recalled = true;
    PaintRecorder recalled(kRow);
    paint(delegate, m, recalled);
    EXPECT_FALSE(recalled.findText("李娜"));
    m.muted = true;
    // Cleared as well, because a mention would still count on a muted row.
    m.atMe = false;
    PaintRecorder muted(kRow);
    paint(delegate, m, muted);
    EXPECT_TRUE(muted.texts().empty());
}

TEST_F(MsgRemindItemDelegateTest, invitationRowsShowTheirCategoryAndKeepTheBadgeUnderTheMouse)
{
    MsgRemindItemDelegate delegate(false);
    RemindMsg m;
    m.kind = RemindMsg::Invite;
    m.category = RemindMsg::OrgInvites;
    m.count = 2;
    PaintRecorder rec(kRow);
    // Painted as hovered: the 2 stays, whereas a room row drops its badge under the mouse.
    paint(delegate, m, rec, true);
    EXPECT_EQ("组织邀请|2", rec.allText());
    m.category = RemindMsg::FriendRequests;
    PaintRecorder friends(kRow);
    paint(delegate, m, friends);
    EXPECT_EQ("好友邀请|2", friends.allText());
}

TEST_F(MsgRemindItemDelegateTest, theReminderListLooksRight)
{
    MsgRemindModel* reminders = MsgRemindModel::instance(true);
    // Cleared before and after the test, so that leftover reminders neither add rows here nor stay
    // behind.
    reminders->clearAll(false);
    reminders->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    reminders->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kHuangYong);
    reminders->addInviteRemind(RemindMsg::OrgInvites, ContactsFixture::kPlatformGroup);
    list.setFrameShape(QFrame::NoFrame);
    list.setItemDelegate(new MsgRemindItemDelegate(false));
    list.setModel(reminders);
    // Two rows of 60 fill the height of 120: the two friend requests share one row and the
    // organisation invitation has the other.
    list.resize(260, 120);
    list.show();
    EXPECT_EQ(60, list.visualRect(reminders->index(1)).height());
    EXPECT_FALSE(ovtest::saveScreenshot(list.grab().toImage(), "reminder-list").isEmpty());
    reminders->clearAll(false);
}

} // namespace

} // namespace msg_remind_item_delegate_test
