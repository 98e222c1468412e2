/*
 * Drives the reminder popup from the model's side: the tests add, update or remove rows in the
 * shared MsgRemindModel, which makes the popup itself, and then check what the popup shows, opens
 * or marks as read. Clicks reach the RecordedWindows object handed to the popup, which notes each
 * request as text and, for a room newly opened, removes its row while the popup is still handling
 * the click. Unread counts are read back from IMBusinessMngr, since a vanished row alone does not
 * tell whether its room was marked read. Model, user settings and core outlive a single test, so
 * each test has to leave them usable for the next.
 */
#include "client/pickers/MsgRemindWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/Skin.h"
#include "client/pickers/RemindWindows.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace msg_remind_wnd_test {

namespace {

using ovtest::ContactsFixture;

// Initialised with the other namespace-scope objects, so the fixture is installed before gtest
// starts the first test.
ContactsFixture* const contacts = ContactsFixture::install();

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// The main window's openers as the popup sees them: each request recorded; a
// conversation window made for a room removes its reminder, one already open
// is only raised.
class RecordedWindows : public RemindWindows {
public:
    bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                            bool ownName) override
    {
        // One line per request: room type, room id, name, then "own" or "default". A group room of
        // type 2 with a default name gives "2 <id> <name> default".
        opened.push_back(QString("%1 %2 %3 %4")
                             .arg(roomType)
                             .arg(QString::fromStdString(roomId), name)
                             .arg(ownName ? "own" : "default"));
        // The row goes during the call, so the popup's click and view-all code must cope with a
        // model that shrinks under it.
        if (!alreadyOpen.count(roomId))
            MsgRemindModel::instance(true)->removeRoomRemind(roomId);
        return true;
    }
    // Neither invitation opener touches the model, so an invitation row that is gone after a click
    // was not removed by this recorder.
    void showFriendRequest(uint32_t uid) override { opened.push_back(QString("friends %1").arg(uid)); }
    void showOrgInvite(uint32_t orgId) override { opened.push_back(QString("orgs %1").arg(orgId)); }

    QStringList opened;
    // Rooms whose window counts as open. A test adds the id before the click; otherwise the room
    // is treated as new and its row is removed.
    std::set<std::string> alreadyOpen;
};

// gtest builds a new fixture for each test, so the recorder starts empty, while the model is a
// shared singleton and has to be emptied by TearDown.
class MsgRemindWndTest : public ::testing::Test {
protected:
    // Runs once for the suite, so a user setting changed by one test is still changed in the next
    // unless that test puts it back.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    void SetUp() override
    {
        model = MsgRemindModel::instance(true);
        MsgRemindWnd::setWindows(&windows);
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture, so the popup's pointer to it has to be dropped
        // before the fixture is destroyed. The popup is then deleted directly, without waiting for
        // the event loop, and the rows are cleared last.
        MsgRemindWnd::setWindows(nullptr);
        if (MsgRemindWnd* popup = MsgRemindWnd::instance(false))
            delete popup;
        model->clearAll(false);
    }

    // The id serves as count and title number too, so different ids give reminders that can be
    // told apart.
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
        // Qt holds deferred deletions back until control returns to an event loop, which a test
        // body does not do; naming the event type delivers them now. The null receiver means
        // pending deletions of other objects are carried out as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QString viewAllText(MsgRemindWnd* popup)
    {
        return popup->findChild<QPushButton*>("btnViewReminds")->text();
    }

    // Rows, top down: the single chat, the group room, the friend requests.
    // Each room row as its session would raise it with an unread message.
    void remindRoomsAndFriends(SessionModel& sessions)
    {
        // Added bottom row first: the friend requests, then wucan above them, then the chat on
        // top. Tests rely on the resulting rows 0 chat, 1 wucan, 2 friends.
        model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
        for (const std::string& roomId : {wucan, chat}) {
            // A copy, so raising the count leaves the session model as it was. A count of 0
            // becomes 1, a count of 3 stays 3. The session must exist, as the result is
            // dereferenced unchecked.
            SessionData s = *sessions.findSession(roomId);
            s.unreadCount = std::max(1, s.unreadCount);
            model->updateRoomRemind(&s);
        }
    }
    static QListView* list(MsgRemindWnd* popup) { return popup->findChild<QListView*>("listRemind"); }
    // An invalid index means the room has no reminder. Look the row up again after each change,
    // because removing a row shifts those below it.
    QModelIndex rowOf(const std::string& roomId) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().value<RemindMsg*>()->roomId == roomId)
                return index;
        }
        return QModelIndex();
    }
    // The cursor over the middle of the row, as the platform moves it.
    static void hoverRow(MsgRemindWnd* popup, int row)
    {
        QListView* view = list(popup);
        // visualRect is in viewport coordinates, whereas the hover is given relative to the popup,
        // hence the mapping.
        const QPoint inRow = view->visualRect(view->model()->index(row, 0)).center();
        ovtest::hoverAt(popup, view->viewport()->mapTo(popup, inRow));
    }

    MsgRemindModel* model = nullptr;
    RecordedWindows windows;
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string chat = ContactsFixture::singleChat(ContactsFixture::kLiNa);
};

TEST_F(MsgRemindWndTest, theFirstReminderShowsThePopupAtTheBottomRightAndTheLastOneGoneClosesIt)
{
    ASSERT_FALSE(MsgRemindWnd::instance(false));
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup); // the program's popup, made by the model itself
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QSize(266, 128), popup->size());
    // QRect::right() is x + width - 1, hence the + 1. With an available area 1920 wide starting at
    // 0, the popup's edge belongs at 1910 and right() is 1909. The bottom edge works the same way,
    // without a margin.
    EXPECT_EQ(area().x() + area().width() - 10, popup->geometry().right() + 1);
    EXPECT_EQ(area().y() + area().height(), popup->geometry().bottom() + 1);
    EXPECT_EQ("(1)查看全部", viewAllText(popup));
    QCoreApplication::sendPostedEvents(); // the layout after the new button text
    EXPECT_FALSE(ovtest::saveScreenshot(popup->grab().toImage(), "reminder-popup").isEmpty());

    model->removeInviteRemind(RemindMsg::FriendRequests, 0);
    ASSERT_TRUE(closed(popup));
    EXPECT_FALSE(MsgRemindWnd::instance(false));
}

// Reminders dropped while none is shown (a conversation opened, an invitation
// gone elsewhere) build no popup just to close it.
TEST_F(MsgRemindWndTest, droppingRemindersWhileNoneIsShownBuildsNoPopup)
{
    model->removeRoomRemind(ContactsFixture::singleChat(ContactsFixture::kLiNa));
    model->removeInviteRemind(RemindMsg::FriendRequests, 0);
    EXPECT_FALSE(MsgRemindWnd::instance(false));
    // A popup closed at once would still wait for its deletion here.
    EXPECT_TRUE(ovtest::topLevels<MsgRemindWnd>().empty());
}

// The last reminder gone and a new one at once, before the closed popup is
// deleted: the new one gets a popup of its own, shown.
TEST_F(MsgRemindWndTest, aReminderRightAfterTheLastOneWentStillShowsThePopup)
{
    model->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    QPointer<MsgRemindWnd> first = MsgRemindWnd::instance(false);
    ASSERT_TRUE(first);
    // No event loop runs between this removal and the next reminder, so the first popup still
    // exists, waiting for its deletion. Reusing it would leave the new reminder without a window
    // once closed() deletes it.
    model->removeInviteRemind(RemindMsg::FriendRequests, 0);
    model->addInviteRemind(RemindMsg::OrgInvites, ContactsFixture::kOrgId);
    EXPECT_TRUE(closed(first));
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ("(1)查看全部", viewAllText(popup));
}

TEST_F(MsgRemindWndTest, sevenRemindersShowSixRowsAndCountAllSeven)
{
    for (int id = 1; id <= 7; ++id)
        model->addOtherRemind(general(id));
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    // One row gave a height of 128 and six give 428, so each further row adds 60. A seventh
    // visible row would make it 488; the text still counts seven.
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
    // Added while switched off: it must not bring the popup back, yet it counts in the "(2)"
    // expected after switching on.
    model->addOtherRemind(general(2));
    EXPECT_FALSE(popup->isVisible());
    emit QtOrvanClient::instance()->roomAlert(IMBusinessMngr::GetAllRoomJid(), 1, 0);
    ASSERT_TRUE(ovtest::waitUntil([&] { return popup->remindEnabled(); }));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ("(2)查看全部", viewAllText(popup));
    // The setting belongs to the shared User, so it has to be on again for the tests that follow.
    EXPECT_TRUE(User::instance(false)->config.remindMsg);
}

TEST_F(MsgRemindWndTest, aFreshReminderMessageShakesThePopup)
{
    // The test owns the session model and deletes it on return, before TearDown; pointers from
    // findSession are valid no longer than that.
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    // The message is really sent, so the id and time copied into the session below belong to a
    // message the core knows.
    const auto sent = im()->SendReminderMsg(roomId, Orvan::ROOM_TYPE_CHAT, "看一下消息", {});
    SessionData s = *sessions->findSession(roomId);
    s.msgType = 10000;
    s.unreadCount = 1;
    s.msgId = sent.first;
    s.time = sent.second;
    model->updateRoomRemind(&s);
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    // The shake is recognised by its animation group among the popup's children, looked up right
    // after the update without running the event loop.
    EXPECT_FALSE(popup->findChildren<QSequentialAnimationGroup*>().isEmpty());
}

TEST_F(MsgRemindWndTest, ignoringAllMarksRoomsReadAndClosingLeavesThemUnread)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string xiangmu = ContactsFixture::groupRoom("xiangmu");
    // Both rooms must start unread, or the later checks would prove nothing.
    ASSERT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);
    ASSERT_GT(im()->GetCountOfUnreadMsgs(xiangmu), 0);

    model->updateRoomRemind(sessions->findSession(wucan));
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    popup->close();
    ASSERT_TRUE(closed(popup));
    EXPECT_EQ(0, model->rowCount());
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);

    // Closing emptied the model, so xiangmu is now the single row and the ignore button has no
    // reason to touch wucan, which the last check confirms.
    model->updateRoomRemind(sessions->findSession(xiangmu));
    popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    ovtest::clickOn(popup->findChild<QPushButton*>("btnIgnoreRemind"));
    ASSERT_TRUE(closed(popup));
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(xiangmu) == 0; }));
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);
}

TEST_F(MsgRemindWndTest, aClickedRowOpensItsConversationOrTheValidationPageOfItsInvitations)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    remindRoomsAndFriends(*sessions);
    model->addInviteRemind(RemindMsg::OrgInvites, ContactsFixture::kOrgId);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    QListView* view = list(popup);
    const QModelIndex room = rowOf(wucan);
    RemindMsg* remind = room.data().value<RemindMsg*>();
    remind->atMe = true;
    // Built before the click, because opening the room removes its row and the remind pointer may
    // not be used after that.
    const QString expected =
        QString("2 %1 %2 %3")
            .arg(QString::fromStdString(wucan), remind->name, remind->defaultName ? "default" : "own");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(room).center());
    ASSERT_EQ(1, windows.opened.size());
    EXPECT_EQ(expected, windows.opened[0]);
    EXPECT_FALSE(rowOf(wucan).isValid()) << "the new window took the reminder";
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty()) << "the row moved up is not chosen";

    // Each invitation row opens its page and goes.
    const std::pair<int, const char*> invitations[] = {{RemindMsg::OrgInvites, "orgs 0"},
                                                       {RemindMsg::FriendRequests, "friends 0"}};
    // Each click removes a row and shifts others, so the row is searched anew by kind and
    // category. The openers receive 0, not the id the reminder was added with.
    for (const auto& invitation : invitations) {
        windows.opened.clear();
        QModelIndex row;
        for (int r = 0; r < model->rowCount(); ++r) {
            const RemindMsg* m = model->index(r, 0).data().value<RemindMsg*>();
            if (m->kind == RemindMsg::Invite && m->category == invitation.first)
                row = model->index(r, 0);
        }
        ASSERT_TRUE(row.isValid());
        const int rows = model->rowCount();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
        EXPECT_EQ(QStringList{invitation.second}, windows.opened);
        EXPECT_EQ(rows - 1, model->rowCount());
    }

    // A raised window leaves the row; the mention mark is cleared all the same.
    windows.opened.clear();
    windows.alreadyOpen.insert(chat);
    // The index hands out a pointer to the model's own reminder, so this sets the mark on the row
    // itself.
    rowOf(chat).data().value<RemindMsg*>()->atMe = true;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(rowOf(chat)).center());
    ASSERT_TRUE(rowOf(chat).isValid());
    EXPECT_FALSE(rowOf(chat).data().value<RemindMsg*>()->atMe);
    ASSERT_EQ(1, windows.opened.size());
    EXPECT_TRUE(windows.opened[0].endsWith(" default")) << "a single chat's name is never its own";
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty()) << "the row left is not chosen";
}

// An opener that only raises its window leaves the row: "查看全部" still
// opens every row it found once and closes.
TEST_F(MsgRemindWndTest, viewAllOpensEachRowOnceThenCloses)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    remindRoomsAndFriends(*sessions);
    // With wucan's row staying and chat's going, neither simple loop works. Reopening the top row
    // until none is left would never get past wucan; counting up an index would, after chat at 0
    // is removed, find the friends at 1 and skip wucan.
    windows.alreadyOpen.insert(wucan);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    ASSERT_EQ("(3)查看全部", viewAllText(popup));
    ovtest::clickOn(popup->findChild<QPushButton*>("btnViewReminds"));
    ASSERT_EQ(3, windows.opened.size()) << windows.opened.join(" | ").toStdString();
    EXPECT_TRUE(windows.opened[0].contains(QString::fromStdString(chat)));
    EXPECT_TRUE(windows.opened[1].contains(QString::fromStdString(wucan)));
    EXPECT_EQ("friends 0", windows.opened[2]);
    EXPECT_TRUE(closed(popup));
    EXPECT_EQ(0, model->rowCount());
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0) << "closing marks nothing read";
}

TEST_F(MsgRemindWndTest, theIgnoreButtonStandsOnHoveredRoomRowsAndIgnoresTheRowUnderThePointer)
{
    std::unique_ptr<SessionModel> sessions(SessionModel::instance(true));
    remindRoomsAndFriends(*sessions);
    ASSERT_GT(im()->GetCountOfUnreadMsgs(chat), 0);
    QPointer<MsgRemindWnd> popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    auto* ignore = popup->findChild<QPushButton*>("btnIgnore");
    ASSERT_TRUE(ignore);
    QListView* view = list(popup);

    const int friends = 2;
    ASSERT_EQ(RemindMsg::Invite, model->index(friends, 0).data().value<RemindMsg*>()->kind);
    hoverRow(popup, friends);
    EXPECT_FALSE(ignore->isVisible()) << "an invitation row has none";
    EXPECT_FALSE(popup->hoveredIndex().isValid());

    const int row = rowOf(chat).row();
    hoverRow(popup, row);
    ASSERT_TRUE(ignore->isVisible());
    EXPECT_EQ(QSize(14, 14), ignore->size());
    const QRect band = view->visualRect(model->index(row, 0));
    // mapTo needs an ancestor, so the button has to sit inside the list's viewport. For a band
    // with right() 199 the 14 pixel button ends at 193 and starts at 180.
    const QRect at(ignore->mapTo(view->viewport(), QPoint()), ignore->size());
    EXPECT_EQ(band.right() - 6, at.right());
    EXPECT_EQ(band.center().y(), at.center().y());
    ovtest::saveScreenshot(popup->grab().toImage(), "reminder-popup-ignore");

    // The pointer gone from the row before the click: nothing is ignored.
    QCursor::setPos(popup->mapToGlobal(QPoint(-40, -40)));
    ignore->click();
    EXPECT_TRUE(rowOf(chat).isValid());

    hoverRow(popup, row);
    ovtest::clickOn(ignore);
    EXPECT_FALSE(rowOf(chat).isValid());
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(chat) == 0; }));
    EXPECT_FALSE(ignore->isVisible()) << "the rows moved under it";
    EXPECT_GT(im()->GetCountOfUnreadMsgs(wucan), 0);

    // A row that moves under the button takes it away until the pointer moves on.
    hoverRow(popup, rowOf(wucan).row());
    ASSERT_TRUE(ignore->isVisible());
    // Wucan keeps index 0, but the popup loses a row while its bottom edge stays at the screen's
    // bottom, so the row moves away from the resting pointer.
    model->removeInviteRemind(RemindMsg::FriendRequests, 0);
    EXPECT_FALSE(ignore->isVisible());
    // click() also fires on a hidden button, so this proves that the handler has no stale row left
    // to ignore.
    ignore->click();
    EXPECT_TRUE(rowOf(wucan).isValid());
    EXPECT_TRUE(windows.opened.isEmpty());
}

} // namespace

} // namespace msg_remind_wnd_test
