// The task member picker on the development stack: the user always first and
// never removed, OK from the second person, the current members shown once,
// tabs keeping the picks, every group row's box, and the results of a modal run.
#include "client/litework/pickers/LwSelectTaskMemberWnd.h"

#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace lw_select_task_member_wnd_test {

namespace {

using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::hoverGroup;
using ovtest::ModalDriver;
using ovtest::OrgTestData;
using ovtest::pickedUids;

// Set up during static initialisation, ahead of the tests that use its people.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;

class LwSelectTaskMemberWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // The group box test below looks up the kRestricted organisation of this test data.
        OrgTestData::makeModel();
        ovtest::prepareSignedInUser();
    }
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }

    // No setupUi call is needed, as the constructor builds the window. Deletion on close is off
    // because the unique_ptr deletes it.
    static std::unique_ptr<LwSelectTaskMemberWnd> make()
    {
        auto wnd = std::make_unique<LwSelectTaskMemberWnd>(nullptr, QString(), std::string());
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->show();
        return wnd;
    }
    static QString userName(uint32_t uid)
    {
        // Expected names are read from the user database, so they follow the data on the stack
        // instead of being fixed in the tests.
        return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
    }
};

TEST_F(LwSelectTaskMemberWndTest, aFreshPickerHasItsTitleTheRecentTabAndOnlyTheUser)
{
    auto wnd = make();
    EXPECT_EQ(wnd->windowTitle(), "任务成员");
    auto* views = childOf<QStackedWidget>(wnd.get(), "stackedView");
    auto* recent = childOf<QListWidget>(wnd.get(), "listRecently");
    EXPECT_EQ(views->currentIndex(), 0);
    // The index alone does not tell which list the page holds, so the page is also checked to
    // contain the recent one.
    EXPECT_TRUE(views->currentWidget()->isAncestorOf(recent));
    // An upper bound, because the stack may have fewer recent contacts than the picker asks for.
    EXPECT_LE(recent->count(), 20);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1");
    auto* ok = childOf<QPushButton>(wnd.get(), "btnMainOK");
    // The user is picked but does not suffice: the counter shows 1 and OK stays disabled until the
    // click below makes it 2.
    EXPECT_FALSE(ok->isEnabled());
    clickFriend(wnd.get(), kLiNa);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：2");
    ovtest::saveScreenshot(wnd->grab().toImage(), "lw-task-member-picker");
}

TEST_F(LwSelectTaskMemberWndTest, currentMembersShowOnceCheckedAndTheUserStays)
{
    auto wnd = make();
    wnd->addInvitee(kLiNa, userName(kLiNa));
    wnd->addInvitee(kLiNa, userName(kLiNa));
    // The constructor has already added the user, so this call must not give him a second row.
    wnd->addInvitee(kMe, userName(kMe));
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa}));
    auto* friends = childOf<QListWidget>(wnd.get(), "listFriend");
    auto* delegate = static_cast<ListItemDelegate*>(friends->itemDelegate());
    EXPECT_TRUE(delegate->selectedUids.count(kLiNa));

    // Clicking the user's own row in a source, double-clicking or removing
    // his picked row change nothing.
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    // Three ways to remove row 0, the user's: by item, by double click and by model index. Each
    // has to leave both rows in place.
    wnd->removeInviteItem(picked->item(0));
    emit picked->itemDoubleClicked(picked->item(0));
    wnd->slotRemoveInviteItem(picked->model()->index(0, 0));
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa}));

    // A double click on another picked row removes it everywhere.
    emit picked->itemDoubleClicked(picked->item(1));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    // The delegate belongs to the friends list, so this checks that removing the picked row also
    // clears the tick in a source list.
    EXPECT_FALSE(delegate->selectedUids.count(kLiNa));
}

TEST_F(LwSelectTaskMemberWndTest, switchingTabsKeepsThePicksAndEveryGroupRowOffersItsBox)
{
    auto wnd = make();
    clickFriend(wnd.get(), kWangLei);
    auto* views = childOf<QStackedWidget>(wnd.get(), "stackedView");
    // Qt numbers the buttons of a group downwards from -2 when no id is given. The page is the
    // distance from there: -3 gives 1, -4 gives 2 and -2 gives 0. The picks have to survive each
    // switch.
    for (int id : {-3, -4, -2}) {
        wnd->on_tabInviteGroups_buttonPressed(id);
        EXPECT_EQ(views->currentIndex(), qAbs(id + 2));
        EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kWangLei}));
    }
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    // The loop ended on page 0; the page with the tree has to be current again before its rows are
    // hovered.
    wnd->on_tabInviteGroups_buttonPressed(-3);
    // Also the organisations the user does not administer.
    EXPECT_TRUE(hoverGroup(wnd.get(), ovtest::treeRow(tree, nullptr, ContactsFixture::kRootGroup, true)));
    EXPECT_TRUE(hoverGroup(wnd.get(), ovtest::treeRow(tree, nullptr, OrgTestData::kRestricted, true)));
}

TEST_F(LwSelectTaskMemberWndTest, okGivesOneAndEveryPickedPersonOnceCancelAndEscapeGiveZero)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int result;
    };
    // The three ways out other than OK all return 0, so the caller cannot tell them apart.
    const std::vector<Case> cases{
        {"ok", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton); }, 1},
        {"cancel", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); },
         0},
        {"escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
        {"close", [](QWidget* w) { w->close(); }, 0},
    };
    for (const Case& c : cases) {
        LwSelectTaskMemberWnd picker(nullptr, QString(), std::string());
        // One person comes in through addInvitee and one through a click, so the result is checked
        // for both ways of picking.
        picker.addInvitee(kLiNa, userName(kLiNa));
        clickFriend(&picker, kWangLei);
        ModalDriver driver([&picker]() -> QWidget* { return picker.isVisible() ? &picker : nullptr; }, c.act);
        EXPECT_EQ(picker.exec(), c.result) << c.name;
        // Cancel, Escape and close expect 0, which a dialog that ended by itself could also
        // return; this makes sure that the action really ran.
        EXPECT_TRUE(driver.acted()) << c.name;
        if (c.result == 1) {
            const std::map<uint32_t, std::string> members = picker.selectedMembers();
            // Three: the user added by the constructor, the person preselected and the friend
            // clicked. Looking them up with at() below throws if one is absent, so a wrong id
            // cannot pass unnoticed.
            EXPECT_EQ(members.size(), 3u);
            EXPECT_EQ(members.at(kMe), userName(kMe).toStdString());
            EXPECT_EQ(members.at(kLiNa), userName(kLiNa).toStdString());
            EXPECT_EQ(members.at(kWangLei), userName(kWangLei).toStdString());
        }
    }
}

} // namespace

} // namespace lw_select_task_member_wnd_test
