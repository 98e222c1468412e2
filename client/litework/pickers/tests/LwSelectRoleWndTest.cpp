// The send-scope picker on the development stack: ready-made company and
// department scopes taking turns, the custom tab with the friends in the
// tree, the user always first, and the results of a modal run.
#include "client/litework/pickers/LwSelectRoleWnd.h"

#include "client/framework/ListItemDelegate.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/client/OrganizationMngr.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace lw_select_role_wnd_test {

namespace {

using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::hoverGroup;
using ovtest::pickedUids;

// Installed by the initialiser of a namespace-scope variable, so that the fixture is in place
// before the suite's set-up runs.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;

class LwSelectRoleWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    // Answers left by one test must not reach the message boxes of the next.
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }

    // Returns a shown window, because the clicks below need rows that are laid out. The unique_ptr
    // owns it, so deletion on close is switched off; otherwise closing the window would leave the
    // pointer to delete it a second time.
    static std::unique_ptr<LwSelectRoleWnd> make()
    {
        auto wnd = std::make_unique<LwSelectRoleWnd>(nullptr, std::string());
        wnd->setupUi();
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->show();
        return wnd;
    }
    // The common-scope row whose caption starts with the text.
    static QListWidgetItem* commonRow(LwSelectRoleWnd* wnd, const QString& start)
    {
        auto* list = childOf<QListWidget>(wnd, "listCommonUse");
        for (int i = 0; i < list->count(); ++i) {
            // Compares only the start, so a caller can give "全公司（" and leave open what follows the
            // bracket. The first match wins.
            if (list->item(i)->data(ContactPickerWnd::NameRole).toString().startsWith(start))
                return list->item(i);
        }
        // Records the failure with the text that was sought, then returns null; a caller that goes
        // on to use the row has to check it first.
        ADD_FAILURE() << start.toStdString();
        return nullptr;
    }
    // A click on the row, as the user gives it.
    static void click(LwSelectRoleWnd* wnd, QListWidgetItem* row)
    {
        auto* list = childOf<QListWidget>(wnd, "listCommonUse");
        // A row outside the visible part has a rectangle outside the viewport, and the click would
        // miss it.
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(row).center());
    }
    static bool checked(LwSelectRoleWnd* wnd, QListWidgetItem* row)
    {
        // The tick is not stored in the item: the list's delegate draws it from its selectedUids,
        // looked up by the row's IdRole. The cast relies on the list using a ListItemDelegate.
        auto* list = childOf<QListWidget>(wnd, "listCommonUse");
        auto* delegate = static_cast<ListItemDelegate*>(list->itemDelegate());
        return delegate->selectedUids.count(row->data(ContactPickerWnd::IdRole).toUInt()) != 0;
    }
};

// The user alone is already a valid audience here, so OK is enabled at a count of 1.
TEST_F(LwSelectRoleWndTest, aFreshPickerOffersTheScopesAndHoldsOnlyTheUser)
{
    auto wnd = make();
    EXPECT_EQ(wnd->windowTitle(), "发送范围");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "tabRecently")->isChecked());
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
    auto* list = childOf<QListWidget>(wnd.get(), "listCommonUse");
    // At least two rows, so that the first and the last checked below are different ones.
    ASSERT_GE(list->count(), 2);
    EXPECT_TRUE(list->item(0)->data(ContactPickerWnd::NameRole).toString().startsWith("全公司（"));
    EXPECT_EQ(list->item(list->count() - 1)->data(ContactPickerWnd::NameRole).toString(), "我自己");
    EXPECT_TRUE(commonRow(wnd.get(), "我所在部门（"));
    ovtest::saveScreenshot(wnd->grab().toImage(), "lw-send-scope-picker");
}

// Whom a post to the group reaches: its members and those of its departments, below it.
std::set<uint32_t> reachedBy(uint32_t groupId)
{
    OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
    std::set<uint32_t> reached;
    std::vector<Orvan::MemberNameUid> members;
    orgs->GetGrpMembers(groupId, members);
    for (const Orvan::MemberNameUid& member : members)
        if (member.uid != 0)
            reached.insert(member.uid);
    // The recursion ends at groups without children. The set keeps a person once even when he is
    // listed both in a department and in one below it.
    for (const Orvan::GroupInfo& child : orgs->GetChildrenGroups(groupId))
        for (uint32_t uid : reachedBy(child.id))
            reached.insert(uid);
    return reached;
}

// Forgets order and duplicates, so a comparison through it needs a separate check of the size.
std::set<uint32_t> asSet(const std::vector<uint32_t>& uids)
{
    return std::set<uint32_t>(uids.begin(), uids.end());
}

// The tick of a scope row, the count above the list, the list and OK say the
// same, and what the list holds is whom the work reaches.
TEST_F(LwSelectRoleWndTest, aScopeRowTicksWhatTheListShowsAndASecondClickGoesBackToTheUserAlone)
{
    auto wnd = make();
    // These row pointers are used again after several clicks, so the test relies on a click not
    // refilling the list.
    QListWidgetItem* company = commonRow(wnd.get(), "全公司（");
    QListWidgetItem* department = commonRow(wnd.get(), "我所在部门（研发中心）");
    QListWidgetItem* myself = commonRow(wnd.get(), "我自己");
    ASSERT_TRUE(company && department && myself);
    auto* ok = childOf<QPushButton>(wnd.get(), "btnMainOK");
    // Run after each change of scope. For three listed people it expects the counter "已选联系人：3" and
    // OK enabled. The user's own row has to stay ticked under a company or department too, since
    // he belongs to the audience in each case.
    const auto agrees = [&](const std::vector<uint32_t>& listed) {
        EXPECT_EQ(counterText(wnd.get()), QString("已选联系人：%1").arg(listed.size()));
        EXPECT_EQ(ok->isEnabled(), !listed.empty());
        EXPECT_TRUE(checked(wnd.get(), myself));
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), kMe) != listed.end())
            << "the user is always reached";
    };
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    agrees(pickedUids(wnd.get()));

    const uint32_t orgId = company->data(LwSelectRoleWnd::OrgIdRole).toUInt();
    std::map<unsigned, std::string> members;
    QtOrvanClient::instance()->OrgMngr()->GetOrgMembers(orgId, members);
    // With a single member, the company's list could not be told from the user alone.
    ASSERT_GT(members.size(), 1u);
    // Filled from a std::map, so the ids ascend. The comparisons with it below check the order of
    // the rows as well as who is in them.
    std::vector<uint32_t> everyone;
    for (const auto& member : members)
        everyone.push_back(member.first);
    click(wnd.get(), company);
    EXPECT_EQ(pickedUids(wnd.get()), everyone);
    agrees(pickedUids(wnd.get()));
    EXPECT_TRUE(checked(wnd.get(), company));
    EXPECT_EQ(wnd->scopeType, 1);
    EXPECT_EQ(wnd->scopeId, orgId);
    EXPECT_EQ(QString::fromStdString(wnd->scopeText()), company->data(ContactPickerWnd::NameRole).toString());

    // The second click on the same row takes the tick away and leaves the user as the only listed
    // person.
    click(wnd.get(), company);
    EXPECT_FALSE(checked(wnd.get(), company));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    agrees(pickedUids(wnd.get()));
    EXPECT_EQ(wnd->scopeType, 0);

    // The department reaches its sub-departments too.
    const uint32_t groupId = department->data(LwSelectRoleWnd::GroupIdRole).toUInt();
    std::vector<Orvan::MemberNameUid> own;
    QtOrvanClient::instance()->OrgMngr()->GetGrpMembers(groupId, own);
    // Without people who are only in the departments below, the test could not tell a list of
    // direct members from the full reach.
    ASSERT_GT(reachedBy(groupId).size(), own.size()) << "a department with departments below it";
    click(wnd.get(), department);
    EXPECT_TRUE(checked(wnd.get(), department));
    EXPECT_EQ(asSet(pickedUids(wnd.get())), reachedBy(groupId));
    // Catches duplicates that the set comparison hides: a list 1, 2, 3, 3 equals the set {1, 2,
    // 3}, but its size is 4 and not 3.
    EXPECT_EQ(pickedUids(wnd.get()).size(), reachedBy(groupId).size());
    agrees(pickedUids(wnd.get()));
    EXPECT_EQ(wnd->scopeType, 2);
    EXPECT_EQ(wnd->scopeId, groupId);

    // The company after the department takes its place at the first click.
    click(wnd.get(), company);
    // The department was not clicked a second time; selecting the company alone has to clear it,
    // as one scope holds at a time.
    EXPECT_FALSE(checked(wnd.get(), department));
    EXPECT_TRUE(checked(wnd.get(), company));
    EXPECT_EQ(pickedUids(wnd.get()), everyone);
    EXPECT_EQ(wnd->scopeType, 1);

    // The user's own row changes nothing.
    click(wnd.get(), myself);
    EXPECT_EQ(pickedUids(wnd.get()), everyone);
    EXPECT_TRUE(checked(wnd.get(), company));

    // A new window starts from the user alone, whatever was clicked before.
    auto again = make();
    // The first window is still open with the company selected. One click here has to select and
    // not clear, which shows that the two windows share no selection.
    click(again.get(), commonRow(again.get(), "全公司（"));
    EXPECT_EQ(pickedUids(again.get()), everyone);
    EXPECT_EQ(again->scopeType, 1);

    // Preselecting selects even the scope already selected.
    again->showRecentTab();
    again->preselectScope(orgId);
    // A repeated call must not act like a second click, which would put scopeType back to 0.
    again->preselectScope(orgId);
    EXPECT_EQ(again->scopeType, 1);
    EXPECT_TRUE(checked(again.get(), commonRow(again.get(), "全公司（")));
    // An id that no row carries leaves the current selection as it is.
    again->preselectScope(987654);
    EXPECT_EQ(again->scopeId, orgId);
}

// Follows picks on the custom tab through a click, a second click, an attempt to remove the user,
// and a change of tab.
TEST_F(LwSelectRoleWndTest, theCustomTabPicksPeopleAndTheFriendsRowOpensTheFriends)
{
    auto wnd = make();
    wnd->showGroupTab();
    EXPECT_EQ(wnd->selectMode, 1);
    EXPECT_EQ(childOf<QStackedWidget>(wnd.get(), "stackedView")->currentIndex(), 1);
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    // The friends row stands after the organisations, so it is taken as the last top-level row.
    QTreeWidgetItem* friends = tree->topLevelItem(tree->topLevelItemCount() - 1);
    EXPECT_EQ(friends->data(0, ContactPickerWnd::NameRole).toString(), "我的好友");
    // The friends row offers no box for taking everybody in it at once, unlike a group of the
    // organisation tree.
    EXPECT_FALSE(hoverGroup(wnd.get(), friends));
    // The signal is emitted directly, so the row need not be scrolled into view. Its children are
    // read only after this click has opened it.
    emit tree->itemClicked(friends, 0);
    EXPECT_TRUE(friends->isExpanded());
    ASSERT_GT(friends->childCount(), 0);
    QTreeWidgetItem* lina = ovtest::treeRow(tree, friends, kLiNa, false);
    ASSERT_TRUE(lina);
    emit tree->itemClicked(lina, 0);
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa}));
    // The same row works as a switch: the first click picks the friend, this one drops her.
    emit tree->itemClicked(lina, 0);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    // The user's own row stays.
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    wnd->removeInviteItem(picked->item(0));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});

    // A pick made on the custom tab is dropped on the way to the common tab, and going back does
    // not restore it.
    wnd->addInvitee(kLiNa, "李娜");
    wnd->showRecentTab();
    EXPECT_EQ(wnd->selectMode, 0);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    wnd->showGroupTab();
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
}

TEST_F(LwSelectRoleWndTest, okGivesOneCancelAndCloseTwoEscapeZero)
{
    // One way to end the dialog: act is performed on the open window, result is what exec has to
    // return.
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int result;
    };
    // Cancel and the close button share the value 2, while Escape gives 0, so a caller can tell
    // them apart.
    const std::vector<Case> cases{
        {"ok", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton); }, 1},
        {"cancel", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); },
         2},
        {"close", [](QWidget* w) { w->close(); }, 2},
        {"escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
    };
    for (const Case& c : cases) {
        LwSelectRoleWnd picker(nullptr, std::string());
        picker.setupUi();
        picker.showGroupTab();
        // Picked before the dialog runs, so that the result after OK holds someone besides the
        // user.
        clickFriend(&picker, kLiNa);
        // Has to exist before exec, which blocks until the dialog ends. The function gives null
        // until the picker is visible, so there is no window to act on before that.
        ovtest::ModalDriver driver([&picker]() -> QWidget* { return picker.isVisible() ? &picker : nullptr; },
                                   c.act);
        EXPECT_EQ(picker.exec(), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(picker.selectMode, 1);
            // The order counts here: the user first, then the friend in the order of picking.
            EXPECT_EQ(picker.selectedUids(), (QList<uint>{kMe, kLiNa}));
        }
    }
}

} // namespace

} // namespace lw_select_role_wnd_test
