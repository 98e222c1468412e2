// The mass-message recipient picker on the development stack: the starting
// list, the chosen rows as the result, the own user never chosen, the limit
// of 1000 and the group box over large departments, the latest contacts,
// OK and its refusal offline, and the keys.
#include "client/conversation/GrpSendMembSelectWnd.h"

#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/CheckRowDelegate.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/OrgStore.h"
#include "testing/gui/Screenshots.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace grp_send_memb_select_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::openGroup;
using ovtest::OrgTestData;
using ovtest::pickedUids;

// Installed during static initialisation, before the suite's setup uses the client.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;
const uint32_t kLiuYang = ContactsFixture::kLiuYang;
const uint32_t kChenJing = ContactsFixture::kChenJing;

// An organisation the user administers, beside the test organisations:
// 五百部 (500 members), 五百零一部 (501, half of them also in 五百部) and 双部
// (two members of 五百部 and one more).
const uint32_t kCrowdOrg = 6000, kFiveHundred = 6001, kFiveHundredOne = 6002, kTwoDepts = 6003;
// Users are numbered upwards from here: 五百部 holds 60001 to 60500 and 五百零一部 holds 60251 to 60751,
// so they share the 250 users from 60251 to 60500. 双部 holds 60001, 60002 and 60901.
const uint32_t kFirstCrowd = 60001;

class GrpSendMembSelectWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // The model must exist before storeCrowd(), which dereferences OrgModel::instance(false)
        // while it waits for the new organisation to appear.
        OrgTestData::makeModel();
        storeCrowd();
        ovtest::prepareSignedInUser();
    }
    void SetUp() override
    {
        // The answerer is shared by all tests, and they compare the whole list of asked boxes, so
        // boxes from an earlier test must be gone.
        MsgBoxAnswerer::instance().clear();
        handedOver.clear();
        handOvers = 0;
    }
    // Restores the login even when a test that went offline stops early; the User is shared with
    // the tests that follow.
    void TearDown() override { User::instance(false)->loggedIn = true; }

    static void storeCrowd()
    {
        CMSData::org_t org = OrgTestData::org(600, kCrowdOrg, "六百集团", {kMe}, 0);
        org.group.members = {OrgTestData::member(600, 1, kMe, "张伟")};
        // The order matters: the code below fills these departments by index 0, 1 and 2.
        org.group.children = {OrgTestData::group(kFiveHundred, kCrowdOrg, "五百部"),
                              OrgTestData::group(kFiveHundredOne, kCrowdOrg, "五百零一部"),
                              OrgTestData::group(kTwoDepts, kCrowdOrg, "双部")};
        OrgTestData::crowd(org.group.children[0], 600, kFirstCrowd, 500);
        // Member ids are unique; the users are not.
        for (uint32_t i = 0; i < 501; ++i)
            org.group.children[1].members.push_back(
                OrgTestData::member(600, 70000 + i, kFirstCrowd + 250 + i, "成员" + std::to_string(250 + i)));
        // A reference into the vector of children, so no department may be added while it is in
        // use.
        CMSData::group_t& two = org.group.children[2];
        two.members = {OrgTestData::member(600, kFirstCrowd * 10 + 1, kFirstCrowd, "成员0"),
                       OrgTestData::member(600, kFirstCrowd * 10 + 2, kFirstCrowd + 1, "成员1"),
                       OrgTestData::member(600, kFirstCrowd * 10 + 3, kFirstCrowd + 900, "双部成员")};
        QtOrvanClient* client = QtOrvanClient::instance();
        ovtest::storeOrganisation(*client, org);
        // The signal follows the storing, so that whoever reacts to it finds the organisation in
        // place. The wait after it keeps the tests from opening a picker before the model knows
        // the new root.
        emit client->orgChanged(Orvan::DATA_ADDED, kCrowdOrg, org.name);
        ASSERT_TRUE(ovtest::waitUntil([] { return OrgModel::instance(false)->isRootGroup(kCrowdOrg); }));
    }

    // A picker as the mass-message windows open it, shown; OK's list recorded.
    std::unique_ptr<GrpSendMembSelectWnd> make(const RecipientList& start = {})
    {
        // The callback writes into the fixture through this, so the picker must not outlive the
        // test. The tests keep it in a local unique_ptr, which goes first.
        auto wnd = std::make_unique<GrpSendMembSelectWnd>(nullptr, start, [this](const RecipientList& list) {
            handedOver = list;
            ++handOvers;
        });
        // The unique_ptr owns the window. If closing deleted it as well, it would be freed twice,
        // and the isVisible() checks after OK or Cancel would read a dead object.
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->show();
        return wnd;
    }
    // Hovers the group row and clicks its box; false when it offers none.
    static bool clickGroupBox(GrpSendMembSelectWnd* wnd, QTreeWidgetItem* row)
    {
        // The box is looked up on the window, not on the row, so the hover has to come first to
        // bring it to this group. The click toggles it: a second call on a chosen group removes
        // its users.
        if (!ovtest::hoverGroup(wnd, row))
            return false;
        childOf<QCheckBox>(wnd, "boxAddGroup")->click();
        return true;
    }
    static void ok(GrpSendMembSelectWnd* wnd)
    {
        // A real mouse click, so a disabled OK button ignores it. Tests that must get past that
        // call the slot directly.
        QTest::mouseClick(childOf<QPushButton>(wnd, "btnMainOK"), Qt::LeftButton);
    }
    static std::vector<uint32_t> uidsOf(const RecipientList& list) { return toUidVector(list); }

    RecipientList handedOver;
    // Counted apart from the list, since an empty handedOver alone could not tell "never called"
    // from "called with nothing".
    int handOvers = 0;
};

TEST_F(GrpSendMembSelectWndTest, startsWithTheGivenUsersOnceWithoutTheUserAndOkGivesThemBackInOrder)
{
    // Four entries shrink to two: the own user is dropped and the second 王磊 ignored. The first
    // occurrence fixes the order, so 王磊 stays before 李娜.
    const RecipientList start = {{kWangLei, "王磊"}, {kMe, "张伟"}, {kLiNa, "李娜"}, {kWangLei, "王磊"}};
    auto wnd = make(start);
    EXPECT_EQ(wnd->windowTitle(), "编辑成员");
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kWangLei, kLiNa}));
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：2/1000");
    // Checked in the friend list.
    auto* friends = childOf<QListWidget>(wnd.get(), "listFriend");
    // The check marks are read from the delegate's set of uids, not from the items. The cast is
    // unchecked, so the list must really use a CheckRowDelegate.
    const auto* delegate = static_cast<CheckRowDelegate*>(friends->itemDelegate());
    EXPECT_EQ(delegate->selectedUids, (std::set<uint32_t>{kWangLei, kLiNa}));
    ovtest::saveScreenshot(wnd->grab().toImage(), "GrpSendMembSelectWnd");

    ok(wnd.get());
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(handedOver, (RecipientList{{kWangLei, "王磊"}, {kLiNa, "李娜"}}));
    EXPECT_FALSE(wnd->isVisible());
}

TEST_F(GrpSendMembSelectWndTest, removingARowDropsExactlyThatUserAndOkNeverSendsToHim)
{
    // The user and a repeat in the starting list shift no row against the result.
    auto wnd = make({{kMe, "张伟"}, {kLiNa, "李娜"}, {kLiNa, "李娜"}, {kWangLei, "王磊"}, {kLiuYang, "刘洋"}});
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    emit picked->itemDoubleClicked(picked->item(0)); // 李娜
    EXPECT_EQ(uidsOf(wnd->recipients()), (std::vector<uint32_t>{kWangLei, kLiuYang}));
    // Its remove button, and a second click in a source list, drop a user too.
    wnd->slotMouseInbtn(picked->model()->index(1, 0));
    const QRect second = picked->visualItemRect(picked->item(1));
    const QPoint onButton(second.right() - 12, second.center().y());
    QTest::mouseMove(picked->viewport(), onButton);
    QTest::mouseClick(picked->viewport(), Qt::LeftButton, Qt::NoModifier, onButton); // 刘洋
    // 陈静 is not chosen yet, so the click adds her; 王磊 still is, so the same kind of click drops
    // him. Only 陈静 remains.
    clickFriend(wnd.get(), kChenJing);
    clickFriend(wnd.get(), kWangLei);
    EXPECT_EQ(uidsOf(wnd->recipients()), std::vector<uint32_t>{kChenJing});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1/1000");
    const auto* delegate = static_cast<CheckRowDelegate*>(childOf<QListWidget>(wnd.get(), "listFriend")->itemDelegate());
    EXPECT_EQ(delegate->selectedUids, std::set<uint32_t>{kChenJing});

    ok(wnd.get());
    EXPECT_EQ(uidsOf(handedOver), std::vector<uint32_t>{kChenJing});

    // Everything removed: OK is off and hands nothing.
    auto empty = make();
    EXPECT_FALSE(childOf<QPushButton>(empty.get(), "btnMainOK")->isEnabled());
    // The slot is called directly because the disabled button would swallow a click; it has to
    // refuse an empty choice by itself. The count stays at the 1 from the first picker.
    empty->on_btnMainOK_clicked();
    EXPECT_EQ(handOvers, 1);
}

TEST_F(GrpSendMembSelectWndTest, theUserIsNeverChosenFromTheTreeTheSearchOrAGroup)
{
    auto wnd = make();
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    QTreeWidgetItem* root = openGroup(wnd.get(), nullptr, ContactsFixture::kRootGroup);
    QTreeWidgetItem* rd = openGroup(wnd.get(), root, 1002);
    ASSERT_TRUE(rd);
    QTreeWidgetItem* own = ovtest::treeRow(tree, rd, kMe, false);
    ASSERT_TRUE(own);
    // First of three ways to reach the own user: a click on his tree row, then a search hit, then
    // the box of a whole group. The first two must leave the choice empty.
    emit tree->itemClicked(own, 0);
    ovtest::searchFor(wnd.get(), "张伟");
    const QModelIndex hit = ovtest::searchResult(wnd.get(), kSearchMember, kMe);
    ASSERT_TRUE(hit.isValid());
    wnd->slotSearchItemClicked(hit);
    // The search is emptied again before the test goes back to the tree for the group box.
    ovtest::searchFor(wnd.get(), QString());
    EXPECT_TRUE(pickedUids(wnd.get()).empty());

    // The whole organisation, which the user administers and belongs to.
    ASSERT_TRUE(clickGroupBox(wnd.get(), root));
    const std::vector<uint32_t> chosen = pickedUids(wnd.get());
    EXPECT_FALSE(chosen.empty());
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), kMe), 0);
    const auto members = QtOrvanClient::instance()->OrgMngr()->GetAllMembersOfGroup(ContactsFixture::kRootGroup);
    // A user may belong to several departments, so the members are reduced to distinct users
    // first. The one missing from the choice is the own user, hence the + 1.
    EXPECT_EQ(chosen.size() + 1, std::set<unsigned>(members.begin(), members.end()).size());
    // Unchecked, all of them go.
    ASSERT_TRUE(clickGroupBox(wnd.get(), root));
    EXPECT_TRUE(pickedUids(wnd.get()).empty());
}

TEST_F(GrpSendMembSelectWndTest, theThousandthUserIsAcceptedAndTheNextRefused)
{
    auto wnd = make();
    QTreeWidgetItem* big = openGroup(wnd.get(), nullptr, OrgTestData::kBig);
    QTreeWidgetItem* nineHundred = openGroup(wnd.get(), big, OrgTestData::kNineHundred);
    ASSERT_TRUE(clickGroupBox(wnd.get(), nineHundred));
    // The group brings 999 users, one short of the limit, so the next single click tests the limit
    // itself: it must be accepted without a box.
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：999/1000");
    clickFriend(wnd.get(), kLiNa);
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1000/1000");
    EXPECT_TRUE(askedBoxes().isEmpty());

    // The answer has to be set before the click that raises the box.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    clickFriend(wnd.get(), kWangLei);
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|已经达到最大人数"});
    EXPECT_EQ(wnd->recipients().size(), 1000u);
    EXPECT_FALSE(wnd->isPicked(kWangLei));
    ok(wnd.get());
    EXPECT_EQ(handedOver.size(), 1000u);
    // Users are appended as they are chosen, so the thousandth is the last entry handed over, and
    // the refused one has not displaced him.
    EXPECT_EQ(handedOver.back(), (std::pair<uint32_t, std::string>{kLiNa, "李娜"}));
}

TEST_F(GrpSendMembSelectWndTest, aWholeOrganisationOffersItsBoxOnlyToItsAdministratorsItsDepartmentsToAll)
{
    auto wnd = make();
    // 五百集团 is 陈静's to administer; the user administers 远山科技.
    QTreeWidgetItem* foreign = openGroup(wnd.get(), nullptr, OrgTestData::kOthers);
    ASSERT_TRUE(foreign);
    // The foreign organisation offers no box on its top row, yet its department just below does,
    // and adds its 50 users.
    EXPECT_FALSE(clickGroupBox(wnd.get(), foreign));
    QTreeWidgetItem* fifty = openGroup(wnd.get(), foreign, OrgTestData::kFifty);
    ASSERT_TRUE(fifty);
    ASSERT_TRUE(clickGroupBox(wnd.get(), fifty));
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：50/1000");
    EXPECT_TRUE(clickGroupBox(wnd.get(), openGroup(wnd.get(), nullptr, OrgTestData::kRestrictedAdmin)));
}

TEST_F(GrpSendMembSelectWndTest, aDepartmentTooLargeForTheRoomLeftIsRefusedWholeAndSharedMembersCountOnce)
{
    auto wnd = make();
    QTreeWidgetItem* org = openGroup(wnd.get(), nullptr, kCrowdOrg);
    ASSERT_TRUE(clickGroupBox(wnd.get(), openGroup(wnd.get(), org, kFiveHundred)));
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：500/1000");

    // 501 more do not fit, though 250 of them are chosen already.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QTreeWidgetItem* larger = openGroup(wnd.get(), org, kFiveHundredOne);
    // True only says that the box was offered and clicked; the refusal comes after. The check
    // compares the whole department with the room left: 501 against 500. Counting just the 251 new
    // users would have let it through with a total of 751.
    ASSERT_TRUE(clickGroupBox(wnd.get(), larger));
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|该组织下的人数超过可添加的最大人数。"});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：500/1000");
    // 60751 is the last user of the refused department and not in 五百部, so finding him unpicked
    // speaks against a partial addition. The box must also jump back to unchecked.
    EXPECT_FALSE(wnd->isPicked(kFirstCrowd + 750));
    EXPECT_FALSE(childOf<QCheckBox>(wnd.get(), "boxAddGroup")->isChecked());

    // Users in two departments are chosen once.
    ASSERT_TRUE(clickGroupBox(wnd.get(), openGroup(wnd.get(), org, kTwoDepts)));
    // 双部 has three users, of whom 60001 and 60002 are chosen already, so the count rises by one,
    // from 500 to 501. The new one, 60901, goes to the end.
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：501/1000");
    const RecipientList chosen = wnd->recipients();
    std::set<uint32_t> distinct;
    for (const auto& entry : chosen)
        distinct.insert(entry.first);
    EXPECT_EQ(distinct.size(), chosen.size());
    EXPECT_EQ(chosen.back().first, kFirstCrowd + 900);
    ovtest::saveScreenshot(wnd->grab().toImage(), "GrpSendMembSelectWnd-crowd");
}

TEST_F(GrpSendMembSelectWndTest, latestContactsShowTheNewestTwentyAndAFriendAmongThemIsChosenOnce)
{
    IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
    for (uint32_t uid = 40001; uid <= 40025; ++uid)
        im->SendTextMsg(ContactsFixture::singleChat(uid), Orvan::ROOM_TYPE_CHAT, "你好", {});
    // Written to last, so 陈静 must lead the latest contacts. She is also a friend and so appears in
    // both lists. With the 25 chats before hers there are more than the 20 the picker shows.
    im->SendTextMsg(ContactsFixture::singleChat(kChenJing), Orvan::ROOM_TYPE_CHAT, "你好", {});
    std::vector<uint32_t> latest = im->GetLatestContacts();
    ASSERT_GT(latest.size(), 20u);
    ASSERT_EQ(latest.front(), kChenJing);
    latest.resize(20);
    // Made after the messages are sent, so that the list it opens with contains them. The
    // comparison below covers the order as well as the number.
    auto wnd = make();
    auto* recent = childOf<QListWidget>(wnd.get(), "listRecently");
    std::vector<uint32_t> shown;
    for (int i = 0; i < recent->count(); ++i)
        shown.push_back(recent->item(i)->data(ContactPickerWnd::IdRole).toUInt());
    EXPECT_EQ(shown, latest);

    emit recent->itemClicked(ovtest::listRow(recent, kChenJing));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kChenJing});
    // One click has to mark her in both lists, though each list has its own delegate and its own
    // set of uids.
    for (const char* list : {"listRecently", "listFriend"}) {
        const auto* delegate = static_cast<CheckRowDelegate*>(childOf<QListWidget>(wnd.get(), list)->itemDelegate());
        EXPECT_EQ(delegate->selectedUids, std::set<uint32_t>{kChenJing}) << list;
    }
    // Clicked again in the other list: dropped.
    clickFriend(wnd.get(), kChenJing);
    EXPECT_TRUE(pickedUids(wnd.get()).empty());
}

TEST_F(GrpSendMembSelectWndTest, okOfflineKeepsTheChoiceAndOnlyReturnAndEnterPassTheKeys)
{
    auto wnd = make({{kLiNa, "李娜"}});
    // The picker was opened while logged in, so the login is checked when OK is pressed, not just
    // on opening.
    User::instance(false)->loggedIn = false;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ok(wnd.get());
    EXPECT_EQ(askedBoxes(), QStringList{"提示|您的Orvan处于离线状态，请登录后再使用。"});
    EXPECT_EQ(handOvers, 0);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kLiNa});
    // Logged in again before the keys are tried. Offline, a Return that did confirm would be
    // refused anyway and the check would prove nothing; now it would raise handOvers to 1.
    User::instance(false)->loggedIn = true;

    // Escape does not close it, Return does not confirm.
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    QTest::keyClick(wnd.get(), Qt::Key_Return);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(handOvers, 0);
    // Cancel closes the window without calling the callback, even with a user chosen.
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(handOvers, 0);
}

} // namespace

} // namespace grp_send_memb_select_wnd_test
