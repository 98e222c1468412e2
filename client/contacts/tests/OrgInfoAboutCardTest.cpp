/*
 * Checks the organisation rows on a member's card: which groups get a row, which details an open
 * row holds, and what the mail link, the edit button and a later update do. The organisations of
 * OrgTestData are stored once for the suite. A test then builds a CardTree, calls init() with the
 * tree, the user and the groups, and after that loadItems(). Results are read from the item roles
 * and from the widgets on the child rows. Slots are called directly instead of sending mouse
 * events, while ShellRecorder and MsgBoxAnswerer catch opened URLs and message boxes.
 */
#include "client/contacts/OrgInfoAboutCard.h"

#include "client/app/User.h"
#include "client/contacts/ItemWidget.h"
#include "client/contacts/OrgCardRoles.h"
#include "client/contacts/OrgChat.h"
#include "client/contacts/OrgItemAboutCardDelegate.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace org_info_about_card_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::OrgTestData;

// Initialised at namespace scope, so the fixture data is installed before the tests of this file
// start.
ContactsFixture* const contacts = ContactsFixture::install();

// A card's organisation tree as the personal card's form has it.
struct CardTree {
    CardTree()
    {
        tree.setObjectName("treeOrgInfo");
        tree.setFrameShape(QFrame::NoFrame);
        tree.setIndentation(0);
        tree.setHeaderHidden(true);
        tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree.resize(420, 306);
        tree.setStyleSheet("QTreeWidget { background: #f2f2f2; }");
    }
    QTreeWidgetItem* row(int i) { return tree.topLevelItem(i); }
    // The detail rows' texts under the row, "caption value" each.
    QStringList details(QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i) {
            QWidget* widget = tree.itemWidget(item->child(i), 0);
            // The path row has a widget type of its own. A child with neither type adds no text,
            // so the size of the list counts the recognised rows.
            if (auto* path = qobject_cast<orgChat*>(widget)) {
                texts << "path:" + path->path().join("/");
            } else if (auto* detail = qobject_cast<ItemWidget*>(widget)) {
                QString value = detail->valueEdit() ? detail->valueEdit()->text() : QString();
                // The label's text is markup and may be shortened to fit the row, so the value is
                // taken from its tooltip.
                if (detail->valueLabel())
                    value = detail->valueLabel()->toolTip();
                // A notice row has a caption without a value; trimming keeps stray blanks out of
                // the comparison.
                texts << (detail->caption()->text() + value).trimmed();
            }
        }
        return texts;
    }
    // Declared before card, so it is destroyed after it and the card's tree pointer stays valid to
    // the end.
    QTreeWidget tree;
    OrgInfoAboutCard card;
};

class OrgInfoAboutCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        // Stored once for the suite; the tests read these organisations, and the update test
        // changes just a copy of a member.
        for (const CMSData::org_t& org : OrgTestData::orgs())
            ovtest::storeOrganisation(*QtOrvanClient::instance(), org);
    }
    void SetUp() override
    {
        // Drops questions recorded by earlier tests, so that asked() counts from zero.
        MsgBoxAnswerer::instance().clear();
        User::instance(false)->loggedIn = true;
    }
    // The offline test turns this off. Restoring it here also works when that test stops at a
    // failed assertion.
    void TearDown() override { User::instance(false)->loggedIn = true; }
};

TEST_F(OrgInfoAboutCardTest, oneRowPerGroupOnlyTheFirstOpenAndOpeningAnotherClosesIt)
{
    CardTree t;
    t.card.init(&t.tree, ContactsFixture::kLiNa, true, 0, {OrgTestData::kOrder, OrgTestData::kPair, 1003});
    t.card.loadItems(false);
    ASSERT_EQ(3, t.tree.topLevelItemCount());
    EXPECT_EQ("千人集团", t.row(0)->data(0, orgcard::NameRole).toString().toStdString());
    EXPECT_EQ(OrgTestData::kPair, t.row(1)->data(0, orgcard::GroupIdRole).toUInt());
    EXPECT_EQ(400u, t.row(1)->data(0, orgcard::OrgIdRole).toUInt());
    EXPECT_EQ(44, t.row(0)->sizeHint(0).height());
    EXPECT_TRUE(t.row(0)->isExpanded());
    EXPECT_FALSE(t.row(1)->isExpanded());
    // The details of a closed row aren't built yet; they come when the row is opened.
    EXPECT_EQ(0, t.row(1)->childCount());
    // A custom field without content is left out, a long name cut, the sixth and seventh shown.
    const QStringList rows = t.details(t.row(0));
    // The path, four plain fields, the field with the long name and four more custom fields make
    // ten.
    ASSERT_EQ(10, rows.size());
    EXPECT_EQ("path:排序组/千人集团|组织姓名：李娜|职务：产品经理|邮箱：lina@example.com|工号：A-0042",
              rows.mid(0, 5).join("|").toStdString());
    // U+2026 is the ellipsis. It stands in the middle of the name, so both the beginning and the
    // end stay readable.
    EXPECT_TRUE(rows[5].startsWith("一个很") && rows[5].contains(QChar(0x2026)) && rows[5].endsWith("长名"));
    EXPECT_EQ("座位：3楼|爱好：阅读|第六项：六|第七项：七", rows.mid(6).join("|").toStdString());
    // Opening row 1 closes row 0, which keeps one row open at a time, and fills row 1 with its
    // details.
    t.card.slotItemClicked(t.row(1), 0);
    EXPECT_FALSE(t.row(0)->isExpanded());
    EXPECT_TRUE(t.row(1)->isExpanded());
    EXPECT_NE(0, t.row(1)->childCount());
    ovtest::saveScreenshot(t.tree.grab().toImage(), "card-org-rows");
}

TEST_F(OrgInfoAboutCardTest, compactPanelSkipsTheOneNamePathAndBareMembersGetTheNotice)
{
    CardTree t;
    // The third argument is false here, which gives the lower rows of 30 instead of 44 and leaves
    // FullRole unset.
    t.card.init(&t.tree, ContactsFixture::kMe, false, 0, {OrgTestData::kBig});
    t.card.loadItems(true);
    ASSERT_EQ(1, t.tree.topLevelItemCount());
    EXPECT_EQ(30, t.row(0)->sizeHint(0).height());
    EXPECT_FALSE(t.row(0)->data(0, orgcard::FullRole).toBool());
    EXPECT_EQ("组织姓名：张伟", t.details(t.row(0)).join("|").toStdString());
    EXPECT_EQ(24, t.row(0)->child(0)->sizeHint(0).height());

    CardTree bare;
    bare.card.init(&bare.tree, 10007, true, 0, {OrgTestData::kRestrictedAdminDept});
    bare.card.loadItems(false);
    ASSERT_EQ(1, bare.tree.topLevelItemCount());
    // The notice takes the place of the fields, but the path is still shown above it.
    EXPECT_EQ("path:研发部/远山科技|TA还没有设置组织信息...",
              bare.details(bare.row(0)).join("|").toStdString());
    EXPECT_FALSE(bare.card.delegate()->editEnabled); // not the user's own card
}

TEST_F(OrgInfoAboutCardTest, allMembershipsOfAUserWhenNoGroupIsGiven)
{
    CardTree t;
    // An empty group list asks for the user's memberships instead of giving an empty card.
    t.card.init(&t.tree, ContactsFixture::kMe, true, 0, {});
    t.card.loadItems(false);
    QStringList names;
    for (int i = 0; i < t.tree.topLevelItemCount(); ++i)
        names << t.row(i)->data(0, orgcard::NameRole).toString();
    // Looks for the names without their order; that the first row is open is checked on its own
    // below.
    for (const char* org : {"星河科技有限公司", "云帆咨询", "远山科技", "千人集团", "五百集团"})
        EXPECT_TRUE(names.contains(org)) << org;
    EXPECT_TRUE(t.row(0)->isExpanded());
}

TEST_F(OrgInfoAboutCardTest, mailLinkOpensAMailtoUrlAndUnsafeAddressesNothing)
{
    // Created before the click, so the opened URL ends up in shell.urls.
    ovtest::ShellRecorder shell;
    CardTree t;
    t.card.init(&t.tree, ContactsFixture::kLiNa, false, 0, {OrgTestData::kOrder});
    t.card.loadItems(false);
    ItemWidget* mail = nullptr;
    // Finds the mail row by its kind, so the test doesn't depend on how many fields come before
    // it.
    for (int i = 0; i < t.row(0)->childCount(); ++i) {
        auto* item = qobject_cast<ItemWidget*>(t.tree.itemWidget(t.row(0)->child(i), 0));
        if (item && item->kind() == ItemWidget::Email)
            mail = item;
    }
    ASSERT_TRUE(mail);
    EXPECT_EQ(Qt::PointingHandCursor, mail->valueLabel()->cursor().shape());
    // Emits what a click on the link would, with the address as the link's target.
    emit mail->valueLabel()->linkActivated("lina@example.com");
    ASSERT_EQ(1, shell.urls.size());
    EXPECT_EQ("mailto:lina@example.com", shell.urls[0].toString().toStdString());

    Orvan::MemberInfo forged;
    // Has markup in the name part and a query after the address. In a mailto URL such a query can
    // add further header fields, for instance more recipients.
    forged.email = "<b>x</b>@example.com?bcc=spy@example.com";
    ItemWidget shown(ItemWidget::Email, forged, 34, 65);
    // The tags have to appear as text, which means escaped, because the label shows markup.
    EXPECT_TRUE(shown.valueLabel()->text().contains("&lt;b&gt;x&lt;/b&gt;"));
    EXPECT_FALSE(shown.valueLabel()->text().contains("<b>"));
    shown.emailClicked(QString::fromStdString(forged.email));
    shown.emailClicked("wang@example.com?bcc=spy@example.com");
    shown.emailClicked("");
    // Still the one URL from the click above: the address with markup, the one with a query and
    // the empty one opened nothing.
    EXPECT_EQ(1, shell.urls.size());
}

// In a narrow row the address is elided to the row's width; the link keeps it whole.
TEST_F(OrgInfoAboutCardTest, aLongAddressIsElidedInsideItsRow)
{
    Orvan::MemberInfo member;
    member.email = "zhang.wei.product.department@xinghe.example.com";
    QWidget panel;
    panel.setFixedWidth(180);
    // The panel is the parent and deletes the row.
    auto* row = new ItemWidget(ItemWidget::Email, member, 23, 10, &panel);
    row->setGeometry(0, 0, 180, 23);
    panel.show();
    // Lets the pending show and layout events run, so the label has its final place and text when
    // it is measured.
    QCoreApplication::processEvents();
    const QRect label = row->valueLabel()->geometry();
    // QRect::right() is left + width - 1, so the last column of a row 180 wide is 179.
    EXPECT_LE(label.right(), 179);
    EXPECT_TRUE(row->valueLabel()->text().contains(QChar(0x2026)));
    EXPECT_TRUE(row->valueLabel()->text().contains("href=\"zhang.wei.product.department@xinghe.example.com\""));
    // Wide enough for the whole address. The text is fitted anew on a resize, so the ellipsis has
    // to go.
    row->resize(600, 23);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->valueLabel()->text().contains(QChar(0x2026)));
}

TEST_F(OrgInfoAboutCardTest, editButtonOnTheOwnCardHoversAndRefusesWhileOffline)
{
    CardTree t;
    // The user's own card with two groups, so there is a second row whose button can be clicked
    // without the first one being involved.
    t.card.init(&t.tree, ContactsFixture::kMe, true, 0, {OrgTestData::kBig, OrgTestData::kOthers});
    t.card.loadItems(false);
    t.tree.show();
    ASSERT_TRUE(t.card.delegate()->editEnabled);
    const QModelIndex first = t.tree.model()->index(0, 0);
    t.card.slotMouseInbtn(first);
    // The delegate remembers the hovered row as a persistent index, which follows the row when
    // others are inserted or removed.
    EXPECT_EQ(QPersistentModelIndex(first), t.card.delegate()->editHover);
    ovtest::saveScreenshot(t.tree.grab().toImage(), "card-org-edit");

    QSignalSpy edits(&t.card, &OrgInfoAboutCard::editOrgInfo);
    t.card.editBtnClicked(t.tree.model()->index(1, 0));
    ASSERT_EQ(1, edits.size());
    // The signal carries the member first and then the path, here a single name because row 1 is
    // the organisation itself.
    EXPECT_EQ("五百集团", edits.at(0).at(1).toStringList().join("|").toStdString());
    EXPECT_EQ(ContactsFixture::kMe, edits.at(0).at(0).value<Orvan::MemberInfo>().uid);
    t.card.editBtnClicked(t.tree.model()->index(0, 0, first)); // a detail row has no button
    EXPECT_EQ(1, edits.size());

    User::instance(false)->loggedIn = false;
    // Has to be set before the click, since the message box is answered from it while
    // editBtnClicked() runs.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    t.card.editBtnClicked(first);
    // No further signal: being offline stops the edit after the question and before the editor is
    // asked for.
    EXPECT_EQ(1, edits.size());
    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("您的Orvan处于离线状态，请登录再使用",
              MsgBoxAnswerer::instance().asked()[0].text.toStdString());
}

TEST_F(OrgInfoAboutCardTest, updateRefreshesTheDetailsOfTheEditedRows)
{
    CardTree t;
    t.card.init(&t.tree, ContactsFixture::kLiNa, false, 0, {OrgTestData::kOrder});
    t.card.loadItems(false);
    Orvan::MemberInfo edited;
    // Starts from the stored record, so the fields that aren't changed here keep their values in
    // the rebuilt rows.
    QtOrvanClient::instance()->OrgMngr()->GetMemberInfo(400005, edited);
    edited.telephone = "010-12345678";
    // Without custom data, 工号 and the fields after it in the first test disappear. The new
    // telephone takes its place between position and mail, which leaves five rows.
    edited.custom_data.clear();
    t.card.updateItems(edited);
    EXPECT_EQ("path:排序组/千人集团|组织姓名：李娜|职务：产品经理|电话：010-12345678|邮箱：lina@example.com",
              t.details(t.row(0)).join("|").toStdString());
}

} // namespace

} // namespace org_info_about_card_test
