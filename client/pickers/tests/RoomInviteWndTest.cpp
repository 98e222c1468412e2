// The invitation picker on the development stack: the user always first,
// the limit and its refusals, the organisation tree with its group box, the
// search, the offline refusal, what OK opens and what a member edit sends to
// the IM server.
#include "client/pickers/RoomInviteWnd.h"

#include "client/app/ShellWindows.h"
#include "client/contacts/OrgPickerRows.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/CheckRowDelegate.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/im/FakeImServer.h"

#include <QCheckBox>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <set>

namespace room_invite_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::hoverGroup;
using ovtest::openGroup;
using ovtest::OrgTestData;
using ovtest::pickedUids;
using ovtest::searchFor;

// Installed while the program's statics are set up, before any test runs; imServer() later reaches
// the stack's IM server through this pointer.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;
const uint32_t kLiuYang = ContactsFixture::kLiuYang;
const uint32_t kChenJing = ContactsFixture::kChenJing;
const uint32_t kZhaoMin = 10007;

// The development stack and its IM server are shared by the whole suite, so nothing here may count
// on a server that has seen no traffic. What a test changes in the process-wide singletons is put
// back in SetUp and TearDown.
class RoomInviteWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // Storing the test organisations rewrites user rows: friends' names come after.
        OrgTestData::makeModel();
        ovtest::prepareSignedInUser();
    }
    // The tests compare askedBoxes() with complete lists, so boxes shown in an earlier test must
    // be forgotten first.
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }
    // The offline test switches loggedIn off. Restoring it here rather than in that test also
    // covers a test left early by a failed ASSERT.
    void TearDown() override { User::instance(false)->loggedIn = true; }

    // A picker as a chat window makes it, shown instead of run modally.
    std::unique_ptr<RoomInviteWnd> make(const QString& title, const std::string& roomId = std::string())
    {
        auto wnd = std::make_unique<RoomInviteWnd>(nullptr, title, roomId);
        // The unique_ptr owns the picker. With delete-on-close, closing it by OK or Escape would
        // free it a second time, and the tests could not ask a closed picker whether it is
        // visible.
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->show();
        return wnd;
    }
    static ovtest::FakeImServer& imServer() { return contacts->stack().im(); }
    // The member requests for the room that the IM server has received.
    static std::vector<ovtest::XmlElement> memberRequests(const std::string& roomId,
                                                          const std::string& method)
    {
        // Filters the server's whole record, which also holds requests of earlier tests. A caller
        // therefore takes the size beforehand and looks only at what was added since.
        std::vector<ovtest::XmlElement> out;
        for (const ovtest::XmlElement& iq : imServer().receivedNamed("iq", "member")) {
            if (iq.attr("to") == roomId && iq.child("action")->attr("method") == method)
                out.push_back(iq);
        }
        return out;
    }
    // The at sign ends the number, so a prefix comparison cannot take one uid for a longer one:
    // "1000@" does not match "10007@".
    static std::string jidOf(uint32_t uid) { return std::to_string(uid) + "@"; }
};

TEST_F(RoomInviteWndTest, theUserIsTheFirstPickAndCannotBeRemovedOrToggled)
{
    auto wnd = make(QString());
    EXPECT_EQ(wnd->windowTitle(), "邀请加群聊");
    // Nothing was added by the caller: the picker puts the user in by itself, and the counter
    // includes him.
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1/1000");
    // The user alone is nobody to chat with, so OK stays off until a second person is picked.
    EXPECT_FALSE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());

    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    // Four ways of removing or toggling the user follow: a double click on his row, the row's
    // button, his row in the tree and his search result. The signals and slots are called
    // directly, so no row has to be on screen.
    emit picked->itemDoubleClicked(picked->item(0));
    wnd->slotMouseInbtn(picked->model()->index(0, 0));
    // The inner call opens the root group at the top level, and the outer one opens group 1002
    // inside it.
    QTreeWidgetItem* rd =
        openGroup(wnd.get(), openGroup(wnd.get(), nullptr, ContactsFixture::kRootGroup), 1002);
    emit childOf<QTreeWidget>(wnd.get(), "treeOrg")
        ->itemClicked(ovtest::treeRow(childOf<QTreeWidget>(wnd.get(), "treeOrg"), rd, kMe, false), 0);
    searchFor(wnd.get(), "张伟");
    // Checked for validity before use, because the slot ignores an invalid index and the attempt
    // would then prove nothing.
    const QModelIndex own = ovtest::searchResult(wnd.get(), kSearchMember, kMe);
    ASSERT_TRUE(own.isValid());
    wnd->slotSearchItemClicked(own);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});

    // Another person enables OK; his row is picked in every source.
    clickFriend(wnd.get(), kLiNa);
    // Comparing vectors checks the order too: the user stays in front and the new pick follows.
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa}));
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：2/1000");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
    EXPECT_TRUE(askedBoxes().isEmpty());
    ovtest::saveScreenshot(wnd->grab().toImage(), "room-invite");
}

TEST_F(RoomInviteWndTest, aPickedPersonClickedInAnySourceIsRemovedAndTheLimitRefusesOneMore)
{
    auto wnd = make("创建群聊");
    // The limit includes the user, so 3 leaves room for two others.
    wnd->setLimit(3);
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1/3");

    // Recent contacts are single chats, newest first.
    auto* recent = childOf<QListWidget>(wnd.get(), "listRecently");
    ASSERT_GE(recent->count(), 2);
    emit recent->itemClicked(ovtest::listRow(recent, kWangLei));
    clickFriend(wnd.get(), kLiNa);
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：3/3");

    // The answer has to be ready before the click, since the box is raised and answered while the
    // click is still being handled.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    clickFriend(wnd.get(), kLiuYang);
    // A recorded box reads as its title, a bar and its text.
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|已经达到最大人数"});
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kWangLei, kLiNa}));

    // Full, a picked person still goes: 王磊 through the friend list, 李娜 through the search.
    clickFriend(wnd.get(), kWangLei);
    searchFor(wnd.get(), "李娜");
    // Page 1 holds the search results and page 0 the tabs; typing in the search box switches
    // between them.
    EXPECT_EQ(childOf<QStackedWidget>(wnd.get(), "stacked")->currentIndex(), 1);
    wnd->slotSearchItemClicked(ovtest::searchResult(wnd.get(), kSearchFriend, kLiNa));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    // A group-chat result does nothing; clearing the box shows the tabs again.
    searchFor(wnd.get(), "项目");
    const QModelIndex room = ovtest::searchResult(wnd.get(), kSearchGroupChat, 0);
    ASSERT_TRUE(room.isValid());
    wnd->slotSearchItemClicked(room);
    // An invalid index, as from a click that hits no row, must leave the picks alone as well.
    wnd->slotSearchItemClicked(QModelIndex());
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    searchFor(wnd.get(), QString());
    EXPECT_EQ(childOf<QStackedWidget>(wnd.get(), "stacked")->currentIndex(), 0);

    // Added back, a person goes to the end.
    clickFriend(wnd.get(), kWangLei);
    clickFriend(wnd.get(), kLiuYang);
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kWangLei, kLiuYang}));
    // Still only the earlier refusal: the user, 王磊 and 刘洋 make exactly 3 of 3, and reaching the
    // limit is allowed.
    EXPECT_EQ(askedBoxes().size(), 1);
    // QButtonGroup numbers buttons without an id of their own from -2 downwards, so -4 is the
    // third button and belongs to page 2.
    wnd->on_tabInviteGroups_buttonPressed(-4);
    EXPECT_EQ(childOf<QStackedWidget>(wnd.get(), "stackedView")->currentIndex(), 2);
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "tabInviteFriend")->isChecked());
    ovtest::saveScreenshot(wnd->grab().toImage(), "room-invite-friends");
}

TEST_F(RoomInviteWndTest, removingARowUnderTheRestingCursorLeavesTheNextRowsButtonHovered)
{
    auto wnd = make(QString());
    // Three picks, so that rows remain below the one removed and one of them can slide under the
    // cursor.
    for (uint32_t uid : {kLiNa, kWangLei, kLiuYang})
        clickFriend(wnd.get(), uid);
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    const QRect second = picked->visualItemRect(picked->item(1));
    // Twelve pixels in from the right edge of 李娜's row, where the row draws its remove button.
    const QPoint onButton(second.right() - 12, second.center().y());
    QCursor::setPos(picked->viewport()->mapToGlobal(onButton));
    QTest::mouseMove(picked->viewport(), onButton);
    // No mouse move follows this click. 王磊 slides from row 2 to row 1 beneath a cursor at rest, so
    // the picker itself has to renew the hover.
    QTest::mouseClick(picked->viewport(), Qt::LeftButton, Qt::NoModifier, onButton);
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kWangLei, kLiuYang}));
    const auto* delegate = static_cast<ListItemDelegate*>(picked->itemDelegate());
    // Row 1 is now 王磊. Without the renewed hover his button would stay undrawn until the mouse
    // moved.
    EXPECT_EQ(delegate->hoverIndex, picked->model()->index(1, 0));
}

TEST_F(RoomInviteWndTest, okWhileOfflineShowsTheOfflineMessageAndKeepsThePicks)
{
    // Must exist before OK is clicked, as it records the chats the picker asks to open.
    ovtest::ChatOpenerRecorder openers;
    auto wnd = make("创建群聊");
    clickFriend(wnd.get(), kLiNa);
    clickFriend(wnd.get(), kWangLei);
    // Going offline only after picking shows that the state is looked at when OK is clicked.
    User::instance(false)->loggedIn = false;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnMainOK"), Qt::LeftButton);
    EXPECT_EQ(askedBoxes(), QStringList{"提示|您的Orvan处于离线状态，请登录后再使用。"});
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa, kWangLei}));
    // Three picks would have created a group, so an empty list here means the refusal came before
    // any chat was opened.
    EXPECT_TRUE(openers.groupChats.empty());
}

TEST_F(RoomInviteWndTest, okWithOnlyThePartnerOpensTheSingleChatAndWithMoreCreatesAGroup)
{
    ovtest::ChatOpenerRecorder openers;
    auto single = make("创建群聊");
    single->addInvitee(kLiNa, "李娜");
    EXPECT_EQ(counterText(single.get()), "已选联系人：2/1000");
    QTest::mouseClick(childOf<QPushButton>(single.get(), "btnMainOK"), Qt::LeftButton);
    EXPECT_FALSE(single->isVisible());
    // Two picks, the user and 李娜, become a single chat recorded under the partner's uid alone.
    EXPECT_EQ(openers.singleChats, std::vector<uint32_t>{kLiNa});
    EXPECT_TRUE(openers.groupChats.empty());

    // The main window's picker: no parent, limit 100, brought back with its
    // picks, freed when closed.
    ASSERT_TRUE(shellWindows().showNewRoomPicker);
    shellWindows().showNewRoomPicker();
    // This picker is not owned by the test and frees itself on closing. QPointer turns null at
    // that moment, where a plain pointer would dangle; instance(false) only looks the window up
    // and creates none.
    QPointer<RoomInviteWnd> main = RoomInviteWnd::instance(false);
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->parent(), nullptr);
    EXPECT_EQ(main->windowTitle(), "创建群聊");
    EXPECT_EQ(counterText(main), "已选联系人：1/100");
    clickFriend(main, kLiNa);
    // Asked for again while open, the same window returns with 李娜 still picked; a fresh one would
    // start again at the user alone.
    shellWindows().showNewRoomPicker();
    EXPECT_EQ(RoomInviteWnd::instance(false), main.data());
    EXPECT_EQ(pickedUids(main), (std::vector<uint32_t>{kMe, kLiNa}));
    clickFriend(main, kChenJing);
    QTest::mouseClick(childOf<QPushButton>(main, "btnMainOK"), Qt::LeftButton);
    ASSERT_EQ(openers.groupChats.size(), 1u);
    // Unlike the single chat, the group's list includes the user, in the order of picking.
    EXPECT_EQ(openers.groupChats[0].first, (std::vector<uint32_t>{kMe, kLiNa, kChenJing}));
    EXPECT_EQ(openers.groupChats[0].second, 0u);
    // The recorder lives through the whole test, so the one entry is the single chat from the
    // first half.
    EXPECT_EQ(openers.singleChats.size(), 1u);
    // The window is deleted through the event loop some time after OK, so the test has to wait for
    // it.
    EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::deleted(main); }));
    EXPECT_EQ(RoomInviteWnd::instance(false), nullptr);
}

TEST_F(RoomInviteWndTest, editingMembersSendsOneRemovalPerRemovedMemberAndOneAddition)
{
    const std::string room = ContactsFixture::groupRoom("wucan");
    // Both counts are taken before either picker is used, so a request sent by the unchanged edit
    // would show up in the totals below.
    const size_t removalsBefore = memberRequests(room, "remove").size();
    const size_t addsBefore = memberRequests(room, "add").size();
    {
        auto unchanged = make("修改群成员", room);
        for (uint32_t uid : {kLiuYang, kMe, kLiNa, kWangLei})
            unchanged->addInvitee(uid, QString());
        QTest::mouseClick(childOf<QPushButton>(unchanged.get(), "btnMainOK"), Qt::LeftButton);
    }
    auto wnd = make("修改群成员", room);
    EXPECT_EQ(wnd->windowTitle(), "修改群成员");
    // The user is already the first pick, so adding him again changes nothing: 刘洋, the user, 李娜,
    // 王磊 become the user, 刘洋, 李娜, 王磊.
    for (uint32_t uid : {kLiuYang, kMe, kLiNa, kWangLei})
        wnd->addInvitee(uid, QString());
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    wnd->slotRemoveInviteItem(picked->model()->index(1, 0)); // 刘洋 (after the user)
    emit picked->itemDoubleClicked(ovtest::listRow(picked, kWangLei));
    clickFriend(wnd.get(), kChenJing);
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnMainOK"), Qt::LeftButton);

    // OK returns before the server has received the requests. The wait is an ASSERT because
    // removed[0] and removed[1] are read below without a check.
    ASSERT_TRUE(ovtest::waitUntil([&] {
        return memberRequests(room, "remove").size() == removalsBefore + 2 &&
               memberRequests(room, "add").size() == addsBefore + 1;
    }));
    const auto removals = memberRequests(room, "remove");
    std::vector<std::string> removed;
    for (size_t i = removalsBefore; i < removals.size(); ++i)
        removed.push_back(removals[i].find("action/receiver")->text);
    // The requests do not follow the order of the clicks: 刘洋 was removed first, yet 王磊's request
    // arrives first.
    EXPECT_EQ(removed[0].rfind(jidOf(kWangLei), 0), 0u) << removed[0];
    EXPECT_EQ(removed[1].rfind(jidOf(kLiuYang), 0), 0u) << removed[1];
    const ovtest::XmlElement add = memberRequests(room, "add").back();
    // An addition carries a list with an entry for each new person, whereas a removal names its
    // one receiver directly under the action.
    const ovtest::XmlElement* list = add.find("action/list");
    ASSERT_TRUE(list) << add.xml();
    ASSERT_EQ(list->children.size(), 1u);
    EXPECT_EQ(list->children[0].child("receiver")->text.rfind(jidOf(kChenJing), 0), 0u);
    // The unchanged edit came first and sent nothing.
    EXPECT_EQ(memberRequests(room, "remove").size(), removalsBefore + 2);
    EXPECT_EQ(memberRequests(room, "add").size(), addsBefore + 1);
}

TEST_F(RoomInviteWndTest, theTreeListsGroupsBeforeJoinedMembersOnceAndItsBoxPicksWholeGroups)
{
    auto wnd = make(QString());
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    // Organisations: only those the user administers offer the box.
    EXPECT_TRUE(hoverGroup(wnd.get(), ovtest::treeRow(tree, nullptr, ContactsFixture::kRootGroup, true)));
    // hoverGroup returns null when the row is not offered the box.
    EXPECT_FALSE(hoverGroup(wnd.get(), ovtest::treeRow(tree, nullptr, OrgTestData::kRestricted, true)));

    QTreeWidgetItem* order =
        openGroup(wnd.get(), openGroup(wnd.get(), nullptr, OrgTestData::kBig), OrgTestData::kOrder);
    ASSERT_TRUE(order);
    // Only the joined members with an account: not the invited or unregistered ones.
    const auto* node =
        static_cast<const OrgGroupNode*>(OrgModel::instance(false)->findGroupNode(OrgTestData::kOrder));
    ASSERT_TRUE(node);
    std::vector<uint32_t> joined;
    // The expected rows are built from the model in its own order, so the comparison below checks
    // the order as well as the filter.
    for (const OrgMemberNode& member : node->members) {
        if (member.uid != 0 && member.joined())
            joined.push_back(member.uid);
    }
    // Makes sure the group really has members to leave out; otherwise a tree without the filter
    // would pass too.
    ASSERT_LT(joined.size(), node->members.size());
    std::vector<uint32_t> listed;
    const int rows = order->childCount();
    for (int i = 0; i < rows; ++i)
        listed.push_back(order->child(i)->data(0, ContactPickerWnd::IdRole).toUInt());
    EXPECT_EQ(listed, joined);
    // The members are filled in when a group is opened. Clicking it again must not append them a
    // second time.
    emit tree->itemClicked(order, 0);
    emit tree->itemClicked(order, 0);
    EXPECT_EQ(order->childCount(), rows);
    EXPECT_TRUE(order->isExpanded());

    QTreeWidgetItem* root = openGroup(wnd.get(), nullptr, ContactsFixture::kRootGroup);
    QTreeWidgetItem* rd = openGroup(wnd.get(), root, 1002);
    ASSERT_TRUE(rd);
    ASSERT_GE(rd->childCount(), 3);
    EXPECT_TRUE(rd->child(0)->data(0, ContactPickerWnd::GroupRole).toBool()); // sub-groups first
    QTreeWidgetItem* platform = openGroup(wnd.get(), rd, ContactsFixture::kPlatformGroup);

    // A sub-group's box picks all its members at once, and then shows checked.
    QWidget* box = hoverGroup(wnd.get(), platform);
    ASSERT_TRUE(box);
    auto* check = childOf<QCheckBox>(wnd.get(), "boxAddGroup");
    EXPECT_FALSE(check->isChecked());
    check->click();
    // The expected members come from the organisation manager and not from the tree's rows, which
    // need not all be listed.
    const std::vector<unsigned> members =
        QtOrvanClient::instance()->OrgMngr()->GetAllMembersOfGroup(ContactsFixture::kPlatformGroup);
    ASSERT_FALSE(members.empty());
    for (unsigned uid : members)
        EXPECT_TRUE(wnd->isPicked(uid)) << uid;
    // The one extra is the user; the sum shows that he is not a member of this group himself.
    EXPECT_EQ(static_cast<size_t>(wnd->pickedCount()), members.size() + 1);
    // One box serves all groups and takes its state from the row under the pointer, so the row is
    // hovered again before the state is read.
    hoverGroup(wnd.get(), platform);
    EXPECT_TRUE(check->isChecked());
    // On the tree's tab, the pointer over the row puts the box there.
    wnd->on_tabInviteGroups_buttonPressed(-3);
    // A row's rectangle is of use for the pointer only once the row has been scrolled into the
    // viewport.
    tree->scrollToItem(platform);
    const QPoint onPlatform = tree->visualItemRect(platform).center();
    QMouseEvent move(QEvent::MouseMove, onPlatform, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    EXPECT_TRUE(ovtest::waitUntil([&] { return box->isVisible(); }));
    EXPECT_TRUE(box->geometry().contains(onPlatform));
    ovtest::saveScreenshot(wnd->grab().toImage(), "room-invite-group-box");
    hoverGroup(wnd.get(), platform);

    // Unchecked, it drops them again.
    check->click();
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});

    // Over the limit (members counted even when picked already): refused whole.
    clickFriend(wnd.get(), kZhaoMin);
    // With 5 members, say, the limit is 6: the two picks plus 5 make 7, so the group is refused.
    // Nobody is added, not even the members that would still have fitted.
    wnd->setLimit(static_cast<int>(members.size()) + 1);
    hoverGroup(wnd.get(), platform);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    check->click();
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|该组织下的人数超过可添加的最大人数。"});
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kZhaoMin}));
}

TEST_F(RoomInviteWndTest, aLargeGroupListsItsMembersAPageAtATimeAndPicksThemAllAsBefore)
{
    auto wnd = make("创建群聊");
    // The default limit of 1000 would refuse this group, since its 1000 members and the user make
    // 1001.
    wnd->setLimit(2000);
    wnd->on_tabInviteGroups_buttonPressed(-3);
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    QTreeWidgetItem* thousand =
        openGroup(wnd.get(), openGroup(wnd.get(), nullptr, OrgTestData::kBig), OrgTestData::kThousand);
    ASSERT_TRUE(thousand);
    ASSERT_EQ(static_cast<int>(OrgPickerRows::kPageRows), thousand->childCount());

    // Scrolled to the last row, the next page is there; its row is picked by a click on it.
    tree->scrollToItem(thousand->child(thousand->childCount() - 1));
    // Scrolling to the end adds exactly one page, and does so before scrollToItem returns, so no
    // wait is needed.
    ASSERT_EQ(2 * static_cast<int>(OrgPickerRows::kPageRows), thousand->childCount());
    // The eleventh row of the second page, which did not exist when the group was opened.
    QTreeWidgetItem* later = thousand->child(static_cast<int>(OrgPickerRows::kPageRows) + 10);
    tree->scrollToItem(later);
    const uint32_t laterUid = later->data(0, ContactPickerWnd::IdRole).toUInt();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(later).center());
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, laterUid}));

    // The group's box picks every member, the rows not listed yet too, and
    // rows listed later show checked.
    ASSERT_TRUE(hoverGroup(wnd.get(), thousand));
    childOf<QCheckBox>(wnd.get(), "boxAddGroup")->click();
    const std::vector<unsigned> members =
        QtOrvanClient::instance()->OrgMngr()->GetAllMembersOfGroup(OrgTestData::kThousand);
    ASSERT_EQ(1000u, members.size());
    // The row clicked before is a member too and is counted once: 1000 members and the user.
    EXPECT_EQ(wnd->pickedCount(), 1001);
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1001/2000");
    // Jumps to the last row until that adds no more rows. Had the group no rows, the loop would
    // not start and child(-1) would not be asked for.
    for (int shown = 0; shown != thousand->childCount();) {
        shown = thousand->childCount();
        tree->scrollToItem(thousand->child(shown - 1));
    }
    ASSERT_EQ(1000, thousand->childCount());
    const auto* delegate = static_cast<const CheckRowDelegate*>(tree->itemDelegate());
    std::set<unsigned> listed;
    for (int i = 0; i < thousand->childCount(); ++i) {
        const uint32_t uid = thousand->child(i)->data(0, ContactPickerWnd::IdRole).toUInt();
        listed.insert(uid);
        // The picker's list and the delegate's set, from which the check marks are drawn, are
        // separate records and must agree for rows created after the box was clicked.
        EXPECT_TRUE(wnd->isPicked(uid) && delegate->selectedUids.count(uid)) << uid;
    }
    // With 1000 rows and 1000 members, equal sets mean that paging neither skipped nor repeated
    // anyone.
    EXPECT_EQ(listed, std::set<unsigned>(members.begin(), members.end()));
}

TEST_F(RoomInviteWndTest, escapeClosesAShownPickerAndReturnDoesNotConfirm)
{
    ovtest::ChatOpenerRecorder openers;
    auto wnd = make(QString());
    clickFriend(wnd.get(), kLiNa);
    // A dialog may treat Return as a click on its default button. With 李娜 picked OK is enabled, so
    // a confirmation would show up as a recorded single chat.
    QTest::keyClick(wnd.get(), Qt::Key_Return);
    EXPECT_TRUE(openers.singleChats.empty());
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    EXPECT_FALSE(wnd->isVisible());
}

} // namespace

} // namespace room_invite_wnd_test
