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

#include <functional>
#include <map>
#include <memory>

namespace lw_select_role_wnd_test {

namespace {

using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::hoverGroup;
using ovtest::pickedUids;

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
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }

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
            if (list->item(i)->data(ContactPickerWnd::NameRole).toString().startsWith(start))
                return list->item(i);
        }
        ADD_FAILURE() << start.toStdString();
        return nullptr;
    }
    static void click(LwSelectRoleWnd* wnd, QListWidgetItem* row)
    {
        emit childOf<QListWidget>(wnd, "listCommonUse")->itemClicked(row);
    }
    static bool checked(LwSelectRoleWnd* wnd, QListWidgetItem* row)
    {
        auto* list = childOf<QListWidget>(wnd, "listCommonUse");
        auto* delegate = static_cast<ListItemDelegate*>(list->itemDelegate());
        return delegate->selectedUids.count(row->data(ContactPickerWnd::IdRole).toUInt()) != 0;
    }
};

TEST_F(LwSelectRoleWndTest, aFreshPickerOffersTheScopesAndHoldsOnlyTheUser)
{
    auto wnd = make();
    EXPECT_EQ(wnd->windowTitle(), "发送范围");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "tabRecently")->isChecked());
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    EXPECT_EQ(counterText(wnd.get()), "已选联系人：1");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
    auto* list = childOf<QListWidget>(wnd.get(), "listCommonUse");
    ASSERT_GE(list->count(), 2);
    EXPECT_TRUE(list->item(0)->data(ContactPickerWnd::NameRole).toString().startsWith("全公司（"));
    EXPECT_EQ(list->item(list->count() - 1)->data(ContactPickerWnd::NameRole).toString(), "我自己");
    EXPECT_TRUE(commonRow(wnd.get(), "我所在部门（"));
    ovtest::saveScreenshot(wnd->grab().toImage(), "lw-send-scope-picker");
}

TEST_F(LwSelectRoleWndTest, companyRowsTakeTurnsSelectingAndClearingDepartmentsReplaceThem)
{
    auto wnd = make();
    QListWidgetItem* company = commonRow(wnd.get(), "全公司（");
    const uint32_t orgId = company->data(LwSelectRoleWnd::OrgIdRole).toUInt();
    std::map<unsigned, std::string> members;
    QtOrvanClient::instance()->OrgMngr()->GetOrgMembers(orgId, members);
    ASSERT_FALSE(members.empty());
    std::vector<uint32_t> listed;
    for (const auto& member : members)
        listed.push_back(member.first);

    click(wnd.get(), company);
    EXPECT_EQ(pickedUids(wnd.get()), listed);
    EXPECT_EQ(wnd->scopeType, 1);
    EXPECT_EQ(wnd->scopeId, orgId);
    EXPECT_EQ(QString::fromStdString(wnd->scopeText()), company->data(ContactPickerWnd::NameRole).toString());
    EXPECT_TRUE(checked(wnd.get(), company));

    click(wnd.get(), company);
    EXPECT_TRUE(pickedUids(wnd.get()).empty());
    EXPECT_FALSE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
    EXPECT_EQ(wnd->scopeType, 0);
    EXPECT_FALSE(checked(wnd.get(), company));

    click(wnd.get(), company);
    EXPECT_EQ(pickedUids(wnd.get()).size(), members.size());

    // A department after the company: its members only, the company unmarked.
    QListWidgetItem* department = commonRow(wnd.get(), "我所在部门（");
    click(wnd.get(), department);
    EXPECT_FALSE(checked(wnd.get(), company));
    EXPECT_TRUE(checked(wnd.get(), department));
    EXPECT_EQ(wnd->scopeType, 2);
    EXPECT_EQ(wnd->scopeId, department->data(LwSelectRoleWnd::GroupIdRole).toUInt());
    std::vector<Orvan::MemberNameUid> deptMembers;
    QtOrvanClient::instance()->OrgMngr()->GetGrpMembers(wnd->scopeId, deptMembers);
    EXPECT_EQ(pickedUids(wnd.get()).size(), deptMembers.size());

    // Preselecting forces the selection whatever turn it is.
    auto again = make();
    again->showRecentTab();
    again->preselectScope(orgId);
    EXPECT_EQ(again->scopeType, 1);
    EXPECT_TRUE(checked(again.get(), commonRow(again.get(), "全公司（")));
    again->preselectScope(987654);
    EXPECT_EQ(again->scopeId, orgId);
}

TEST_F(LwSelectRoleWndTest, theCustomTabPicksPeopleAndTheFriendsRowOpensTheFriends)
{
    auto wnd = make();
    wnd->showGroupTab();
    EXPECT_EQ(wnd->selectMode, 1);
    EXPECT_EQ(childOf<QStackedWidget>(wnd.get(), "stackedView")->currentIndex(), 1);
    auto* tree = childOf<QTreeWidget>(wnd.get(), "treeOrg");
    QTreeWidgetItem* friends = tree->topLevelItem(tree->topLevelItemCount() - 1);
    EXPECT_EQ(friends->data(0, ContactPickerWnd::NameRole).toString(), "我的好友");
    EXPECT_FALSE(hoverGroup(wnd.get(), friends));
    emit tree->itemClicked(friends, 0);
    EXPECT_TRUE(friends->isExpanded());
    ASSERT_GT(friends->childCount(), 0);
    QTreeWidgetItem* lina = ovtest::treeRow(tree, friends, kLiNa, false);
    ASSERT_TRUE(lina);
    emit tree->itemClicked(lina, 0);
    EXPECT_EQ(pickedUids(wnd.get()), (std::vector<uint32_t>{kMe, kLiNa}));
    emit tree->itemClicked(lina, 0);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    // The user's own row stays.
    auto* picked = childOf<QListWidget>(wnd.get(), "listInvited");
    wnd->removeInviteItem(picked->item(0));
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});

    wnd->addInvitee(kLiNa, "李娜");
    wnd->showRecentTab();
    EXPECT_EQ(wnd->selectMode, 0);
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
    wnd->showGroupTab();
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kMe});
}

TEST_F(LwSelectRoleWndTest, okGivesOneCancelAndCloseTwoEscapeZero)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int result;
    };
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
        clickFriend(&picker, kLiNa);
        ovtest::ModalDriver driver([&picker]() -> QWidget* { return picker.isVisible() ? &picker : nullptr; },
                                   c.act);
        EXPECT_EQ(picker.exec(), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(picker.selectMode, 1);
            EXPECT_EQ(picker.selectedUids(), (QList<uint>{kMe, kLiNa}));
        }
    }
}

} // namespace

} // namespace lw_select_role_wnd_test
