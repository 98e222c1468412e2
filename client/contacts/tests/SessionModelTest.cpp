/*
 * Feeds the session list's model with client signals and direct calls, then reads back the order
 * of its rows and the records behind them. Each test gets its own model, with Qt's model tester
 * attached, while the client behind it is one instance for all tests, so pins, reminders and
 * stored messages can reach beyond the test that made them. After emitting a client signal a test
 * sends the model's posted events, so that handlers queued on the model have run before the
 * checks. Results that the core delivers later are waited for instead.
 */
#include "client/contacts/SessionModel.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/CoreSignalSpy.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

namespace session_model_test {

namespace {

using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install();

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

class SessionModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { User::instance(true)->init(); }

    void SetUp() override
    {
        model.reset(SessionModel::instance(true));
        // In Fatal mode a wrongly announced insert, move or removal aborts the run at the change
        // itself, instead of showing up later as a wrong row.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Gives -1 for a room without a row. The row for mass messages has an empty room id, so an
    // empty argument finds that one.
    int rowOf(const std::string& roomId) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (session(row)->roomId == roomId)
                return row;
        }
        return -1;
    }
    // The model's own record and no copy: tests keep the pointer and see later changes through it.
    SessionData* session(int row) const { return model->index(row).data().value<SessionData*>(); }
    // A new latest message of a user in a room, as the core announces it.
    bool message(const std::string& roomId, uint64_t time, const std::string& id = std::string())
    {
        Orvan::RoomMsg msg;
        msg.room_id = roomId;
        msg.id = id;
        msg.time = int64_t(time);
        msg.from_uid = ContactsFixture::kLiNa;
        msg.text = "新消息";
        // Given to the model directly, without a client signal, so its effect can be checked at
        // once.
        return model->onLatestMessage(msg);
    }
    // Pins or unpins a row as the list's menu does.
    void pin(const std::string& roomId, bool pinned)
    {
        // Both the core's room setting and the model's row are set, so the two agree.
        im()->SetRoomTopmost(roomId, pinned);
        model->setTopMost(roomId, pinned);
    }

    // Declared before the tester and so destroyed after it, as the tester watches this model.
    std::unique_ptr<SessionModel> model;
    // Every change the model makes is checked as it happens.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SessionModelTest, loadsEveryActiveRoomWithItsLatestMessageAndOneMassRow)
{
    ASSERT_GE(model->rowCount(), 8);
    const SessionData* group = model->findSession(ContactsFixture::groupRoom("wucan"));
    ASSERT_TRUE(group);
    EXPECT_EQ(QString("午餐小分队"), group->name);
    EXPECT_EQ(QString("算我一个！"), group->text);
    EXPECT_EQ(QString("李娜"), group->senderName);
    // These values come from the fixture's data; the group's sender is held apart from the text
    // and not joined to it as in the painted summary.
    EXPECT_EQ(3, group->unreadCount);
    EXPECT_TRUE(group->needsRefresh);
    const SessionData* device = model->findSession(IMBusinessMngr::GetMyDeviceRoom());
    ASSERT_TRUE(device);
    EXPECT_EQ(QString("我的手机"), device->name);
    EXPECT_EQ(QString("张伟"), device->senderName);
    ASSERT_TRUE(model->findSession(IMBusinessMngr::GetCustomerService()));
    EXPECT_EQ(QString("我的客服"), model->findSession(IMBusinessMngr::GetCustomerService())->name);
    const SessionData* bulletin = model->findSession(ContactsFixture::bulletinRoom());
    ASSERT_TRUE(bulletin);
    EXPECT_TRUE(bulletin->defaultName);
    // Rooms for mass messages share one row, which has a fixed name and belongs to no single room.
    int massRows = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (session(row)->roomType == Orvan::ROOM_TYPE_MASSCHAT) {
            ++massRows;
            EXPECT_EQ(QString("群发消息"), session(row)->name);
            EXPECT_TRUE(session(row)->roomId.empty());
        }
    }
    EXPECT_EQ(1, massRows);
    // The display role hands out the record; other roles nothing.
    EXPECT_FALSE(model->index(0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model->index(0).data(Qt::SizeHintRole).isValid());
}

TEST_F(SessionModelTest, pinnedRowsStayOnTopAndMessagesMoveRowsToTheirPlace)
{
    const std::string a = ContactsFixture::groupRoom("xiangmu");
    const std::string b = ContactsFixture::singleChat(ContactsFixture::kWangLei);
    const std::string c = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    const std::string d = ContactsFixture::groupRoom("wucan");
    pin(a, true);
    ASSERT_EQ(0, rowOf(a));
    ASSERT_LT(rowOf(b), rowOf(c)); // B is newer than C
    // The times used below count up from here, so each message is newer than the one before it
    // except where two are made equal on purpose.
    const uint64_t t = uint64_t(OHelper::GetServerTime());
    message(c, t);
    EXPECT_EQ(1, rowOf(c));
    // The row pinned last goes to the very top, ahead of the one pinned earlier.
    pin(d, true);
    EXPECT_EQ(0, rowOf(d));
    EXPECT_EQ(1, rowOf(a));
    message(a, t + 1);
    EXPECT_EQ(0, rowOf(a)); // a pinned row with a message jumps above the other pinned ones
    message(d, t + 2);
    EXPECT_EQ(0, rowOf(d));
    EXPECT_EQ(2, rowOf(c)); // below every pinned row, though newest
    // Equal times: the row placed earlier stays in front.
    message(b, t + 10);
    message(c, t + 10);
    EXPECT_EQ(2, rowOf(b));
    EXPECT_EQ(3, rowOf(c));
    // Unpinning puts the row where its time belongs among the unpinned rows.
    pin(d, false);
    pin(a, false);
    EXPECT_EQ(0, rowOf(b));
    EXPECT_EQ(1, rowOf(c));
    EXPECT_EQ(2, rowOf(d));
    EXPECT_EQ(3, rowOf(a));
    EXPECT_FALSE(session(rowOf(a))->topMost);
}

TEST_F(SessionModelTest, aCreatedGroupGetsItsCreationLineAsALocalEventAndARow)
{
    // Set up before the call, as the answer comes back as a signal.
    ovtest::CoreSignalSpy created(QtOrvanClient::instance(), &QtOrvanClient::roomCreate);
    im()->CreateRoom("周末爬山", {ContactsFixture::kLiNa, ContactsFixture::kWangLei});
    ASSERT_TRUE(created.waitForFirst(10000));
    // The first argument is the result code: 0 means created, and the 403 further down stands for
    // a failure. The second one carries the room id.
    ASSERT_EQ(0, created.at(0).at(0).toInt());
    const std::string roomId = created.at(0).at(1).value<std::string>();
    // The row may follow later than the signal the spy has seen, so it is waited for separately.
    ASSERT_TRUE(ovtest::waitUntil([&] { return model->findSession(roomId) != nullptr; }));
    EXPECT_EQ(0, rowOf(roomId));
    EXPECT_EQ(QString("群聊创建成功"), model->findSession(roomId)->text);
    // The line must be in the core's store too and not just in the row; type 0 marks it as an
    // event instead of a chat message.
    Orvan::RoomMsg latest;
    ASSERT_TRUE(im()->GetLatestMsg(roomId, latest));
    EXPECT_EQ(0, latest.type);
    EXPECT_EQ("群聊创建成功", latest.text);
    // A failed creation adds nothing.
    const int rows = model->rowCount();
    emit QtOrvanClient::instance()->roomCreate(403, "nothing@conference.im.orvan.net", "key");
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_EQ(rows, model->rowCount());
}

TEST_F(SessionModelTest, anAcceptedFriendRequestWritesTheWelcomeLineAndAnnouncesTheRoom)
{
    // Watches the announcement that tells others which room changed; accepting one request must
    // give exactly one.
    QSignalSpy updated(model.get(), &SessionModel::dataUpdated);
    Orvan::FriendInfo info;
    info.uid = ContactsFixture::kYangFan;
    info.name = "杨帆";
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_ADDED_BY_ACCEPT, info, false);
    QCoreApplication::sendPostedEvents(model.get());
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kYangFan);
    Orvan::RoomMsg latest;
    ASSERT_TRUE(im()->GetLatestMsg(roomId, latest));
    EXPECT_EQ(0, latest.type);
    EXPECT_EQ("我们已经是好友了，现在开始对话吧！", latest.text);
    ASSERT_EQ(1, updated.size());
    EXPECT_EQ(roomId, updated.at(0).at(0).value<std::string>());
    const SessionData* row = model->findSession(roomId);
    ASSERT_TRUE(row);
    EXPECT_EQ(QString("我们已经是好友了，现在开始对话吧！"), row->text);
    // A changed name renames the row; a signature change alone does not.
    info.name = "杨帆（助理）";
    // The same record goes out twice and just the last argument differs: with true the new name is
    // ignored, with false the row takes it.
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_CHANGED, info, true);
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_NE(QString("杨帆（助理）"), row->name);
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_CHANGED, info, false);
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_EQ(QString("杨帆（助理）"), row->name);
}

struct RecallCase {
    const char* name;
    // Both 0 and the user's own uid stand for the user, so either one gives the 您 wording, while
    // another uid gives that friend's name.
    uint32_t sender;
    const char* recalledId;
    const char* expected; // null: the row keeps its text
};

class SessionRecallTest : public SessionModelTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(SessionRecallTest, onlyARecallOfTheLatestMessageChangesTheRow)
{
    const RecallCase& c = GetParam();
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kLiuYang);
    Orvan::RoomMsg msg;
    msg.room_id = roomId;
    msg.id = "latest-message";
    msg.time = OHelper::GetServerTime();
    msg.from_uid = c.sender;
    msg.text = "晚上一起吃饭吗";
    // Writes a line into the room through the core before the model hears of the latest message; a
    // non-empty result stands for success.
    ASSERT_TRUE(im()->WriteEvent(roomId, Orvan::ROOM_TYPE_CHAT, "开始聊天").size() > 0);
    model->onLatestMessage(msg);
    ASSERT_TRUE(model->findSession(roomId));
    // By now the row's latest message has the id "latest-message", so a recall of "older-message"
    // matches nothing and the row keeps its text.
    emit QtOrvanClient::instance()->msgCallback(roomId, c.recalledId, c.sender);
    QCoreApplication::sendPostedEvents(model.get());
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : QString("晚上一起吃饭吗");
    EXPECT_EQ(expected, model->findSession(roomId)->text);
}

INSTANTIATE_TEST_SUITE_P(
    Recalls, SessionRecallTest,
    ::testing::Values(RecallCase{"own", 0, "latest-message", "您 撤回了一条消息"},
                      RecallCase{"ownId", ContactsFixture::kMe, "latest-message", "您 撤回了一条消息"},
                      RecallCase{"peer", ContactsFixture::kLiuYang, "latest-message", "刘洋 撤回了一条消息"},
                      RecallCase{"older", ContactsFixture::kLiuYang, "older-message", nullptr}),
    [](const ::testing::TestParamInfo<RecallCase>& info) { return std::string(info.param.name); });

TEST_F(SessionModelTest, reminderMessagesReadAsRemindersAndRenamesFollowTheCore)
{
    const std::string roomId = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    const uint64_t t = uint64_t(OHelper::GetServerTime());
    // For message type 10000 the text "x" is not shown; the wording depends on the sender. From
    // the friend it reads as a reminder to the user, and with sender 0, the user himself, it names
    // the friend who was reminded.
    model->updateSession(roomId, 1, ContactsFixture::kLiNa, 10000, "x", t, "r1", {}, {});
    EXPECT_EQ(QString("提醒你有未读消息"), model->findSession(roomId)->text);
    model->updateSession(roomId, 1, 0, 10000, "x", t + 1, "r2", {}, {});
    EXPECT_EQ(QString("你提醒李娜有未读消息"), model->findSession(roomId)->text);
    // An empty name comes first and a real one after it; the row has to end with the real one.
    emit QtOrvanClient::instance()->roomNameChanged(ContactsFixture::groupRoom("wucan"), "", 0);
    emit QtOrvanClient::instance()->roomNameChanged(ContactsFixture::groupRoom("wucan"), "干饭小分队", 0);
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_EQ(QString("干饭小分队"), model->findSession(ContactsFixture::groupRoom("wucan"))->name);
    // Unknown rooms are left alone.
    EXPECT_FALSE(model->updateSession("nobody@conference.im.orvan.net", 2, 0, 1, "x", t, "", {}, {}));
    EXPECT_FALSE(model->removeSession("nobody@conference.im.orvan.net"));
}

// The room settings come again with every sign-in, a reconnection's too.
TEST_F(SessionModelTest, aRoomSettingThatChangesNothingAnnouncesNoUnreadMessagesAgain)
{
    const std::string roomId = ContactsFixture::groupRoom("xiangmu");
    SessionData* s = model->findSession(roomId);
    ASSERT_TRUE(s);
    // Both conditions matter: without unread messages, or on a row already muted, the first
    // delivery could announce nothing for another reason and the test would prove little.
    ASSERT_GT(s->unreadCount, 0);
    ASSERT_FALSE(s->muted);
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    reminds->clearAll(false); // the popup closed
    // Plays the core's delivery of the setting: an alert value of 1 means notify and 0 means
    // muted.
    const auto delivered = [this](int alert) {
        emit QtOrvanClient::instance()->roomAlert(ContactsFixture::groupRoom("xiangmu"), alert, 0);
        QCoreApplication::sendPostedEvents(model.get());
    };
    // The row is not muted and the setting says the same, so no reminder may come back.
    delivered(1);
    EXPECT_EQ(0, reminds->rowCount()) << "announced again";
    EXPECT_FALSE(s->muted);

    // Muted and unmuted elsewhere: the row follows, and unmuting announces its unread messages.
    delivered(0);
    EXPECT_TRUE(s->muted);
    delivered(1);
    EXPECT_FALSE(s->muted);
    // Going from muted to unmuted is a real change, so the unread messages are announced with one
    // reminder for this room.
    ASSERT_EQ(1, reminds->rowCount());
    EXPECT_EQ(roomId, reminds->index(0).data().value<RemindMsg*>()->roomId);
    reminds->clearAll(false);
}

TEST_F(SessionModelTest, theChatViewsReachTheRowsThroughTheShellEntries)
{
    const std::string roomId = IMBusinessMngr::GetMyDeviceRoom();
    // The two entries are callable once a model exists, which lets chat views update rows without
    // knowing the model.
    ASSERT_TRUE(shellWindows().updateSession && shellWindows().refreshSession);
    // The time lies ahead of the server's, which makes this the newest message and puts the row at
    // the top.
    shellWindows().updateSession(roomId, 1, QString("发到手机"), uint64_t(OHelper::GetServerTime()) + 60000,
                                 "to-devices");
    EXPECT_EQ(0, rowOf(roomId));
    EXPECT_EQ(QString("发到手机"), model->findSession(roomId)->text);
    ASSERT_FALSE(im()->WriteEvent(roomId, Orvan::ROOM_TYPE_MYDEVICE, "设备已连接").empty());
    // WriteEvent changes the store; this call makes the row read it again.
    shellWindows().refreshSession(roomId);
    EXPECT_EQ(QString("设备已连接"), model->findSession(roomId)->text) << "the row reads the store again";
}

// The core announces a room's unread count with each message it stores, also
// for the history it fetches after the room's chat closed: while the count
// stays, neither the row nor the reminder changes or repaints.
TEST_F(SessionModelTest, anUnreadCountAnnouncedAgainUnchangedRepaintsNothing)
{
    const std::string roomId = ContactsFixture::groupRoom("wucan");
    SessionData* s = model->findSession(roomId);
    ASSERT_TRUE(s);
    ASSERT_GT(s->unreadCount, 0);
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    // The reminder is put in place before the counters below start, so adding it is not counted.
    reminds->updateRoomRemind(s);
    int popupRefreshes = 0;
    MsgRemindModel::setPopupRefresh([&](bool) { ++popupRefreshes; });
    // Repaints of the room's row, counted as they come: the other rows follow
    // the core's own events meanwhile (an organisation change renames the
    // bulletin row).
    int repaints = 0;
    const QMetaObject::Connection counting =
        QObject::connect(model.get(), &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& top, const QModelIndex& bottom) {
                             // One signal can cover a range of rows, so each row in it is compared
                             // with the watched record.
                             for (int row = top.row(); row <= bottom.row(); ++row)
                                 repaints += model->index(row).data().value<SessionData*>() == s ? 1 : 0;
                         });
    // The handler refers to local variables, while the model belongs to the fixture and outlives
    // this function. The guard disconnects it even when an ASSERT returns early.
    const auto stopCounting = qScopeGuard([&counting] { QObject::disconnect(counting); });
    QSignalSpy remindRows(reminds, &QAbstractItemModel::dataChanged);
    QSignalSpy remindMoves(reminds, &QAbstractItemModel::rowsMoved);
    QSignalSpy remindRemovals(reminds, &QAbstractItemModel::rowsRemoved);
    const auto announced = [&](int times) {
        for (int n = 0; n < times; ++n)
            model->refreshUnread(roomId);
    };

    announced(100);
    EXPECT_EQ(0, repaints) << "unread messages waiting";
    // Counts cannot be negative, so a sum of 0 means that none of the three signals came.
    EXPECT_EQ(0, remindRows.count() + remindMoves.count() + remindRemovals.count());
    EXPECT_EQ(0, popupRefreshes);

    // Read: the row is repainted and the reminder goes, once.
    im()->SetRoomLastRecvedMsgRead(roomId, Orvan::ROOM_TYPE_GROUPCHAT, true);
    // The core may take a while to mark the messages as read, so the test waits until its count is
    // 0.
    ASSERT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(roomId) == 0; }));
    // The first refresh that sees the count drop to 0 repaints the row and removes the reminder;
    // those after it find nothing changed. That is why the totals are 1 and not 100.
    announced(100);
    EXPECT_EQ(0, s->unreadCount);
    EXPECT_EQ(1, repaints);
    EXPECT_EQ(1, remindRemovals.count());
    EXPECT_EQ(1, popupRefreshes);
    // The callback writes to a local counter, so it is taken out before that counter goes away.
    MsgRemindModel::setPopupRefresh(nullptr);
}

} // namespace

} // namespace session_model_test
