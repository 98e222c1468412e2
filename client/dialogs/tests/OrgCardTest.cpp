// Organisation and group cards over organisations stored as the structure
// sync stores them: administrators grid, counts, permission text, opening.
#include "client/dialogs/OrgCard.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/OrgManagerLstWnd.h"
#include "client/dialogs/PersonalCard.h"
#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace org_card_test {

namespace {

// Installed while globals are initialised; the suite signs its account in through this session.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The signed-in user, a member of each seeded organisation but an administrator of none.
const uint32_t kMe = 57401;

// Organisation n has root group 1000 n, sub-group 1000 n + 1 and the given
// number of administrators (users 60000 + 100 n + i), the own user first.
ovtest::SeedOrg organisation(uint32_t n, int admins, int inviteFlag)
{
    // With n = 1 the groups are 1000 and 1001, the own member entry is 100, and the administrators
    // are users 60100, 60101 and so on with entries from 101. The steps of 100 keep organisations
    // apart as long as each has fewer than 100 administrators.
    ovtest::SeedOrg org;
    org.orgid = n;
    org.rootGroup = 1000 * n;
    org.subGroup = 1000 * n + 1;
    org.subName = "研发部";
    org.name = "星河科技有限公司" + std::to_string(n);
    org.inviteFlag = inviteFlag;
    // The true puts the member into the sub-group as well as the root group; below, the first two
    // administrators get it too.
    org.members.push_back({100 * n, kMe, "周明", true, {}, {}});
    for (int i = 0; i < admins; ++i) {
        const uint32_t uid = 60000 + 100 * n + i;
        org.admins.push_back(uid);
        // The second administrator has no name in the organisation.
        org.members.push_back({100 * n + 1 + i,
                               uid,
                               i == 1 ? "" : "管理员" + std::to_string(i),
                               i < 2,
                               {},
                               i == 1 ? "王二" : ""});
    }
    return org;
}

// Signs in and seeds the organisations once for the suite; each test opens its own cards, and
// TearDown removes them.
class OrgCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005704", kMe, "周明"));
        // Twelve, four and five administrators cover different grid heights. Of the flags 1, 0 and
        // 2, only 1 gives the text that members may add others.
        account.addOrganisation(organisation(1, 12, 1));
        account.addOrganisation(organisation(2, 4, 0));
        account.addOrganisation(organisation(3, 5, 2));
    }
    static void TearDownTestSuite()
    {
        // Takes ownership of the user, who is deleted at the end of this scope and so after the
        // sign-out.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        // Cards are collected before any is deleted, since deleting changes the list of top-level
        // windows. If one card takes another with it, the guarded pointer turns null and its
        // delete does nothing.
        std::vector<QPointer<QWidget>> cards;
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<BaseCardWnd*>(wnd))
                cards.emplace_back(wnd);
        }
        for (const QPointer<QWidget>& card : cards)
            delete card.data();
    }
    // Cards are registered under the root group, not the organisation's number. Null means either
    // that no registry exists yet or that this card is not open.
    static OrgCard* orgCard(unsigned rootGroup)
    {
        auto* registry = CardWndRegistry::instance(CardWndRegistry::OrgCards, false);
        return registry ? qobject_cast<OrgCard*>(registry->findCardWnd(CardWndRegistry::key(rootGroup)))
                        : nullptr;
    }
    static QString labelText(QWidget* wnd, const char* name) { return wnd->findChild<QLabel*>(name)->text(); }

    // Static, so that one sign-in and one set of organisations serve all the cases.
    static ovtest::ChatAccount account;
};

ovtest::ChatAccount OrgCardTest::account;

TEST_F(OrgCardTest, twelveAdministratorsInThreeRows)
{
    openOrgCard(1000, "星河科技有限公司1");
    OrgCard* card = orgCard(1000);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), "组织信息");
    auto* list = card->findChild<OrgManagerLstWnd*>("orgAdminLst");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->admins().size(), 12u);
    // Twelve administrators fill rows of 5, 5 and 2. The 301 is one row step of 90 more than the
    // 211 that five need.
    EXPECT_EQ(list->minimumHeight(), 301);
    // Grabbing the card also lays it out, so it has to come before the avatar positions are
    // checked.
    ovtest::saveScreenshot(card->grab().toImage(), "org-card");
    // Avatar i sits at x = 40 + 75 * (i % 5) and y = 46 + 90 * (i / 5). For i = 11 that is column
    // 1 and row 2, giving 115 and 226.
    EXPECT_EQ(list->avatarAt(0)->geometry(), QRect(40, 46, 40, 40));
    EXPECT_EQ(list->avatarAt(4)->geometry(), QRect(340, 46, 40, 40));
    EXPECT_EQ(list->avatarAt(5)->geometry().y(), 136);
    EXPECT_EQ(list->avatarAt(11)->geometry(), QRect(115, 226, 40, 40));
    // Without a name in the organisation: the user's stored name.
    EXPECT_EQ(list->avatarAt(0)->caption(), "管理员0");
    EXPECT_EQ(list->avatarAt(1)->caption(), "王二");
    EXPECT_EQ(labelText(card, "labelAuthDesription"), "允许组员添加新成员");
    // Thirteen people, two of them also in the sub-group, and the own user there too.
    EXPECT_EQ(labelText(card, "orgCount"), "13人/16职");
}

// org is the number given to organisation(), so the card's root group is 1000 times it.
struct HeightCase {
    uint32_t org;
    int height;
    const char* permission;
};

class OrgCardHeightTest : public OrgCardTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(OrgCardHeightTest, minimumHeightFollowsTheRowsAndPermissionTheFlag)
{
    // The name passed here is arbitrary, as nothing below checks it.
    openOrgCard(1000 * GetParam().org, "org");
    OrgCard* card = orgCard(1000 * GetParam().org);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<OrgManagerLstWnd*>("orgAdminLst")->minimumHeight(), GetParam().height);
    EXPECT_EQ(labelText(card, "labelAuthDesription"), GetParam().permission);
}

// Flags 0 and 2 lead to the same refusal text, while a fifth administrator raises the height from
// 196 to 211.
INSTANTIATE_TEST_SUITE_P(Admins, OrgCardHeightTest,
                         ::testing::Values(HeightCase{2, 196, "不允许组员添加新成员"},
                                           HeightCase{3, 211, "不允许组员添加新成员"}));

TEST_F(OrgCardTest, sameOrganisationRaisesOneCardGroupsMakeTwo)
{
    openOrgCard(2000, "org");
    OrgCard* first = orgCard(2000);
    openOrgCard(2000, "org");
    // The same pointer shows that the open card was found again and not replaced.
    EXPECT_EQ(orgCard(2000), first);
    // Counts group cards that are already open, so that only those opened below are compared.
    int before = 0;
    for (QWidget* wnd : QApplication::topLevelWidgets())
        before += qobject_cast<GrpCard*>(wnd) != nullptr;
    // Group 1001 is the sub-group of organisation 1. Opening it twice gives two windows, unlike
    // organisation cards.
    openGrpCard(1001, "研发部");
    openGrpCard(1001, "研发部");
    std::vector<GrpCard*> groups;
    for (QWidget* wnd : QApplication::topLevelWidgets()) {
        if (auto* card = qobject_cast<GrpCard*>(wnd))
            groups.push_back(card);
    }
    ASSERT_EQ(groups.size(), before + 2u);
    // Either card will do, since both show the same group.
    GrpCard* group = groups.back();
    EXPECT_EQ(group->windowTitle(), "分组信息");
    EXPECT_EQ(group->findChild<QLineEdit*>("editOrgName")->text(), " 研发部");
    EXPECT_FALSE(group->findChild<QPushButton*>("btnMyOrgCard")->isVisible());
    // The own user and the first two administrators, each with a single post in this group.
    EXPECT_EQ(labelText(group, "orgCount"), "3人/3职");
    ovtest::saveScreenshot(group->grab().toImage(), "group-card");
}

TEST_F(OrgCardTest, avatarAndOwnCardOpenPersonalCards)
{
    openOrgCard(1000, "星河科技有限公司1");
    OrgCard* card = orgCard(1000);
    card->grab(); // lays out and places the avatars
    auto* list = card->findChild<OrgManagerLstWnd*>("orgAdminLst");
    ovtest::clickOn(list->avatarAt(3));
    // Fetched without creating it, so a null here would mean that the click opened no personal
    // card.
    auto* people = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
    ASSERT_NE(people, nullptr);
    // The avatar at index 3 belongs to user 60000 + 100 * 1 + 3 = 60103.
    EXPECT_NE(people->findCardWnd(CardWndRegistry::key(60000 + 100 + 3)), nullptr);
    // The own card is registered beside the others under the user's id; its title sets it apart.
    ovtest::clickOn(card->findChild<QPushButton*>("btnMyOrgCard"));
    auto* own = qobject_cast<PersonalCard*>(people->findCardWnd(CardWndRegistry::key(kMe)));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->windowTitle(), "我的名片");
}

} // namespace

} // namespace org_card_test
