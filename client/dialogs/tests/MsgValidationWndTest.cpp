/*
 * Drives the validation window with clicks, client signals and a server stack, then checks row
 * widgets, invite models, the friend and organisation trees and the core's stored invitations
 * against each other. The suite builds shared singletons once, and the tests run on what earlier
 * ones left behind, so their order matters: the first counts the fixture's untouched invitations,
 * and the last finds no friend requests because the one before it cleared them. The login flag and
 * the recorded message boxes are reset before each test. Signals emitted by hand need the event
 * queue run before checking; changes that come from the server are waited for.
 */
#include "client/dialogs/MsgValidationWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendInviteModel.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/OrgInviteModel.h"
#include "client/contacts/OrgModel.h"
#include "client/dialogs/InviteItemWidget.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>

namespace msg_validation_wnd_test {

namespace {

using ovtest::ContactsFixture;

// Installed while globals are initialised, so the fixture is in place before the test bodies use
// its stack to invite and withdraw.
ContactsFixture* const contacts = ContactsFixture::install();
// Groups of the stack's organisation that the user is not in.
constexpr uint32_t kClientGroup = 1022;
// The refusal needs an invitation of its own, because the one for the client group has already
// been answered by then.
constexpr uint32_t kTestGroup = 1023;

// Builds an invitation that a test emits as a client signal itself, without passing through the
// stack. Only the group varies.
Orvan::OrgInvite orgInvite(uint32_t grpid, const std::string& group)
{
    Orvan::OrgInvite invite;
    invite.orgid = 900;
    invite.org_name = "外部组织";
    invite.grpid = grpid;
    invite.grp_name = group;
    invite.from_uid = ContactsFixture::kChenJing;
    invite.from_name = "陈静";
    invite.as_name = "伟伟";
    return invite;
}

class MsgValidationWndTest : public ::testing::Test {
protected:
    // The order counts: skin and user come first, and the two tree models are built only once the
    // core holds the friend list.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        users->UpdateFriendList();
        // The list arrives some time after UpdateFriendList returns. If it does not come, the
        // assertion leaves this function before the models are made.
        ASSERT_TRUE(ovtest::waitUntil([users] { return users->GetFriendList().size() >= 5; }));
        FriendModel::instance(true);
        OrgModel::instance(true);
    }
    static void TearDownTestSuite()
    {
        // instance(false) does not create a window, and deleting null does nothing, so this also
        // works when none is left.
        delete MsgValidationWnd::instance(false);
        delete FriendModel::instance(false);
        delete OrgModel::instance(false);
    }
    void SetUp() override
    {
        // asked() and the size checks count all recorded questions, so those of an earlier test
        // have to go.
        MsgBoxAnswerer::instance().clear();
        User::instance(false)->loggedIn = true;
        // Gives the existing window, rows included, or makes a new one after it was closed.
        wnd = MsgValidationWnd::instance(true);
    }
    // Runs even when a fatal assertion ends the offline test early, so the offline state does not
    // outlast it.
    void TearDown() override { User::instance(false)->loggedIn = true; }

    // The row's widget and its parts.
    static InviteItemWidget* row(int page, int index) { return MsgValidationWnd::instance(false)->rowWidget(page, index); }
    static QString text(QWidget* widget, const char* label) { return widget->findChild<QLabel*>(label)->text(); }
    static QPushButton* button(QWidget* widget, const char* name) { return widget->findChild<QPushButton*>(name); }
    // isVisibleTo(widget) tells whether a button would show if its row did, so this works with the
    // window hidden or the other page in front. With isVisible() a row on a hidden page would look
    // answered.
    static bool answered(InviteItemWidget* widget)
    {
        return !button(widget, "btnAccept")->isVisibleTo(widget) && !button(widget, "btnReject")->isVisibleTo(widget);
    }
    // The friend page's row of the user, or -1.
    static int friendRow(uint32_t uid)
    {
        // New requests are put on top and shift the others down, so tests look the index up
        // instead of fixing it.
        const FriendInviteModel* model = MsgValidationWnd::friendInviteModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(FriendInviteModel::UidRole).toUInt() == uid)
                return r;
        return -1;
    }
    // Clicks a button of the row with the row's page shown.
    static void press(InviteItemWidget* widget, const char* name)
    {
        // The mouse click needs a button that is really on screen, so the page matching the row's
        // kind is brought up first.
        MsgValidationWnd* wnd = MsgValidationWnd::instance(false);
        if (widget->kind() == InviteItemWidget::Friend)
            wnd->showFriendRequest(widget->id());
        else
            wnd->showOrgInvite(widget->id());
        QPushButton* target = button(widget, name);
        // A failure here returns from press() only; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(target->isVisible()) << name;
        ovtest::clickOn(target);
    }
    // Accepts the organisation row with the name dialog acted on by act.
    static void acceptOrg(InviteItemWidget* widget, std::function<void(QWidget*)> act)
    {
        // The driver has to exist before the click: the name dialog is modal, so press() does not
        // return until act has dealt with it.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, std::move(act));
        press(widget, "btnAccept");
        // Shows that the dialog did open; otherwise act would never have run and the test would
        // prove nothing.
        EXPECT_TRUE(driver.acted());
    }
    // Joins the questions as "title:text" with "|" between them, so one comparison checks their
    // number, order and wording. No question gives an empty string.
    static std::string asked()
    {
        QStringList texts;
        for (const auto& question : MsgBoxAnswerer::instance().asked())
            texts << question.title + ":" + question.text;
        return texts.join("|").toStdString();
    }
    // Called after a signal is emitted by hand, so that handlers waiting in the event queue have
    // run before the checks.
    static void deliver() { QCoreApplication::processEvents(); }
    // 陈静 invites the user into the group through the stack, which announces
    // it as it announces any; true once the invitation's row is on the page.
    static bool invitedInto(uint32_t group)
    {
        // Counted before inviting, since the row arrives later. With one row present, the wait
        // ends when there are two.
        const int rows = MsgValidationWnd::orgInviteModel()->rowCount();
        if (contacts->stack().inviteToGroup(ContactsFixture::kChenJing, ContactsFixture::kMe, group) != 0)
            return false;
        return ovtest::waitUntil([rows] { return MsgValidationWnd::orgInviteModel()->rowCount() == rows + 1; });
    }

    // Set again before each test. Once the window has been closed and deleted it points nowhere,
    // so the closing test goes back through instance().
    MsgValidationWnd* wnd = nullptr;
};

// The counts of two requests and one invitation are the fixture's starting state, so this has to
// run before the tests that add, answer or clear rows.
TEST_F(MsgValidationWndTest, rowsOfStoredInvitationsCarryTheirAnswerWidgets)
{
    EXPECT_EQ("验证消息", wnd->windowTitle());
    EXPECT_FALSE(wnd->isVisible()); // made by the model access, hidden
    EXPECT_EQ(MsgValidationWnd::friendInviteModel(), FriendInviteModel::current());
    EXPECT_EQ(MsgValidationWnd::orgInviteModel(), OrgInviteModel::current());
    ASSERT_EQ(2, MsgValidationWnd::friendInviteModel()->rowCount());
    const int yangFan = friendRow(ContactsFixture::kYangFan);
    ASSERT_GE(yangFan, 0);
    // Page 0 holds the friend requests, page 1 the organisation invitations.
    InviteItemWidget* request = row(0, yangFan);
    ASSERT_TRUE(request);
    EXPECT_EQ("杨帆", text(request, "inviteInfo"));
    EXPECT_EQ("附加消息：我是杨帆", text(request, "addtionalInfo"));
    // A friend request can only be accepted here, while an organisation invitation further down
    // offers refusal too.
    EXPECT_FALSE(button(request, "btnReject")->isVisibleTo(request));
    EXPECT_TRUE(button(request, "btnAccept")->isVisibleTo(request));
    EXPECT_FALSE(request->findChild<QLabel*>("avatar")->pixmap(Qt::ReturnByValue).isNull());

    ASSERT_EQ(1, MsgValidationWnd::orgInviteModel()->rowCount());
    InviteItemWidget* org = row(1, 0);
    ASSERT_TRUE(org);
    EXPECT_EQ(ContactsFixture::kPlatformGroup, org->id());
    EXPECT_EQ("陈静邀请您加入组织星河科技有限公司/.../平台组", text(org, "inviteInfo"));
    EXPECT_EQ("", text(org, "addtionalInfo"));
    EXPECT_TRUE(button(org, "btnReject")->isVisibleTo(org));

    // Id 0 is passed where only the page matters and no particular row is meant.
    wnd->showFriendRequest(0);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(0, wnd->findChild<QStackedWidget*>("stackedWidget")->currentIndex());
    EXPECT_TRUE(wnd->findChild<QPushButton*>("tabFriendCfm")->isChecked());
    ovtest::saveScreenshot(wnd->grab().toImage(), "validation-friends");
    wnd->showOrgInvite(ContactsFixture::kPlatformGroup);
    EXPECT_EQ(1, wnd->findChild<QStackedWidget*>("stackedWidget")->currentIndex());
    EXPECT_TRUE(wnd->findChild<QPushButton*>("tabOrgCfm")->isChecked());
    ovtest::saveScreenshot(wnd->grab().toImage(), "validation-organisations");
    // The tab buttons switch the pages.
    wnd->findChild<QPushButton*>("tabFriendCfm")->click();
    EXPECT_EQ(0, wnd->findChild<QStackedWidget*>("stackedWidget")->currentIndex());
}

TEST_F(MsgValidationWndTest, tabsDropTheRemindersOfTheirKind)
{
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    // Starts from an empty list, so the counts 2, 1 and 0 below come from the two reminders added
    // here.
    reminds->clearAll(false);
    reminds->addInviteRemind(RemindMsg::FriendRequests, ContactsFixture::kYangFan);
    reminds->addInviteRemind(RemindMsg::OrgInvites, ContactsFixture::kPlatformGroup);
    ASSERT_EQ(2, reminds->rowCount());
    // Switching to the organisation tab drops that kind alone; the check below makes sure the one
    // left is the friend reminder.
    wnd->findChild<QPushButton*>("tabOrgCfm")->click();
    ASSERT_EQ(1, reminds->rowCount());
    EXPECT_EQ(RemindMsg::FriendRequests, reminds->index(0).data().value<RemindMsg*>()->category);
    // Opening the page from code drops its reminders just as a click on the tab does.
    wnd->showFriendRequest(ContactsFixture::kYangFan);
    EXPECT_EQ(0, reminds->rowCount());
}

TEST_F(MsgValidationWndTest, offlineAnswersAndClearingChangeNothing)
{
    User::instance(false)->loggedIn = false;
    // One answer for each of the three attempts: accepting, refusing and clearing. Each brings up
    // the offline notice.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    press(row(0, 0), "btnAccept");
    press(row(1, 0), "btnReject");
    // Runs with the organisation page in front, as the press before it showed that page; the
    // stored invitation must survive.
    wnd->on_btnClear_clicked();
    const std::string offline = "提示:您的Orvan处于离线状态，请登录后再使用。";
    EXPECT_EQ(offline + "|" + offline + "|" + offline, asked());
    EXPECT_FALSE(answered(row(0, 0)));
    EXPECT_FALSE(answered(row(1, 0)));
    EXPECT_EQ(2, MsgValidationWnd::friendInviteModel()->rowCount());
    EXPECT_TRUE(QtOrvanClient::instance()->OrgMngr()->IsLocalOrgInvite(ContactsFixture::kPlatformGroup));
}

TEST_F(MsgValidationWndTest, closedNameDialogSendsNothingAndAFailedAnswerMarksTheRowInvalid)
{
    // A second invitation, which its group withdraws before it is answered.
    ASSERT_TRUE(invitedInto(kClientGroup));
    // The client keeps its row, as the count of 2 shows, so its later answer meets a server that
    // no longer has the invitation.
    contacts->stack().withdrawInvites(kClientGroup);
    ASSERT_EQ(2, MsgValidationWnd::orgInviteModel()->rowCount());
    // The newest invitation is on top, so index 0 is the client group and the platform group has
    // moved to 1.
    InviteItemWidget* stale = row(1, 0);
    ASSERT_TRUE(stale);
    EXPECT_EQ(kClientGroup, stale->id());
    EXPECT_EQ("陈静邀请您加入组织星河科技有限公司/.../客户端组", text(stale, "inviteInfo"));

    // Closing the dialog must leave four places untouched: the row's buttons, the model's handled
    // flag, the organisation tree and the core's store.
    acceptOrg(stale, [](QWidget* dialog) { dialog->close(); });
    EXPECT_FALSE(answered(stale));
    EXPECT_EQ(0, MsgValidationWnd::orgInviteModel()->index(0, 0).data(OrgInviteModel::HandledRole).toInt());
    EXPECT_EQ(2u, OrgModel::instance(false)->inviteGroup().invites.size()); // nothing answered
    EXPECT_TRUE(QtOrvanClient::instance()->OrgMngr()->IsLocalOrgInvite(kClientGroup));

    // Queued before the click, because the failed answer brings up a message box.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    acceptOrg(stale, [](QWidget* dialog) { dialog->findChild<QPushButton*>("btnOK")->click(); });
    EXPECT_TRUE(answered(stale));
    EXPECT_EQ("组织邀请失效", text(stale, "result"));
    // Recording began in SetUp, so a count of one also shows that closing the name dialog asked
    // nothing.
    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("提示", MsgBoxAnswerer::instance().asked()[0].title);
    EXPECT_FALSE(MsgBoxAnswerer::instance().asked()[0].text.isEmpty());
    // The invitation leaves the organisation tree all the same.
    EXPECT_EQ(1u, OrgModel::instance(false)->inviteGroup().invites.size());
    // The row itself stays in the model, marked as handled, although the tree has gone from two
    // invitations to one.
    EXPECT_TRUE(MsgValidationWnd::orgInviteModel()->index(0, 0).data(OrgInviteModel::HandledRole).toBool());

    // Refusing asks for no name; the server's refusal marks the row the same way.
    ASSERT_TRUE(invitedInto(kTestGroup));
    contacts->stack().withdrawInvites(kTestGroup);
    InviteItemWidget* refused = row(1, 0);
    ASSERT_EQ(kTestGroup, refused->id());
    // Drops the question from the failed acceptance, so the count of one below belongs to the
    // refusal.
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Uses press() and not acceptOrg(), whose driver would expect a name dialog.
    press(refused, "btnReject");
    EXPECT_EQ("组织邀请失效", text(refused, "result"));
    EXPECT_EQ(1, MsgBoxAnswerer::instance().asked().size());
}

// Emits the core's signals by hand, so the window's reaction is tested without any server
// exchange.
TEST_F(MsgValidationWndTest, friendEventsMarkAcceptedRowsAndRemoveWithdrawnOnes)
{
    const int huang = friendRow(ContactsFixture::kHuangYong);
    ASSERT_GE(huang, 0);
    Orvan::FriendInfo info;
    info.uid = ContactsFixture::kHuangYong;
    info.name = "黄勇";
    // Not an addition: nothing.
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_CHANGED, info, false);
    deliver();
    EXPECT_FALSE(answered(row(0, huang)));
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_ADDED, info, false);
    deliver();
    EXPECT_TRUE(answered(row(0, huang)));
    EXPECT_EQ("已同意", text(row(0, huang), "result"));
    // The accepted row is still listed, but a search for open requests no longer finds it.
    EXPECT_EQ(-1, MsgValidationWnd::friendInviteModel()->findUnhandled(ContactsFixture::kHuangYong));
    // Announces the reverse change; otherwise listeners would keep a friend that only the signal
    // above made up.
    emit QtOrvanClient::instance()->friendChanged(Orvan::DATA_REMOVED, info, false);

    // A new request while the window exists gets its row and widget on top.
    Orvan::FriendInvite invite;
    invite.uid = 9300;
    invite.name = "吴桐";
    emit QtOrvanClient::instance()->friendInvite(invite);
    deliver();
    // Two rows were there, the accepted one included, and the new request makes three.
    ASSERT_EQ(3, MsgValidationWnd::friendInviteModel()->rowCount());
    ASSERT_TRUE(row(0, 0));
    EXPECT_EQ(9300u, row(0, 0)->id());
    EXPECT_EQ("吴桐", text(row(0, 0), "inviteInfo"));
    emit QtOrvanClient::instance()->friendInviteDel({9300});
    deliver();
    // A withdrawn request loses its row, unlike an accepted one, which stays and shows its result.
    EXPECT_EQ(-1, friendRow(9300));
    EXPECT_EQ(2, MsgValidationWnd::friendInviteModel()->rowCount());
}

TEST_F(MsgValidationWndTest, acceptingAFriendRequestMakesAFriend)
{
    const int yangFan = friendRow(ContactsFixture::kYangFan);
    ASSERT_GE(yangFan, 0);
    InviteItemWidget* request = row(0, yangFan);
    press(request, "btnAccept");
    // The result is there as soon as the click returns. The friend list and the friend tree may
    // follow later, so both are waited for below.
    EXPECT_EQ("已同意", text(request, "result"));
    EXPECT_TRUE(answered(request));
    EXPECT_TRUE(MsgValidationWnd::friendInviteModel()->index(yangFan, 0).data(FriendInviteModel::HandledRole).toBool());
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    EXPECT_TRUE(ovtest::waitUntil([users] {
        for (const Orvan::FriendInfo& info : users->GetFriendList())
            if (info.uid == ContactsFixture::kYangFan)
                return true;
        return false;
    }));
    EXPECT_TRUE(ovtest::waitUntil([] { return FriendModel::instance(false)->findFriend(ContactsFixture::kYangFan); }));
}

TEST_F(MsgValidationWndTest, okAtOnceAcceptsAnOrganisationInvitation)
{
    const int rows = MsgValidationWnd::orgInviteModel()->rowCount();
    InviteItemWidget* platform = nullptr;
    // Searched by id, because invitations from an earlier test sit above the platform group's.
    for (int r = 0; r < rows; ++r)
        if (row(1, r)->id() == ContactsFixture::kPlatformGroup)
            platform = row(1, r);
    ASSERT_TRUE(platform);
    // Closing the name dialog leaves the stored invitation unanswered.
    acceptOrg(platform, [](QWidget* dialog) { dialog->close(); });
    EXPECT_FALSE(answered(platform));
    EXPECT_TRUE(QtOrvanClient::instance()->OrgMngr()->IsLocalOrgInvite(ContactsFixture::kPlatformGroup));
    acceptOrg(platform, [](QWidget* dialog) { dialog->findChild<QPushButton*>("btnOK")->click(); });
    EXPECT_EQ("已同意", text(platform, "result"));
    // A successful answer shows no message box, unlike the failed one.
    EXPECT_EQ("", asked());
    EXPECT_FALSE(QtOrvanClient::instance()->OrgMngr()->IsLocalOrgInvite(ContactsFixture::kPlatformGroup));
    // Holds only because the client and test group invitations were already answered by the
    // earlier test.
    EXPECT_TRUE(OrgModel::instance(false)->inviteGroup().invites.empty());
}

TEST_F(MsgValidationWndTest, clearingTheFriendPageLeavesTheOrganisationPage)
{
    // A stored invitation: the organisation tree reads the stored ones again
    // at each change of the organisation.
    ASSERT_TRUE(invitedInto(kClientGroup));
    const std::string longName(60, 'x');
    // Emitted after the stored invitation has its row, so this one lands at index 0.
    emit QtOrvanClient::instance()->orgInvite(orgInvite(7778, longName));
    Orvan::FriendInvite invite;
    invite.uid = 9301;
    invite.name = "郑和";
    emit QtOrvanClient::instance()->friendInvite(invite);
    deliver();
    const int orgRows = MsgValidationWnd::orgInviteModel()->rowCount();
    ASSERT_GE(orgRows, 1);
    // A long group name is cut with an ellipsis; the tool tip has it whole.
    ASSERT_EQ(7778u, row(1, 0)->id());
    EXPECT_TRUE(text(row(1, 0), "inviteInfo").endsWith(QChar(0x2026)));
    EXPECT_TRUE(row(1, 0)->findChild<QLabel*>("inviteInfo")->toolTip().endsWith(QString::fromStdString(longName)));
    ASSERT_GE(MsgValidationWnd::friendInviteModel()->rowCount(), 1);
    ASSERT_FALSE(FriendModel::instance(false)->invites().empty());
    // Clearing concerns the page in front, and the button must be visible for the click.
    wnd->showFriendRequest(0);
    ovtest::clickOn(wnd->findChild<QPushButton*>("btnClear"));
    EXPECT_EQ(0, MsgValidationWnd::friendInviteModel()->rowCount());
    EXPECT_TRUE(FriendModel::instance(false)->invites().empty());
    // Clearing has to empty three places: the page's rows, the friend tree and the core's own
    // list.
    EXPECT_TRUE(QtOrvanClient::instance()->UsrMngr()->GetFriendInviteList().empty());
    EXPECT_EQ(orgRows, MsgValidationWnd::orgInviteModel()->rowCount());
    EXPECT_FALSE(OrgModel::instance(false)->inviteGroup().invites.empty());
}

TEST_F(MsgValidationWndTest, closingDeletesTheWindowWithItsLists)
{
    wnd->showFriendRequest(0);
    // Becomes null when the window is destroyed. Deletion comes after close() returns, hence the
    // wait.
    QPointer<MsgValidationWnd> closed(wnd);
    wnd->close();
    EXPECT_TRUE(ovtest::waitUntil([&closed] { return closed.isNull(); }));
    EXPECT_EQ(nullptr, MsgValidationWnd::instance(false));
    EXPECT_EQ(nullptr, FriendInviteModel::current());
    EXPECT_EQ(nullptr, OrgInviteModel::current());
    // The next access builds them again from the stored invitations.
    EXPECT_EQ(0, MsgValidationWnd::friendInviteModel()->rowCount());
    // Asking for the model just above made a new window, which the suite's teardown deletes.
    EXPECT_TRUE(MsgValidationWnd::instance(false));
}

} // namespace

} // namespace msg_validation_wnd_test
