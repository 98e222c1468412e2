/*
 * Drives the friend tree's view class by calling its slots and emitting its context-menu signal,
 * on a client whose contacts come from a test fixture. One window, one recording double and one
 * view serve the whole suite and are built after the client has delivered at least five friends,
 * so expansion, current row and stars carry over from test to test. What the view opens is read
 * back from the double's list of requests, from recorders for chats and profile cards, and from
 * the text of the popup menu. Rows are found by flags, uid or position in the shared model, and
 * looked up again after changes that can move them.
 */
#include "client/contacts/RosterView.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/RosterWindows.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/MenuReader.h"
#include "testing/gui/Screenshots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace roster_view_test {

namespace {

using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install();
constexpr uint32_t kZhaoMin = 10007; // 赵敏, a friend

// The main window's side of the friend tree: what it was asked to open.
class RecordingWindows : public RosterWindows {
public:
    void openDeviceChat() override { opened << "devices"; }
    void showRoomHistory(int roomType, const std::string& roomId) override
    {
        // The room id goes in last, so a percent sign inside it could not be taken for a
        // placeholder.
        opened << QString("history %1 %2").arg(roomType).arg(QString::fromStdString(roomId));
    }
    void showFriendRequest(uint32_t uid) override { opened << QString("requests %1").arg(uid); }
    void confirmDelFriend(uint32_t uid) override { opened << QString("delete %1").arg(uid); }

    // Hands over the requests in the order they were made and empties the list, so the next call
    // reports just what came in between. With nothing recorded the result is an empty string,
    // which is how the tests state that no window was opened.
    std::string take()
    {
        const std::string text = opened.join("|").toStdString();
        opened.clear();
        return text;
    }
    QStringList opened;
};

// The main window with its friend tree, as its form has it.
class MainFrame : public BaseWnd {
public:
    MainFrame() : BaseWnd(nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        tree = new QTreeView(this);
        // The style sheet below selects by this object name; under another name its 36-pixel row
        // height would not apply.
        tree->setObjectName("treeFriend");
        tree->setFrameShape(QFrame::NoFrame);
        tree->setStyleSheet("QTreeView#treeFriend::item { height: 36px; }");
        QFont font = tree->font();
        font.setPointSize(10);
        tree->setFont(font);
        layout->addWidget(tree);
        resize(300, 420);
    }
    QTreeView* tree;
};

// The static members live for the whole suite, while SetUp and TearDown reset just the recorded
// requests and the login flag. A test that stars a friend, adds a row or collapses a group has to
// undo it itself, or later tests start from a different tree.
class RosterViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        users->UpdateFriendList();
        // The friends arrive asynchronously, and friendRow needs them in the model. On a timeout
        // the ASSERT returns from here with the three pointers still null, which the deletes in
        // the tear-down accept.
        ASSERT_TRUE(ovtest::waitUntil([users] { return users->GetFriendList().size() >= 5; }));
        windows = new RecordingWindows;
        frame = new MainFrame;
        view = new RosterView(*windows);
        view->setupUi(frame);
        frame->show();
    }
    static void TearDownTestSuite()
    {
        // The view goes first: it works on the frame's tree and was given a reference to the
        // double, so both have to outlive it.
        delete view;
        delete frame;
        delete windows;
    }
    void SetUp() override
    {
        windows->opened.clear();
        // One test signs the user out to see disabled entries; setting the flag before and after
        // each test keeps the others independent of that.
        User::instance(false)->loggedIn = true;
    }
    void TearDown() override { User::instance(false)->loggedIn = true; }

    static FriendModel* model() { return FriendModel::instance(false); }
    // Compares the whole flags value instead of testing bits, and the first match from the top
    // wins. Without a match the result is an invalid index.
    static QModelIndex top(int flags)
    {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->index(r, 0).data().value<NodeData*>()->flags == flags)
                return model()->index(r, 0);
        return QModelIndex();
    }
    // Takes the last top-level row for the group of all friends, so a friend who is also starred
    // is found there and not as the copy in the starred group further up. The cast to FriendNode
    // relies on that group having friend nodes as children.
    static QModelIndex friendRow(uint32_t uid)
    {
        const QModelIndex friends = model()->index(model()->rowCount() - 1, 0);
        for (int r = 0; r < model()->rowCount(friends); ++r) {
            const QModelIndex index = model()->index(r, 0, friends);
            if (static_cast<FriendNode*>(index.data().value<NodeData*>())->uid == uid)
                return index;
        }
        return QModelIndex();
    }
    // The menu that a right click at `at` opens while `current` is the current
    // row: its visible entries ("-" a separator, "~" before a disabled one),
    // empty when none opens.
    static std::string menuOn(const QModelIndex& current, const QModelIndex& at)
    {
        view->tree()->setCurrentIndex(current);
        QStringList entries;
        // The emit below does not return while the menu is open, so the menu has to be read from
        // inside its event loop. The timer looks every 10 ms for an active popup of type Menu,
        // notes its entries and hides it, which lets the emit return. When no menu opens, the emit
        // returns by itself and the entries stay empty.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<Menu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (const QAction* action : menu->actions()) {
                if (action->isVisible())
                    entries << (action->isSeparator() ? "-" : (action->isEnabled() ? "" : "~") + action->text());
            }
            menu->hide();
        });
        poll.start();
        // Both visualRect and this signal of an item view use viewport coordinates, so the centre
        // needs no mapping.
        emit view->tree()->customContextMenuRequested(view->tree()->visualRect(at).center());
        return entries.join("|").toStdString();
    }
    static std::string menuOf(const QModelIndex& index) { return menuOn(index, index); }
    // Reads the client's own friend list instead of the tree's model, so a test can tell a stored
    // star from one that is merely shown. An unknown uid gives -1, which differs from 0 for a
    // friend without a star.
    static int storedStar(uint32_t uid)
    {
        for (const Orvan::FriendInfo& info : QtOrvanClient::instance()->UsrMngr()->GetFriendList())
            if (info.uid == uid)
                return info.star;
        return -1;
    }

    static RecordingWindows* windows;
    static MainFrame* frame;
    static RosterView* view;
};

RecordingWindows* RosterViewTest::windows = nullptr;
MainFrame* RosterViewTest::frame = nullptr;
RosterView* RosterViewTest::view = nullptr;

TEST_F(RosterViewTest, treeShowsTheFriendModelWithAllFriendsOpen)
{
    ASSERT_TRUE(model());
    EXPECT_EQ(model(), view->tree()->model());
    EXPECT_TRUE(view->tree()->isExpanded(top(kFriendGroupFlags)));
    EXPECT_EQ(0, view->tree()->indentation());
    // A row under a collapsed group has an empty rectangle, so 36 also shows that the friend is
    // laid out. The 30 pixels of the group header are not in the frame's style sheet, whose item
    // rule says 36.
    EXPECT_EQ(36, view->tree()->visualRect(friendRow(ContactsFixture::kLiNa)).height());
    EXPECT_EQ(30, view->tree()->visualRect(top(kFriendGroupFlags)).height());
    const QString shot = ovtest::saveScreenshot(frame->grab().toImage(), "friend-tree");
    EXPECT_FALSE(shot.isEmpty());
}

// The chosen row is light blue, as in the organisation tree and the session
// list, so that the grey signature stays readable on it.
TEST_F(RosterViewTest, theChosenFriendRowIsLightBlue)
{
    const QModelIndex liNa = friendRow(ContactsFixture::kLiNa);
    view->tree()->setCurrentIndex(liNa);
    const QRect row = view->tree()->visualRect(liNa);
    // The viewport is grabbed, not the tree, because visualRect counts from the viewport's corner.
    const QImage image = view->tree()->viewport()->grab().toImage();
    // Two pixels in from the right edge, at half height, the sample lies inside the row.
    // QColor::name() writes lower-case hex digits, so the expected string must too.
    EXPECT_EQ("#dcedfd", image.pixelColor(row.right() - 2, row.center().y()).name().toStdString());
    view->tree()->clearSelection();
}

TEST_F(RosterViewTest, clickTogglesGroupsButNotNewFriendsAndDoubleClickOpensNoGroup)
{
    const QModelIndex friends = top(kFriendGroupFlags);
    const QModelIndex newFriends = top(kNewFriendsFlags);
    ASSERT_TRUE(newFriends.isValid());
    // The group starts open: this click closes it, the double click leaves it closed, and the
    // second click opens it again, which also restores the tree for later tests. Calling the slots
    // directly keeps QTreeView's own mouse handling out of the result.
    view->slotClicked(friends);
    EXPECT_FALSE(view->tree()->isExpanded(friends));
    view->slotDoubleClicked(friends);
    EXPECT_FALSE(view->tree()->isExpanded(friends));
    view->slotClicked(friends);
    EXPECT_TRUE(view->tree()->isExpanded(friends));
    // The state is compared with what it was before, as the test makes no assumption on whether
    // this row starts expanded.
    const bool before = view->tree()->isExpanded(newFriends);
    view->slotClicked(newFriends);
    EXPECT_EQ(before, view->tree()->isExpanded(newFriends));
    EXPECT_EQ("", windows->take());
}

TEST_F(RosterViewTest, doubleClickOpensChatsDevicesAndTheFriendRequests)
{
    ovtest::ChatOpenerRecorder chats;
    view->slotDoubleClicked(friendRow(ContactsFixture::kLiNa));
    view->slotDoubleClicked(top(kDeviceRowFlags));
    view->slotDoubleClicked(top(kNewFriendsFlags));
    // An invalid index must be accepted and open nothing: the checks below leave room for the
    // three earlier double clicks alone.
    view->slotDoubleClicked(QModelIndex());
    EXPECT_EQ(std::vector<uint32_t>{ContactsFixture::kLiNa}, chats.singleChats);
    EXPECT_EQ("devices|requests 0", windows->take());
}

TEST_F(RosterViewTest, menusFollowTheRowStarAndPresence)
{
    const QModelIndex wangLei = friendRow(ContactsFixture::kWangLei);
    EXPECT_EQ("发送消息|-|查看名片|消息记录|-|设置星标|删除好友", menuOf(wangLei));
    EXPECT_EQ("打开发送窗口", menuOf(top(kDeviceRowFlags)));
    EXPECT_EQ("", menuOf(top(kFriendGroupFlags)));
    EXPECT_EQ("", menuOf(top(kNewFriendsFlags)));
    // The menu is the current row's, not the clicked one's.
    EXPECT_EQ("打开发送窗口", menuOn(top(kDeviceRowFlags), wangLei));

    ASSERT_TRUE(model()->setStarred(ContactsFixture::kWangLei, true));
    EXPECT_EQ("发送消息|-|查看名片|消息记录|-|取消星标|删除好友", menuOf(friendRow(ContactsFixture::kWangLei)));
    // Undone before the signed-out part, whose expected menu again offers 设置星标 and not 取消星标.
    model()->setStarred(ContactsFixture::kWangLei, false);

    User::instance(false)->loggedIn = false;
    // Signed out, the entries for sending, starring and removing are disabled, while profile card
    // and history stay usable.
    EXPECT_EQ("~发送消息|-|查看名片|消息记录|-|~设置星标|~删除好友", menuOf(friendRow(ContactsFixture::kWangLei)));
    User::instance(false)->loggedIn = true;

    // The user's own row (as a friend of himself) offers neither star nor removal.
    Orvan::FriendInfo me;
    me.uid = ContactsFixture::kMe;
    me.name = "张伟";
    // Handed straight to the model's slot, so the row exists in the tree without a change to the
    // client's list; the matching DATA_REMOVED below takes it out again.
    model()->slotEvent_friendChanged(Orvan::DATA_ADDED, me, false);
    // Star and removal are hidden here, not disabled, and the separator before them stays, so the
    // text ends in "|-".
    EXPECT_EQ("发送消息|-|查看名片|消息记录|-", menuOf(friendRow(ContactsFixture::kMe)));
    model()->slotEvent_friendChanged(Orvan::DATA_REMOVED, me, false);
}

TEST_F(RosterViewTest, menuCommandsActOnTheCurrentFriend)
{
    ovtest::ChatOpenerRecorder chats;
    ovtest::ProfileCardRecorder cards;
    view->tree()->setCurrentIndex(friendRow(ContactsFixture::kLiuYang));
    view->slotSingleChat();
    view->slotShowProfile();
    view->slotMsgRecord();
    view->slotDelFriend();
    EXPECT_EQ(std::vector<uint32_t>{ContactsFixture::kLiuYang}, chats.singleChats);
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(ContactsFixture::kLiuYang, cards.cards[0].uid);
    EXPECT_EQ(0u, cards.cards[0].groupId);
    EXPECT_EQ(0u, cards.cards[0].memberId);
    // Chat and profile card went to their own recorders, which leaves history and removal here, in
    // the order of the calls. The leading 1 is the room type of a single chat, and 10004 is
    // kLiuYang written out.
    EXPECT_EQ("history 1 " + ContactsFixture::singleChat(ContactsFixture::kLiuYang) + "|delete 10004",
              windows->take());

    // Commands on a row that is no friend do nothing.
    view->tree()->setCurrentIndex(top(kDeviceRowFlags));
    view->slotSingleChat();
    view->slotDelFriend();
    // Of the three commands this is the one that fits the device row, hence the single "devices"
    // entry; the chat count stays at the 1 from the first half.
    view->slotOpenWnd();
    EXPECT_EQ(1u, chats.singleChats.size());
    EXPECT_EQ("devices", windows->take());
}

// A refresh while the menu is open moves the friend's row (a new name sorts
// it elsewhere) and frees its node: the entry still acts on that friend.
TEST_F(RosterViewTest, menuEntriesActOnTheFriendTheMenuOpenedOnThoughItsRowMoved)
{
    const uint32_t uid = ContactsFixture::kLiuYang;
    // Copied out before the loop, because the refresh frees the node that holds the name.
    const std::string name = model()->findFriend(uid)->name.toStdString();
    QtOrvanClient* client = QtOrvanClient::instance();
    // The first round renames the friend to 阿刘 while the menu is open, the second gives the old
    // name back, so the row moves both times and the tree ends as it began.
    for (const char* entry : {"删除好友", "消息记录"}) {
        EXPECT_TRUE(ovtest::pickFromRowMenu(view->tree(), friendRow(uid), QString::fromUtf8(entry), [&] {
            emit client->userNameChanged(uid, std::string(entry) == "删除好友" ? "阿刘" : name);
            // Lets queued handling of the new name run before the entry is picked.
            QCoreApplication::processEvents();
        }));
    }
    EXPECT_EQ("delete 10004|history 1 " + ContactsFixture::singleChat(uid), windows->take());
}

TEST_F(RosterViewTest, starEntryStoresTheStarThenShowsItInTheTree)
{
    view->tree()->setCurrentIndex(friendRow(kZhaoMin));
    view->slotMarkStar();
    // Checked as soon as the slot returns, without a wait.
    EXPECT_EQ(1, storedStar(kZhaoMin));
    const QModelIndex starred = model()->index(1, 0);
    ASSERT_EQ("星标好友", static_cast<FriendHeaderNode*>(starred.data().value<NodeData*>())->name);
    ASSERT_EQ(1, model()->rowCount(starred));
    // Unstarring from the starred copy takes the starred group away.
    view->tree()->setCurrentIndex(model()->index(0, 0, starred));
    view->slotMarkStar();
    EXPECT_EQ(0, storedStar(kZhaoMin));
    EXPECT_FALSE(model()->findFriend(kZhaoMin)->starred);
    for (int r = 0; r < model()->rowCount(); ++r) {
        // The flags are compared first, so the cast to FriendHeaderNode is reached just for rows
        // with the group flags.
        const NodeData* row = model()->index(r, 0).data().value<NodeData*>();
        EXPECT_FALSE(row->flags == kFriendGroupFlags && static_cast<const FriendHeaderNode*>(row)->name == "星标好友");
    }
}

} // namespace

} // namespace roster_view_test
