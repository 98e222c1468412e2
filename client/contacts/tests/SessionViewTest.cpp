/*
 * Drives a SessionView on the shipped main form with mouse and key events sent to the window and
 * with client signals emitted by hand. What comes out is read from the session model, the
 * messaging manager, two recorders (windows and sounds) and the message box answerer. The fixture
 * builds a new frame and view for each case, while the rooms and the list's contents outlive the
 * case. A case therefore has to undo what later ones would trip over, and the order of the cases
 * matters. Slots connected as queued run only when a case calls deliver or lets events be
 * processed.
 */
#include "client/contacts/SessionView.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/contacts/SessionWindows.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/MediaLibrary.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace session_view_test {

namespace {

using ovtest::ContactsFixture;

// The initialiser runs during static initialisation, before gtest starts a case. The cases then
// reach the rooms and user ids through the static members of ContactsFixture.
ContactsFixture* const contacts = ContactsFixture::install();

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// The main window's side of the session list: what it was asked to open.
class RecordingWindows : public SessionWindows {
public:
    bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                            bool ownName) override
    {
        // The flag prints as 0 or 1, so a group with a name of its own gives "2 <room id> 午餐小分队
        // 1", while a room shown under its default name ends in 0.
        opened << QString("%1 %2 %3 %4").arg(roomType).arg(QString::fromStdString(roomId), name).arg(ownName);
        return true;
    }
    void openDeviceChat() override { opened << "devices"; }
    QWidget* findChatWnd(const std::string& roomId) override
    {
        // Until a case sets both openRoom and openWnd no room has a window: an empty roomId would
        // equal the empty openRoom, but still yield the null openWnd.
        return roomId == openRoom ? openWnd : nullptr;
    }
    QWidget* chatWndOfRoom(const std::string& roomId) override { return findChatWnd(roomId); }
    void openPersonalCard(uint32_t uid) override { opened << QString("card %1").arg(uid); }
    void showRoomHistory(int roomType, const std::string& roomId) override
    {
        opened << QString("history %1 %2").arg(roomType).arg(QString::fromStdString(roomId));
    }
    void modifySubject(QWidget*, const std::string& roomId, const QString& name) override
    {
        opened << QString("rename %1 %2").arg(QString::fromStdString(roomId), name);
    }

    // One line per request, in the order they came, whatever the kind. The cases compare whole
    // lines, so a changed format here breaks their expected strings.
    QStringList opened;
    std::string openRoom;
    QWidget* openWnd = nullptr;
};

// Keeps the file names instead of playing them, so that a case can count the sounds: an unchanged
// size means the last message was silent.
class RecordingPlayer : public ISoundPlayer {
public:
    void play(const QString& file) override { files << file; }
    QStringList files;
};

// A main window holding the shipped main form, whose list is "listSession".
class MainFrame : public BaseWnd {
public:
    MainFrame() : BaseWnd(nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* form = loadUiWidget(QStringLiteral(":/ui/main.ui"));
        layout->addWidget(form);
        // The type is part of the search: a "listSession" that is no QListView would give null
        // here.
        list = form->findChild<QListView*>(QStringLiteral("listSession"));
        // The height has to leave free space under the rows, because one case right-clicks 2
        // pixels above the bottom of the viewport and expects to hit no row.
        resize(300, 660);
    }
    QListView* list = nullptr;
};

class SessionViewTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture object is built, so the skin and the user exist when a
    // frame or view needs them. The cases later fetch the user with instance(false) and rely on
    // this call.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    SessionViewTest() : view(windows)
    {
        // No answer or question is left over from an earlier case or round.
        MsgBoxAnswerer::instance().clear();
        // The player is registered by address, before the view is set up, and has to be taken out
        // again before it is destroyed.
        setSoundPlayer(&player);
        view.setupUi(&frame);
        // The frame must be shown: rightClickAt sends its clicks to windowHandle(), which is null
        // until the native window has been created.
        frame.show();
    }
    // The destructor body runs before the members are destroyed, so the global pointer is reset
    // while player still exists.
    ~SessionViewTest() override { setSoundPlayer(nullptr); }

    SessionModel* model() const { return SessionModel::instance(false); }
    // Searches the rows from the top and returns an invalid index when the room has none. Cases
    // use isValid() as the test for "is in the list". Rows move when a room is pinned or gets a
    // message, so ask again instead of keeping an index.
    QModelIndex indexOf(const std::string& roomId) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row).data().value<SessionData*>()->roomId == roomId)
                return model()->index(row);
        }
        return QModelIndex();
    }
    // A right click as the platform delivers it, at a point of the list.
    void rightClickAt(const QPoint& inViewport)
    {
        // The click goes to the top-level window, which expects its own coordinates and finds the
        // child under the point itself. Hence the mapping from the viewport to the frame.
        const QPoint pos = frame.list->viewport()->mapTo(&frame, inViewport);
        QTest::mouseClick(frame.windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
    }
    // Right-clicks the row (it becomes current) and lets act look at the menu.
    void contextMenu(const std::string& roomId, const std::function<void(Menu*)>& act)
    {
        const QModelIndex index = indexOf(roomId);
        // A fatal assertion leaves only this helper: act is then not run, and the calling case
        // goes on with a failure recorded.
        ASSERT_TRUE(index.isValid());
        // A row scrolled out of view has its rectangle outside the viewport, and the click would
        // miss it.
        frame.list->scrollTo(index);
        // The driver has to be in place before the click, since a popup can hold the click's
        // delivery until it closes. A failed ASSERT inside act only returns from act, so the popup
        // is still hidden and the case cannot hang on it.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* popup) {
            // The cast gives null for a popup of another class, which is why some cases start with
            // ASSERT_TRUE(menu).
            act(qobject_cast<Menu*>(popup));
            popup->hide();
        });
        rightClickAt(frame.list->visualRect(index).center());
        EXPECT_TRUE(driver.acted());
    }
    // Triggers the first entry with exactly this text. A missing entry is a non-fatal failure, so
    // the case still goes on to check the state afterwards.
    static void trigger(Menu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action->trigger();
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // The ids come in row order, so comparing two such lists catches a moved row as well as a
    // missing one.
    QStringList roomIds() const
    {
        QStringList ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids << QString::fromStdString(model()->index(row).data().value<SessionData*>()->roomId);
        return ids;
    }
    // Separators are left out, so positions in the result differ from those in menu->actions().
    // With enabledOnly the result holds just what the user could pick.
    static QStringList entries(const Menu* menu, bool enabledOnly)
    {
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator() && (!enabledOnly || action->isEnabled()))
                texts << action->text();
        }
        return texts;
    }
    // Runs the queued slot calls of this one receiver at once, without an event loop; those of
    // other objects stay pending. The receiver must not be null, which Qt takes as "all objects".
    static void deliver(QObject* receiver) { QCoreApplication::sendPostedEvents(receiver); }

    // Order matters: members are destroyed in reverse, so the view goes first, while the frame it
    // was set up on and the windows it was given still exist.
    RecordingWindows windows;
    RecordingPlayer player;
    MainFrame frame;
    SessionView view;
};

// Takes one room through pinned, offline, online and unpinned. It ends online and unpinned, so
// that later cases find neither the presence nor the room's place changed.
TEST_F(SessionViewTest, aSingleChatsMenuFollowsThePinnedStateAndThePresence)
{
    const std::string lina = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    const QStringList all{"发送消息", "查看名片", "消息免打扰", "置顶会话", "删除会话"};
    contextMenu(lina, [&](Menu* menu) {
        ASSERT_TRUE(menu);
        EXPECT_EQ("simpleChatMenu", menu->objectName());
        EXPECT_EQ(all, entries(menu, false));
        EXPECT_EQ(all, entries(menu, true));
        for (QAction* action : menu->actions()) {
            if (action->text() == "置顶会话")
                action->trigger();
        }
    });
    EXPECT_EQ(0, indexOf(lina).row());
    Orvan::RoomInfo room;
    ASSERT_TRUE(im()->GetRoomInfo(lina, room));
    EXPECT_GE(room.topmost, 1);

    QtOrvanClient* client = QtOrvanClient::instance();
    // Only the signal is sent, the messaging core stays as it is. User gets it queued, so without
    // deliver the next menu would still show the online state. Offline, the five entries stay
    // listed but only three are enabled: muting and unpinning are not.
    emit client->offline(Orvan::OFFLINE_OTHER);
    deliver(User::instance(false));
    contextMenu(lina, [&](Menu* menu) {
        EXPECT_EQ((QStringList{"发送消息", "查看名片", "消息免打扰", "取消置顶会话", "删除会话"}),
                  entries(menu, false));
        EXPECT_EQ((QStringList{"发送消息", "查看名片", "删除会话"}), entries(menu, true));
    });
    // Back online first: the unpin entry used next was disabled while offline.
    emit client->login(0);
    deliver(User::instance(false));
    contextMenu(lina, [&](Menu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == "取消置顶会话")
                action->trigger();
        }
    });
    EXPECT_NE(0, indexOf(lina).row());
}

TEST_F(SessionViewTest, leavingAGroupAsksFirstAndOnlyOkAsksTheServer)
{
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string xiangmu = ContactsFixture::groupRoom("xiangmu");
    // Connected before the first menu, so that a report caused by the refused question would be
    // counted too.
    ovtest::CoreSignalSpy members(QtOrvanClient::instance(), &QtOrvanClient::roomMemberChanged);
    // The answer is set before the menu opens, because the question is asked while the entry's
    // trigger is still running. Here 2 refuses and 1, used further down, is OK.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    contextMenu(wucan, [&](Menu* menu) {
        EXPECT_EQ("grpChatMenu", menu->objectName());
        EXPECT_EQ((QStringList{"发送消息", "修改群聊名称", "消息免打扰", "置顶会话", "删除会话", "退出该群"}),
                  entries(menu, true));
        menu->actions().last()->trigger();
    });
    // Fatal, since at(0) below needs an element. The count can be exact because the fixture's
    // constructor cleared the answerer.
    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("提示", MsgBoxAnswerer::instance().asked().at(0).title);
    // It names the group the row is of.
    EXPECT_EQ("午餐小分队\n退出后不会通知群聊中其他成员，且不会再接收此群聊消息？",
              MsgBoxAnswerer::instance().asked().at(0).text);

    MsgBoxAnswerer::instance().setNextAnswer(1);
    contextMenu(xiangmu, [&](Menu* menu) { menu->actions().last()->trigger(); });
    // The server answers in order: a request for the first group would come first.
    ASSERT_TRUE(ovtest::waitUntil([&] { return !indexOf(xiangmu).isValid(); }));
    // The list and the spy each get the report queued, one after the other.
    ASSERT_TRUE(members.waitForFirst(10000));
    ASSERT_EQ(1, members.size());
    EXPECT_EQ(xiangmu, members.at(0).at(1).value<std::string>());
    EXPECT_TRUE(im()->IsMyselfInRoom(wucan));
    EXPECT_FALSE(im()->IsMyselfInRoom(xiangmu));
}

TEST_F(SessionViewTest, doubleClickReturnAndTheMenuOpenTheConversation)
{
    // The spy must listen before CreateRoom is called. The reply brings the new room's id as its
    // second argument; the row is waited for separately, as it may appear later than the reply.
    ovtest::CoreSignalSpy created(QtOrvanClient::instance(), &QtOrvanClient::roomCreate);
    im()->CreateRoom("", {ContactsFixture::kLiNa, ContactsFixture::kWangLei});
    ASSERT_TRUE(created.waitForFirst(10000));
    const std::string unnamed = created.at(0).at(1).value<std::string>();
    ASSERT_TRUE(ovtest::waitUntil([&] { return indexOf(unnamed).isValid(); }));
    const SessionData* s = indexOf(unnamed).data().value<SessionData*>();
    ASSERT_TRUE(s->defaultName);

    const QRect rect = frame.list->visualRect(indexOf(unnamed));
    ovtest::doubleClickAt(&frame, frame.list->viewport()->mapTo(&frame, rect.center()));
    ASSERT_EQ(1, windows.opened.size());
    EXPECT_EQ(QString("2 %1 %2 0").arg(QString::fromStdString(unnamed), s->name), windows.opened.at(0));

    const std::string wucan = ContactsFixture::groupRoom("wucan");
    frame.list->setFocus();
    frame.list->setCurrentIndex(indexOf(wucan));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers synchronously, so the result can be checked at once. The current index,
    // not the mouse position, decides which room Return opens.
    QCoreApplication::sendEvent(frame.list, &enter);
    ASSERT_EQ(2, windows.opened.size());
    EXPECT_EQ(QString("2 %1 午餐小分队 1").arg(QString::fromStdString(wucan)), windows.opened.at(1));

    contextMenu(ContactsFixture::bulletinRoom(), [&](Menu* menu) {
        EXPECT_EQ((QStringList{"置顶公告", "删除公告", "查看历史公告"}), entries(menu, true));
        menu->actions().last()->trigger();
    });
    EXPECT_EQ(QString("history 3 %1").arg(QString::fromStdString(ContactsFixture::bulletinRoom())),
              windows.opened.last());
    contextMenu(ContactsFixture::singleChat(ContactsFixture::kWangLei), [&](Menu* menu) {
        // actions() counts separators: the card is the second entry in the text lists above, index
        // 1, yet sits at index 2 here because one separator comes before it.
        menu->actions().at(2)->trigger(); // 查看名片
    });
    EXPECT_EQ(QString("card %1").arg(ContactsFixture::kWangLei), windows.opened.last());
    // Empty space: no menu.
    rightClickAt(QPoint(5, frame.list->viewport()->height() - 2));
    EXPECT_FALSE(ovtest::ModalDriver::popup());
}

TEST_F(SessionViewTest, newMessagesSoundMarkReadOrOpenTheDevicesWindowByWhatIsOpen)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const std::string lina = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    Orvan::RoomMsg msg;
    msg.room_id = lina;
    msg.id = "incoming-1";
    msg.from_uid = ContactsFixture::kLiNa;
    msg.time = OHelper::GetServerTime();
    msg.text = "在吗？";
    emit client->msgRecvedLatest(msg);
    // The view receives the message queued, so nothing has changed before this call. The sound
    // count rises to 1 here and must stay there for the next two messages.
    deliver(&view);
    EXPECT_EQ(1, player.files.size());
    EXPECT_EQ(0, indexOf(lina).row());
    EXPECT_EQ(QString("在吗？"), indexOf(lina).data().value<SessionData*>()->text);

    msg.from_uid = 0; // own message from another device: no sound
    emit client->msgRecvedLatest(msg);
    deliver(&view);
    EXPECT_EQ(1, player.files.size());

    // The room's window in view: marked read at once, no sound.
    QWidget chat;
    chat.show();
    // Both fields are needed for findChatWnd to return the window for this room and for no other.
    windows.openRoom = lina;
    windows.openWnd = &chat;
    msg.from_uid = ContactsFixture::kLiNa;
    emit client->msgRecvedLatest(msg);
    deliver(&view);
    EXPECT_EQ(1, player.files.size());
    EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetCountOfUnreadMsgs(lina) == 0; }));

    // A message from the own devices opens their window when none is open.
    msg.room_id = IMBusinessMngr::GetMyDeviceRoom();
    msg.from_uid = ContactsFixture::kMe;
    emit client->msgRecvedLatest(msg);
    deliver(&view);
    EXPECT_EQ("devices", windows.opened.last());
}

// Last in this file: it removes rows the tests above use.
TEST_F(SessionViewTest, aMenusCommandsKeepToTheirRowWhenItLeavesTheListMeanwhile)
{
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    const std::string lina = ContactsFixture::singleChat(ContactsFixture::kLiNa);
    const std::string wanglei = ContactsFixture::singleChat(ContactsFixture::kWangLei);
    struct Case {
        std::string room;
        QString entry;
    };
    // Each round removes the row while its menu is open and then triggers the entry. A command
    // that went by row number would now hit the neighbour that moved up. The removals add up: the
    // second round starts without the first room.
    for (const Case& c : {Case{lina, "删除会话"}, Case{wucan, "退出该群"}, Case{wanglei, "置顶会话"}}) {
        SCOPED_TRACE(c.entry.toStdString());
        QStringList expected = roomIds();
        expected.removeAll(QString::fromStdString(c.room));
        std::map<std::string, std::pair<bool, bool>> before; // member, pinned
        for (const QString& id : expected) {
            const std::string room = id.toStdString();
            before[room] = {im()->IsMyselfInRoom(room), indexOf(room).data().value<SessionData*>()->topMost};
        }
        // The answerer is cleared per case, not per round, so the number of questions is compared
        // with the one before the menu.
        const int asked = MsgBoxAnswerer::instance().asked().size();
        // 1 is OK: should a question come up after all, it is accepted, and leaving a wrong group
        // would then show in the membership check below.
        MsgBoxAnswerer::instance().setNextAnswer(1);
        contextMenu(c.room, [&](Menu* menu) {
            ASSERT_TRUE(menu);
            model()->removeSession(c.room);
            trigger(menu, c.entry);
        });
        EXPECT_EQ(expected, roomIds());
        EXPECT_EQ(asked, MsgBoxAnswerer::instance().asked().size());
        for (const QString& id : expected) {
            const std::string room = id.toStdString();
            EXPECT_EQ(before[room].first, im()->IsMyselfInRoom(room)) << room;
            EXPECT_EQ(before[room].second, indexOf(room).data().value<SessionData*>()->topMost) << room;
        }
    }
    // The loop checks only the rooms that stay listed, so the group whose own row was removed
    // needs this check: its row is gone, but the user is still a member.
    EXPECT_TRUE(im()->IsMyselfInRoom(wucan));
}

} // namespace

} // namespace session_view_test
