/*
 * Drives one OrgView over an OrgModel filled from OrgTestData and checks what each click, menu
 * entry and command leads to. A test makes a row current and runs a slot or opens the row's menu.
 * The outcome is then read back as text: RecordingWindows collects requests to open windows,
 * MsgBoxAnswerer the message boxes, other recorders the profile cards and links. The view, the
 * tree and the model are made once per suite, so expanded rows, pins and memberships carry over
 * from test to test. The parameterised suite at the end runs commands while the organisation's
 * rows are rebuilt under an open menu or box.
 */
#include "client/contacts/OrgView.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgWindows.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/gui/MenuReader.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace org_view_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::OrgTestData;

// Runs during static initialisation, so the fixture is in place before a suite's set-up asks for
// the client.
ContactsFixture* const contacts = ContactsFixture::install();

// The main window's side of the organisation tree: what it was asked to open.
class RecordingWindows : public OrgWindows {
public:
    void openSingleChat(uint32_t uid) override { opened << QString("chat %1").arg(uid); }
    void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) override
    {
        // Records the number of ids, not the ids: "group 4002 of 1000" is 999 members plus the
        // user.
        opened << QString("group %1 of %2").arg(groupId).arg(uids.size());
    }
    void openGrpSendMsgWnd(uint32_t groupId) override { opened << QString("mass %1").arg(groupId); }
    void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) override
    {
        opened << QString("bulletin %1 %2").arg(QString::fromStdString(roomId), groupName);
    }
    void showRoomHistory(int roomType, const std::string& roomId) override
    {
        opened << QString("history %1 %2").arg(roomType).arg(QString::fromStdString(roomId));
    }
    void openOrgCard(uint32_t rootGroupId, const QString& name) override
    {
        opened << QString("org card %1 %2").arg(rootGroupId).arg(name);
    }
    void openGrpCard(uint32_t groupId, const QString& name) override
    {
        opened << QString("group card %1 %2").arg(groupId).arg(name);
    }
    void openRosterRequest(uint32_t uid) override { opened << QString("request %1").arg(uid); }
    void showOrgInvite(uint32_t orgId) override { opened << QString("invitations %1").arg(orgId); }

    // Returns the requests in call order, joined by "|", and empties the list, so a second call in
    // the same test reports only what came after the first.
    std::string take()
    {
        const std::string text = opened.join("|").toStdString();
        opened.clear();
        return text;
    }
    QStringList opened;
};

// The main window with its organisation tree, as its form has it.
class MainFrame : public BaseWnd {
public:
    MainFrame() : BaseWnd(nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        tree = new QTreeView(this);
        // The name is what the "#treeOrg" selector matches, both here and where a test replaces
        // the style sheet.
        tree->setObjectName("treeOrg");
        tree->setFrameShape(QFrame::NoFrame);
        tree->setStyleSheet("QTreeView#treeOrg::item { height: 36px; }");
        layout->addWidget(tree);
        resize(300, 620);
    }
    QTreeView* tree;
};

class OrgViewTest : public ::testing::Test {
protected:
    // OrgMenuTest inherits this, so it runs once for each of the two suites and sets the static
    // pointers anew. The model is not deleted in the tear-down: makeModel deletes the one left by
    // the earlier suite before it starts.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        QtOrvanClient* client = QtOrvanClient::instance();
        client->UsrMngr()->UpdateFriendList();
        // The friend list arrives asynchronously. Without the wait the member menus could still
        // offer to add someone who is a friend already.
        ASSERT_TRUE(ovtest::waitUntil([client] { return !client->UsrMngr()->GetFriendList().empty(); }));
        windows = new RecordingWindows;
        frame = new MainFrame;
        view = new OrgView(*windows);
        // setupUi creates the model, so it is handed over as the callback: makeModel must first
        // store the organisations and start its signal spy, or it could miss the removals it waits
        // for.
        model = OrgTestData::makeModel([] { view->setupUi(frame); });
        frame->show();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the view was given both the frame and the windows, so it goes
        // before them.
        delete view;
        delete frame;
        delete windows;
    }
    // Clears what an earlier test left in the shared recorders; an unused answer would otherwise
    // be given to the first box of this test.
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        windows->opened.clear();
        User::instance(false)->loggedIn = true;
    }
    // Runs even when an ASSERT ends the test early, so a test that logged the user out cannot
    // leave the next one offline.
    void TearDown() override { User::instance(false)->loggedIn = true; }

    // Looks the row up anew on each call. A plain QModelIndex does not follow its row, so fetch it
    // again after a pin or a refresh instead of keeping it.
    static QModelIndex groupIndex(uint32_t id) { return model->indexOfNode(model->findGroupNode(id)); }
    // The row of the member of group with that user id (or name for uid 0).
    static QModelIndex memberIndex(uint32_t group, uint32_t uid, const QString& name = QString())
    {
        // Members become child nodes only when their group is loaded, so the load has to come
        // before the search.
        model->loadGroup(group);
        for (NodeData* n : model->findGroupNode(group)->children) {
            // The cast is made for each child, subgroups included, but m is read only after the
            // flags have shown the node to be a member.
            auto* m = static_cast<OrgMemberNode*>(n);
            if (n->flags == kOrgMemberFlags && m->uid == uid && (name.isEmpty() || m->name == name))
                return model->indexOfNode(n);
        }
        // No match gives an invalid index, which on() reports as a failure.
        return QModelIndex();
    }
    // Makes the row current and runs the command.
    static void on(const QModelIndex& index, void (OrgView::*command)())
    {
        // A failed ASSERT returns from this helper only: the command is skipped and the test goes
        // on to its next line.
        ASSERT_TRUE(index.isValid());
        // The commands take no argument and act on the current row, so it has to be set first.
        view->tree()->setCurrentIndex(index);
        (view->*command)();
    }
    // The menu opened on the row: its visible entries ("-" for a separator,
    // "~" before a disabled one).
    static std::string menuOf(const QModelIndex& index)
    {
        view->tree()->setCurrentIndex(index);
        std::string text;
        // The driver must exist before the signal is emitted. Its callback reads the entries while
        // the menu is open and hides it, which lets the emit below return with the text filled in.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* popup) {
            QStringList entries;
            for (const QAction* action : static_cast<Menu*>(popup)->actions()) {
                if (action->isVisible())
                    entries << (action->isSeparator() ? "-"
                                                      : (action->isEnabled() ? "" : "~") + action->text());
            }
            text = entries.join("|").toStdString();
            popup->hide();
        });
        // The signal's point is in viewport coordinates, as is visualRect, so no mapping is
        // needed.
        emit view->tree()->customContextMenuRequested(view->tree()->visualRect(index).center());
        return text;
    }
    // The boxes shown since the last clear, in order, each as "title:text".
    static std::string asked()
    {
        QStringList texts;
        for (const auto& question : MsgBoxAnswerer::instance().asked())
            texts << question.title + ":" + question.text;
        return texts.join("|").toStdString();
    }

    static RecordingWindows* windows;
    static MainFrame* frame;
    static OrgView* view;
    static OrgModel* model;
};

RecordingWindows* OrgViewTest::windows = nullptr;
MainFrame* OrgViewTest::frame = nullptr;
OrgView* OrgViewTest::view = nullptr;
OrgModel* OrgViewTest::model = nullptr;

TEST_F(OrgViewTest, clickLoadsAndOpensAGroupOnceAndClosesItAgain)
{
    const QModelIndex big = groupIndex(OrgTestData::kBig);
    view->slotTreeClicked(big);
    EXPECT_TRUE(view->tree()->isExpanded(big));
    // The child's address is kept to show that closing the group does not make its nodes again.
    const NodeData* first = model->findGroupNode(OrgTestData::kBig)->children.at(0);
    view->slotTreeClicked(big);
    EXPECT_FALSE(view->tree()->isExpanded(big));
    EXPECT_EQ(first, model->findGroupNode(OrgTestData::kBig)->children.at(0));
    view->slotTreeClicked(model->index(0, 0)); // the invitation row does nothing on a click
    EXPECT_FALSE(view->tree()->isExpanded(model->index(0, 0)));
}

TEST_F(OrgViewTest, memberRowsTakeTheStyleSheetHeightAndFollowItsChange)
{
    QTreeView* tree = view->tree();
    for (uint32_t id : {OrgTestData::kBig, OrgTestData::kOrder}) {
        // A click toggles, so a group that an earlier test left open must not be clicked. The
        // organisation comes before its department, whose row lies inside it.
        if (!tree->isExpanded(groupIndex(id)))
            view->slotTreeClicked(groupIndex(id));
    }
    const QModelIndex order = groupIndex(OrgTestData::kOrder);
    const QModelIndex first = memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa);
    const QModelIndex last = model->index(model->rowCount(order) - 1, 0, order);
    ASSERT_TRUE(first.isValid() && last.isValid() && first != last);
    // The tree lays itself out again from the event loop, so pending events are processed before
    // measuring.
    const auto heights = [&] {
        QCoreApplication::processEvents();
        return std::vector<int>{tree->visualRect(order).height(), tree->visualRect(first).height(),
                                tree->visualRect(last).height()};
    };
    // The group row stays at 30 whatever the style sheet says; only the two member rows take the
    // item height.
    EXPECT_EQ((std::vector<int>{30, 36, 36}), heights());
    tree->setStyleSheet("QTreeView#treeOrg::item { height: 44px; }");
    EXPECT_EQ((std::vector<int>{30, 44, 44}), heights());
    // Puts back the frame's own height, since later tests use the same tree.
    tree->setStyleSheet("QTreeView#treeOrg::item { height: 36px; }");
    EXPECT_EQ((std::vector<int>{30, 36, 36}), heights());
}

TEST_F(OrgViewTest, doubleClickOpensInvitationsChatsAndPendingMembersCards)
{
    ovtest::ProfileCardRecorder cards;
    view->slotTreeDblClk(model->index(0, 0));
    view->slotTreeDblClk(memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa));
    // A double click on a group asks for nothing: the text below holds only the invitation and the
    // chat.
    view->slotTreeDblClk(groupIndex(OrgTestData::kOrder));
    EXPECT_EQ("invitations 0|chat 10002", windows->take());
    view->slotTreeDblClk(memberIndex(OrgTestData::kOrder, 0));
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(0u, cards.cards[0].uid);
    EXPECT_EQ(OrgTestData::kOrder, cards.cards[0].groupId);
    // A pending member is identified by the invitation id in the upper 32 bits with the lower half
    // zero. The cast comes first because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(uint64_t(400009) << 32, cards.cards[0].memberId);
}

TEST_F(OrgViewTest, groupMenusFollowRightsRestrictionAndPresence)
{
    // Restricted and not administered by the user: announcement, mass message and group chat are
    // all absent. As administrator of a restricted organisation the user gets the first two, and
    // the group chat only where there is no restriction.
    EXPECT_EQ("组织信息|置顶组织|-|退出组织", menuOf(groupIndex(OrgTestData::kRestricted)));
    EXPECT_EQ("发布公告|群发消息|-|组织信息|置顶组织|-|退出组织",
              menuOf(groupIndex(OrgTestData::kRestrictedAdmin)));
    EXPECT_EQ("发布公告|群发消息|创建群聊|-|组织信息|置顶组织|-|退出组织",
              menuOf(groupIndex(OrgTestData::kBig)));
    // The next line needs the row of a department inside this organisation.
    model->loadGroup(OrgTestData::kBig);
    EXPECT_EQ("发布公告|群发消息|创建群聊|置顶分组|分组信息", menuOf(groupIndex(OrgTestData::kNineHundred)));
    // Offline, the entries for announcing, creating a chat, pinning and quitting stay visible but
    // disabled; mass message and information remain enabled.
    User::instance(false)->loggedIn = false;
    EXPECT_EQ("~发布公告|群发消息|~创建群聊|-|组织信息|~置顶组织|-|~退出组织",
              menuOf(groupIndex(OrgTestData::kBig)));
    EXPECT_EQ("~发布公告|群发消息|~创建群聊|~置顶分组|分组信息",
              menuOf(groupIndex(OrgTestData::kNineHundred)));
}

TEST_F(OrgViewTest, memberMenusDependOnTheRowKindAndFriendship)
{
    EXPECT_EQ("查看名片", menuOf(memberIndex(OrgTestData::kBig, ContactsFixture::kMe)));
    // 李娜 is a friend, so the entry to add her is missing while the separator before it stays,
    // hence the "-" at the end.
    EXPECT_EQ("发送消息|发送电子邮件|-|查看名片|消息记录|-",
              menuOf(memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa)));
    model->loadGroup(OrgTestData::kBig);
    EXPECT_EQ("发送消息|发送电子邮件|-|查看名片|消息记录|-|加为好友",
              menuOf(memberIndex(OrgTestData::kThousand, 20001)));
    // Invited but with an account: the user can repeat the invitation or add the person. The
    // unregistered invitee below has uid 0 and gets the card only.
    EXPECT_EQ("查看名片|邀请加入组织|-|加为好友",
              menuOf(memberIndex(OrgTestData::kOrder, ContactsFixture::kYangFan)));
    EXPECT_EQ("查看名片", menuOf(memberIndex(OrgTestData::kOrder, 0)));
    User::instance(false)->loggedIn = false;
    EXPECT_EQ("查看名片|~邀请加入组织|-|~加为好友",
              menuOf(memberIndex(OrgTestData::kOrder, ContactsFixture::kYangFan)));
}

TEST_F(OrgViewTest, groupChatsKeepToTheirLimits)
{
    model->loadGroup(OrgTestData::kBig);
    model->loadGroup(OrgTestData::kOthers);
    // One answer is enough for the three commands: only the first shows a box. The 1000 ids of the
    // second are exactly at the limit, and the third has one other person, so it opens a single
    // chat.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    on(groupIndex(OrgTestData::kThousand), &OrgView::slotGroupChat);    // 1001 ids with the user
    on(groupIndex(OrgTestData::kNineHundred), &OrgView::slotGroupChat); // 1000 with the user
    on(groupIndex(OrgTestData::kPair), &OrgView::slotGroupChat);
    EXPECT_EQ("提示:不能创建1000人以上的群聊。", asked());
    EXPECT_EQ("group 4002 of 1000|chat 10002", windows->take());
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // 101 members and the user make 102, above the 100 allowed here. Answer 1 accepts the offer to
    // contact the administrator, which opens the organisation's card; answer 2 further down
    // declines it and opens nothing.
    on(groupIndex(OrgTestData::kHundred), &OrgView::slotGroupChat); // not an administrator
    on(groupIndex(OrgTestData::kFifty), &OrgView::slotGroupChat);
    EXPECT_EQ("提示:您没有权限创建超过100人的群聊。马上联系管理员？", asked());
    EXPECT_EQ("org card 5000 五百集团|group 5002 of 51", windows->take());
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(2);
    on(groupIndex(OrgTestData::kOthers), &OrgView::slotOrgChat);
    EXPECT_EQ("提示:只有管理员才能在根组织创建群聊，马上联系管理员？", asked());
    EXPECT_EQ("", windows->take());
    // The second argument replaces the limit of 1000.
    EXPECT_TRUE(view->createGroupChatFromGroup(OrgTestData::kBig, 3000));
    // Only the start of the number is compared: the two crowds give 1999, and the user and the few
    // named members bring it a little above 2000.
    EXPECT_EQ(0u, windows->take().find("group 4000 of 20"));
}

TEST_F(OrgViewTest, massMessagesNeedTwoToAThousandMembers)
{
    model->loadGroup(OrgTestData::kBig);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    on(groupIndex(OrgTestData::kBig), &OrgView::slotGrpSend); // above 2000 members
    // Exactly 1000 members pass here, although the same department is refused as a group chat,
    // where the user's own id makes 1001.
    on(groupIndex(OrgTestData::kThousand), &OrgView::slotGrpSend);
    on(groupIndex(OrgTestData::kNineHundred), &OrgView::slotGrpSend);
    // A single member is below the minimum of two and gets the "no members" text.
    on(groupIndex(OrgTestData::kPair), &OrgView::slotGrpSend);
    EXPECT_EQ("提示:该组人数已超过1000人，超过群发消息的上限人数。|提示:该组织/分组下没有成员，无法群发消息",
              asked());
    EXPECT_EQ("mass 4001|mass 4002", windows->take());
}

TEST_F(OrgViewTest, announcementsCardsAndMemberCommandsOpenTheirWindows)
{
    ovtest::ProfileCardRecorder cards;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    on(groupIndex(OrgTestData::kOthers), &OrgView::slotAnnounce);
    EXPECT_EQ("提示:只有管理员才能在根组织发布公告，马上联系管理员？", asked());
    on(groupIndex(OrgTestData::kBig), &OrgView::slotAnnounce);
    on(groupIndex(OrgTestData::kBig), &OrgView::slotOrgProfile);
    model->loadGroup(OrgTestData::kOthers);
    // The user does not administer this organisation either, but the question is asked for the
    // root only; a department's announcement opens at once.
    on(groupIndex(OrgTestData::kHundred), &OrgView::slotAnnounce);
    on(groupIndex(OrgTestData::kHundred), &OrgView::slotGrpInfo);
    const QModelIndex lina = memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa);
    on(lina, &OrgView::slotSingleChat);
    on(lina, &OrgView::slotMsgRecord);
    on(memberIndex(OrgTestData::kOrder, ContactsFixture::kYangFan), &OrgView::slotactAddFriend);
    on(lina, &OrgView::slotMembCard);
    // Room ids are computed, not written out. The two parts are joined by "|" and split again
    // below because the card of organisation 4000 is opened between them.
    const std::string bulletins = "bulletin " + IMBusinessMngr::GetBulletinRoomId(OrgTestData::kBig) +
                                  " 千人集团|" + "bulletin " +
                                  IMBusinessMngr::GetBulletinRoomId(OrgTestData::kHundred) + " 百人部";
    EXPECT_EQ("org card 5000 五百集团|" + bulletins.substr(0, bulletins.find('|')) +
                  "|org card 4000 千人集团|" + bulletins.substr(bulletins.find('|') + 1) +
                  "|group card 5001 百人部|chat 10002|history 1 " +
                  IMBusinessMngr::GetRoomIdForSingleChat(ContactsFixture::kLiNa) + "|request 10006",
              windows->take());
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(ContactsFixture::kLiNa, cards.cards[0].uid);
    EXPECT_EQ(OrgTestData::kOrder, cards.cards[0].groupId);
}

TEST_F(OrgViewTest, pinEntryStoresThePinAndMovesTheRow)
{
    const QModelIndex five = groupIndex(OrgTestData::kOthers);
    on(five, &OrgView::slotGrpTopMost);
    EXPECT_GT(QtOrvanClient::instance()->OrgMngr()->GetGroupTopmost(OrgTestData::kOthers), 0);
    // Looked up again, because pinning has moved the row and the index taken above may point at
    // another one.
    EXPECT_EQ(1, groupIndex(OrgTestData::kOthers).row()); // under the invitation row
    EXPECT_EQ("发布公告|群发消息|创建群聊|-|组织信息|取消置顶组织|-|退出组织",
              menuOf(groupIndex(OrgTestData::kOthers)));
    // The same command takes the pin off, which also restores the order of the rows for later
    // tests.
    on(groupIndex(OrgTestData::kOthers), &OrgView::slotGrpTopMost);
    EXPECT_EQ(0, QtOrvanClient::instance()->OrgMngr()->GetGroupTopmost(OrgTestData::kOthers));
}

TEST_F(OrgViewTest, mailGoesAsAMailtoLinkAndOnlyForASafeAddress)
{
    ovtest::ShellRecorder shell;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    on(memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa), &OrgView::slotEmail);
    on(memberIndex(OrgTestData::kOrder, ContactsFixture::kLiuYang), &OrgView::slotEmail); // no address
    // This address carries "?bcc=", which in a mailto link would start header fields. Neither a
    // link nor a box results: the one URL is 李娜's, and the two boxes come from the missing address
    // and the failed opening.
    on(memberIndex(OrgTestData::kOrder, ContactsFixture::kWangLei), &OrgView::slotEmail); // adds a header
    ASSERT_EQ(1, shell.urls.size());
    EXPECT_EQ("mailto:lina@example.com", shell.urls[0].toString().toStdString());
    // From here on opening a link fails, which leads to the box about mail software.
    shell.urlsOpen = false;
    on(memberIndex(OrgTestData::kOrder, ContactsFixture::kLiNa), &OrgView::slotEmail);
    EXPECT_EQ("提示:TA还没有设置邮箱，无法发送电子邮件。|提示:请安装邮箱软件，再使用此功能", asked());
}

TEST_F(OrgViewTest, treeLooksRight)
{
    // Starts from a closed tree so that the picture does not depend on which groups earlier tests
    // left open.
    view->tree()->collapseAll();
    for (uint32_t id : {OrgTestData::kBig, OrgTestData::kOrder}) {
        const QModelIndex index = groupIndex(id);
        if (!view->tree()->isExpanded(index))
            view->slotTreeClicked(index);
    }
    frame->resize(300, 560);
    // The picture is saved for looking at; nothing here compares it.
    ovtest::saveScreenshot(frame->grab().toImage(), "org-tree");
}

// The organisation refreshed as an organisation event refreshes it: its rows
// are made anew and the old nodes freed.
void refresh(uint32_t root, const char* name)
{
    emit QtOrvanClient::instance()->orgChanged(Orvan::DATA_CHANGED, root, std::string(name));
    // Lets work queued by the signal finish, so that the old nodes are gone when the caller goes
    // on.
    QCoreApplication::processEvents();
}

struct MenuCase {
    const char* name;
    uint32_t group;
    uint32_t member; // 0: the group's own row
    const char* entry;
    uint32_t root; // refreshed while the menu is open, and again while its box is
    const char* rootName;
    // How many boxes the command shows. It is also the number of answers queued, each of which
    // refreshes the organisation before it is given.
    int boxes;
    const char* firstQuestion;
    const char* opened;
};

// Inherits the suite set-up, so these cases run on a view and a model of their own, not on what
// the OrgViewTest tests left.
class OrgMenuTest : public OrgViewTest, public ::testing::WithParamInterface<MenuCase> {};

// The entry clicked in the menu of the row while the tree changes under it:
// the command acts on the row the menu was opened on and reads no freed node.
TEST_P(OrgMenuTest, commandsActOnTheRowChosenWhileTheTreeChanges)
{
    const MenuCase& c = GetParam();
    for (int i = 0; i < c.boxes; ++i)
        MsgBoxAnswerer::instance().setNextAnswer(1, [&c] { refresh(c.root, c.rootName); });
    // The refresh in the previous case made the rows anew, so the organisation is loaded again
    // before a row in it is looked up.
    model->loadGroup(c.root);
    const QModelIndex index = c.member ? memberIndex(c.group, c.member) : groupIndex(c.group);
    ASSERT_TRUE(index.isValid());
    // The callback refreshes the organisation while the menu is open, so the index taken above is
    // stale by the time the command runs.
    EXPECT_TRUE(ovtest::pickFromRowMenu(view->tree(), index, QString::fromUtf8(c.entry),
                                        [&c] { refresh(c.root, c.rootName); }));
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), c.boxes);
    // With no box expected there is no first element to read; the empty string matches the empty
    // firstQuestion of such a case.
    const QString first = c.boxes > 0 ? MsgBoxAnswerer::instance().asked()[0].text : QString();
    EXPECT_EQ(first.toStdString(), c.firstQuestion);
    EXPECT_EQ(c.opened, windows->take());
    // Holds after the quit case too, because the server refuses it and the organisation stays.
    EXPECT_TRUE(model->isRootGroup(OrgTestData::kOthers));
    EXPECT_TRUE(model->isRootGroup(OrgTestData::kBig));
}

// The last argument names the cases. GoogleTest accepts only letters, digits and underscores
// there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(
    Entries, OrgMenuTest,
    ::testing::Values(MenuCase{"memberChat", OrgTestData::kOrder, ContactsFixture::kLiNa, "发送消息",
                               OrgTestData::kBig, "千人集团", 0, "", "chat 10002"},
                      MenuCase{"organisationChatAsksTheAdministrator", OrgTestData::kOthers, 0, "创建群聊",
                               OrgTestData::kOthers, "五百集团", 1,
                               "只有管理员才能在根组织创建群聊，马上联系管理员？", "org card 5000 五百集团"},
                      // The server does not know the organisation: the refusal is the second box.
                      MenuCase{"quitNamesTheOrganisation", OrgTestData::kOthers, 0, "退出组织",
                               OrgTestData::kOthers, "五百集团", 2, "您确定要退出该组织“五百集团”吗？", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrgViewTest, quittingRemovesTheRowOnlyWhenTheServerAgrees)
{
    MsgBoxAnswerer::instance().setNextAnswer(1);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    on(groupIndex(OrgTestData::kOthers), &OrgView::slotExitOrg); // the server does not know it
    // ASSERT, not EXPECT, because the second element is read below.
    ASSERT_EQ(2, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("您确定要退出该组织“五百集团”吗？", MsgBoxAnswerer::instance().asked()[0].text.toStdString());
    // The refusal's wording is left open; only its presence is checked.
    EXPECT_FALSE(MsgBoxAnswerer::instance().asked()[1].text.isEmpty());
    EXPECT_TRUE(model->isRootGroup(OrgTestData::kOthers));
    // Declining the question keeps the organisation, and no second box follows.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    on(groupIndex(ContactsFixture::kRootGroup), &OrgView::slotExitOrg);
    EXPECT_TRUE(model->isRootGroup(ContactsFixture::kRootGroup));
    // Last: the user really leaves the development stack's organisation.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // This cannot be undone within the suite, so a new OrgViewTest test that needs this
    // organisation has to be defined above this one.
    on(groupIndex(ContactsFixture::kRootGroup), &OrgView::slotExitOrg);
    EXPECT_FALSE(model->isRootGroup(ContactsFixture::kRootGroup));
}

} // namespace

} // namespace org_view_test
