// The main window of a login through the real core client, signed in against
// the loopback management and IM servers: its place and size, the tabs and
// the tool buttons each shows, the offline guard, the signature edit and what
// reaches the IM server, and the keys it handles.
#include "client/app/MainWnd.h"

#include "client/app/BulletinWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/PYSearchView.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "client/dialogs/AddFriendWnd.h"
#include "client/dialogs/CreateOrgWindow.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/ScreenCaptureTool.h"
#include "client/framework/SearchBarWidget.h"
#include "client/framework/Skin.h"
#include "client/framework/UserFolders.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/RoomInviteWnd.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace main_wnd_test {

namespace {

// This initialiser runs at namespace scope, ahead of the cases below, so the client is installed
// before any fixture signs in. The pointer is shared by all of them; SetUp and TearDown keep each
// login to its own case.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The order matters: shownToolButtons() walks this array, and the lists it is compared with must
// name the buttons in the same order, for example btnTools, btnNewRoom, btnAddFriend on the
// friends tab.
const char* const kToolButtons[] = {"btnTools",  "btnMsgMgr",    "btnNewRoom", "btnNewOrg",
                                    "btnOrgMgr", "btnAddFriend", "btnCreateLw"};

// A fresh account signed in for each case and its main window shown; the
// window, the session and the login go at the end.
class MainWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // gtest builds a new fixture object for each case, so the counter has to be static to go
        // on counting. The first case gets uid 41001 and an account ending in 1001, the second
        // 41002 and 1002.
        static int accounts = 0;
        ++accounts;
        myUid = 41000 + accounts;
        ASSERT_TRUE(session->signIn("1370000" + std::to_string(1000 + accounts), myUid, "周芷若"));
        // Several cases check that nothing was asked, or an exact number of questions, so they
        // must start from an empty record.
        MsgBoxAnswerer::instance().clear();
        // Taken before the window exists, so that whatever the window itself sends counts towards
        // this case.
        sentBefore = allSignaturesSent();
        wnd = new MainWnd();
        wnd->show();
        ASSERT_TRUE(ovtest::waitExposed(wnd));
    }
    void TearDown() override
    {
        // deleteLater() only queues the deletion. The QPointer turns null when the window has
        // really been destroyed, and the wait lets the event loop get there.
        QPointer<MainWnd> gone(wnd);
        wnd->deleteLater();
        EXPECT_TRUE(ovtest::waitFor([&] { return gone.isNull(); }, 10000));
        // Takes over the User object that instance(false) returns. It is deleted when this
        // function's scope ends, which is after signOut() below has run and well after the window
        // has gone.
        std::unique_ptr<User> user(User::instance(false));
        session->signOut();
    }

    // Finds a descendant of the main window by object name at any depth. A function that returns a
    // value cannot use ASSERT, so a miss is reported with its name and null is still returned.
    template <typename T> T* child(const char* name) const
    {
        T* found = wnd->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QStringList shownToolButtons() const
    {
        QStringList shown;
        for (const char* name : kToolButtons) {
            // isVisibleTo() asks whether the button is hidden relative to the window, so the
            // answer does not depend on the state of the window itself.
            if (child<QPushButton>(name)->isVisibleTo(wnd))
                shown << name;
        }
        return shown;
    }
    // The click is delivered before this returns. The current tab and the tool bar can be checked
    // at once, while the page may still be sliding.
    void pressTab(const char* name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // A slide is recognised by an animation group among the descendants of the stack; the pointer
    // converts to bool, so no group means that the page is at rest.
    bool sliding() const { return child<QStackedWidget>("tabStacked")->findChild<QSequentialAnimationGroup*>(); }
    // The signature typed into the edit and finished with Return.
    void typeSignature(const QString& text) const
    {
        // Pressing the button puts the edit in its place. The old text is then removed, and the
        // new one arrives as single key presses, so the length limit of the edit applies to it. An
        // empty text leaves the edit empty before Return.
        QTest::mouseClick(child<QPushButton>("btnSign"), Qt::LeftButton);
        auto* edit = child<QLineEdit>("editSign");
        EXPECT_TRUE(edit->isVisible());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The signatures this case sent to the IM server.
    size_t signaturesSent() const { return allSignaturesSent() - sentBefore; }
    // Counts over everything the server has recorded, which is why signaturesSent() subtracts the
    // starting value. Other "user" requests lack the action/signature element and add nothing.
    static size_t allSignaturesSent()
    {
        size_t n = 0;
        for (const ovtest::XmlElement& e : session->im().receivedNamed("iq", "user"))
            n += e.find("action/signature") ? 1 : 0;
        return n;
    }

    // Cases that play a profile update put this uid in it, so that the update concerns the
    // signed-in user.
    uint32_t myUid = 0;
    size_t sentBefore = 0;
    // Created in SetUp without a parent and handed to deleteLater() in TearDown; a case must not
    // delete it.
    MainWnd* wnd = nullptr;
};

TEST_F(MainWndTest, opensAtTheRightEdgeOfTheScreenNoNarrowerThan286AndNoWiderThan553)
{
    EXPECT_EQ(QStringLiteral("Orvan"), wnd->windowTitle());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, not the one after it. With an
    // available area 1920 wide that starts at 0 it is 1919, so the window is expected at x 1559, y
    // 10.
    EXPECT_EQ(QPoint(available.right() - 360, 10), wnd->pos());
    EXPECT_GE(wnd->width(), 286);
    EXPECT_GE(wnd->height(), 675);
    EXPECT_EQ(QSize(286, 675), wnd->minimumSize());
    EXPECT_EQ(553, wnd->maximumWidth());
    // QWidget::resize() keeps the size within the minimum and maximum, so 900 wide ends at 553,
    // and 100 by 100 further down ends at 286 by 675.
    wnd->resize(900, 700);
    EXPECT_EQ(553, wnd->width());
    wnd->resize(100, 100);
    EXPECT_EQ(QSize(286, 675), wnd->size());
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWndTest-main");
}

// The pointer over the own avatar rings it; the picture stays.
TEST_F(MainWndTest, theOwnAvatarUnderThePointerStillShowsThePicture)
{
    auto* avatar = child<QPushButton>("btnAvatar");
    // The picture for comparison has to be taken before the pointer moves onto the avatar.
    const QImage plain = avatar->grab().toImage();
    const QPoint centre = avatar->rect().center();
    QTest::mouseMove(avatar, centre);
    // underMouse() changes only when the enter event has been handled, so the second picture waits
    // for it.
    ASSERT_TRUE(ovtest::waitFor([&] { return avatar->underMouse(); }, 5000));
    const QImage hovered = avatar->grab().toImage();
    ovtest::saveScreenshot(hovered, "main-window-own-avatar-hovered");
    // Three points on the vertical middle line: the centre, halfway from there to the lower edge,
    // and 6 pixels below the top. In a button 60 high these are y 29, 43 and 6. The outermost
    // pixels, where a ring may be drawn, are not compared.
    for (const QPoint at : {centre, centre + QPoint(0, centre.y() / 2), QPoint(centre.x(), 6)})
        EXPECT_EQ(plain.pixelColor(at), hovered.pixelColor(at)) << at.x() << "," << at.y();
}

TEST_F(MainWndTest, theScreenCaptureKeepsItsStateInTheSignedInAccountsFolder)
{
    const QString account = QString::fromStdString(accountDir().string());
    // The folder ends with the account name and the settings file lies directly in it, so two
    // accounts do not share one capture state.
    EXPECT_TRUE(account.endsWith(QString::fromStdString(QtOrvanClient::instance()->GetAccount())));
    EXPECT_EQ(account + "/screencapture.ini", ScreenCaptureTool::settingsFile());
}

// A new user has no conversation and no organisation: each tab says so in
// place of a blank area, and the line goes once a row comes.
TEST_F(MainWndTest, aNewUsersSessionAndOrganisationTabsSayTheyAreEmpty)
{
    // With the organisation tab first, both presses are real changes of page: the window opens on
    // index 0, goes to 2 and comes back to 0.
    const struct {
        const char* tab;
        const char* view;
        int index;
    } rows[] = {{"tabOrg", "treeOrg", 2}, {"tabSession", "listSession", 0}};
    auto* stack = child<QStackedWidget>("tabStacked");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab);
        pressTab(row.tab);
        // Both conditions are needed. The index alone does not tell that the animation has ended,
        // and the checks and the picture below want the page at rest.
        ASSERT_TRUE(ovtest::waitFor([&] { return stack->currentIndex() == row.index && !sliding(); }, 10000));
        auto* view = child<QAbstractItemView>(row.view);
        auto* note = view->findChild<QLabel*>("emptyViewNote");
        ASSERT_NE(nullptr, note);
        // The note is only expected over an empty list, so this confirms the starting point before
        // its visibility means anything.
        ASSERT_EQ(0, view->model()->rowCount());
        EXPECT_TRUE(note->isVisible());
        EXPECT_FALSE(note->text().isEmpty());
        EXPECT_TRUE(view->rect().contains(note->geometry()));
        ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("main-empty-") + row.view);
    }
}

TEST_F(MainWndTest, eachTabShowsItsToolButtonsAndSlidesItsPageIn)
{
    struct Row {
        const char* tab;
        int index;
        QStringList shown;
    };
    // The session tab stands last because the window opens on it; the loop thus leaves it first
    // and returns to it at the end, and each press changes the page.
    const Row rows[] = {
        {"tabFriend", 3, {"btnTools", "btnNewRoom", "btnAddFriend"}},
        {"tabOrg", 2, {"btnTools", "btnNewOrg", "btnOrgMgr"}},
        {"tabbtnLitework", 1, {"btnTools", "btnCreateLw"}},
        {"tabSession", 0, {"btnTools", "btnMsgMgr", "btnNewRoom"}},
    };
    // No tab has been pressed yet: the tool bar must already match the session row when the window
    // opens.
    EXPECT_EQ(rows[3].shown, shownToolButtons());
    auto* stack = child<QStackedWidget>("tabStacked");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tab);
        pressTab(row.tab);
        // Tab, checked state and tool bar are compared straight after the press; only the page
        // itself is given time to slide in. Waiting for its end also lets the next row start from
        // rest.
        EXPECT_EQ(row.index, wnd->currentTab());
        EXPECT_TRUE(child<QPushButton>(row.tab)->isChecked());
        EXPECT_EQ(row.shown, shownToolButtons());
        EXPECT_TRUE(ovtest::waitFor([&] { return stack->currentIndex() == row.index && !sliding(); }, 10000));
    }
}

TEST_F(MainWndTest, pressingTheCurrentTabNeitherSlidesNorChangesTheToolBar)
{
    pressTab("tabFriend");
    // The first press is a real change and slides. Unless that slide has ended, the check after
    // the second press could not tell an old animation from a new one.
    ASSERT_TRUE(ovtest::waitFor([&] { return !sliding(); }, 10000));
    // A button the friends tab hides, shown by hand: a second press of the
    // tab must not set the tool bar again.
    child<QPushButton>("btnMsgMgr")->show();
    pressTab("tabFriend");
    EXPECT_FALSE(sliding());
    EXPECT_EQ(3, wnd->currentTab());
    EXPECT_TRUE(child<QPushButton>("btnMsgMgr")->isVisibleTo(wnd));
}

TEST_F(MainWndTest, escapeLeavesTheSearchResultsButNeverClosesTheWindow)
{
    // Page 0 holds the normal content, page 1 the search results.
    auto* results = child<QStackedWidget>("stackedWidget");
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(wnd->isVisible());

    // Typing into the search bar is enough to bring up the results; no Return is needed.
    QTest::keyClicks(child<SearchBarWidget>("mainSearch")->edit(), QStringLiteral("zhou"));
    EXPECT_EQ(1, results->currentIndex());
    EXPECT_EQ(wnd->searchResultView(), results->currentWidget());
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_EQ(0, results->currentIndex());
    // The results are already left, so this Escape has nothing to undo and must still leave the
    // window open.
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(wnd->isVisible());
}

TEST_F(MainWndTest, onlineTheGuardedButtonsOpenTheirWindows)
{
    // The friends tab shows both buttons used here, btnAddFriend and btnNewRoom.
    pressTab("tabFriend");
    QTest::mouseClick(child<QPushButton>("btnAddFriend"), Qt::LeftButton);
    // Called with false, instance() does not create a window, so a pointer here proves that the
    // click did.
    AddFriendWnd* addFriend = AddFriendWnd::instance(false);
    ASSERT_NE(nullptr, addFriend);
    EXPECT_TRUE(addFriend->isVisible());
    addFriend->close();

    QTest::mouseClick(child<QPushButton>("btnNewRoom"), Qt::LeftButton);
    RoomInviteWnd* picker = RoomInviteWnd::instance(false);
    ASSERT_NE(nullptr, picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(QStringLiteral("创建群聊"), picker->windowTitle());
    auto* counter = picker->findChild<QLabel*>(QStringLiteral("labelNum"));
    ASSERT_NE(nullptr, counter);
    EXPECT_TRUE(counter->text().endsWith(QStringLiteral("/100"))) << counter->text().toStdString();
    picker->close();
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());
}

TEST_F(MainWndTest, theHistoryButtonShowsTheHistoryWindowEvenOffline)
{
    // The session tab, on which the window opens, shows this button, so no tab has to be pressed.
    // Unlike the guarded buttons it must ask nothing, which the last check confirms.
    User::instance(true)->offline();
    QTest::mouseClick(child<QPushButton>("btnMsgMgr"), Qt::LeftButton);
    MsgMgrWnd* history = MsgMgrWnd::instance(false);
    ASSERT_NE(nullptr, history);
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(QStringLiteral("消息管理器"), history->windowTitle());
    history->close();
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());
}

TEST_F(MainWndTest, aBulletinClickedInTheHistoryOpensItsDetailTitledByTheBulletin)
{
    Orvan::BulletinMsgDetail bulletin;
    bulletin.groupname = "明教";
    bulletin.title = "光明顶集会";
    bulletin.text = "各旗掌旗使速回光明顶。";
    bulletin.html = "<body><p>" + bulletin.text + "</p></body>";
    IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
    // The first member of the result is the message id. It is what links the sent bulletin to its
    // text block in the history and later to its detail window.
    const std::string msgId = im->SendBulletinHtml(5150, bulletin).first;
    ASSERT_FALSE(msgId.empty());

    MsgMgrWnd* history = MsgMgrWnd::instance(true);
    history->showRoom(Orvan::ROOM_TYPE_BULLETIN, IMBusinessMngr::GetBulletinRoomId(5150));
    history->show();
    MsgRecordBrowser* view = history->view();
    view->scrollToTop();
    // Grabbing renders the viewport on the spot, so the view has been painted before the rectangle
    // of the block is read.
    view->viewport()->grab();
    TxBlockData* block = nullptr;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        // Blocks without user data give null here. The kind is compared as well as the id, so only
        // the bulletin's own block is taken.
        if (data && data->kind == TxBulletinBlock && data->msgId == msgId)
            block = data;
    }
    ASSERT_NE(nullptr, block);
    const QPoint inside = block->rect.topLeft() + QPoint(10, 10);
    // The real pointer is moved to the point of the click too, so that code asking QCursor for the
    // position sees the same place as the mouse event.
    QCursor::setPos(view->viewport()->mapToGlobal(inside));
    ovtest::ViewMouse(*view).click(inside);

    // The main window's openers take the stored bulletin's title for the window.
    auto* detail = qobject_cast<BulletinDetailWnd*>(findBulletinWnd(msgId));
    ASSERT_NE(nullptr, detail);
    EXPECT_EQ(QStringLiteral("公告【光明顶集会】"), detail->windowTitle());
    detail->close();
    history->close();
}

TEST_F(MainWndTest, offlineTheGuardedButtonsOpenNothingAndSayWhy)
{
    User::instance(true)->offline();
    // Set up before the first click, since every blocked button raises a message box that needs an
    // answer.
    MsgBoxAnswerer::instance().arm(1, nullptr);
    for (const char* tab : {"tabSession", "tabFriend", "tabOrg"}) {
        pressTab(tab);
        for (const char* name : {"btnNewRoom", "btnAddFriend", "btnNewOrg", "btnOrgMgr"}) {
            // Each tab shows only some of the four buttons, and hidden ones are passed over.
            if (child<QPushButton>(name)->isVisibleTo(wnd))
                QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
        }
    }
    const auto asked = MsgBoxAnswerer::instance().asked();
    // One from the session tab (btnNewRoom), two from the friends tab (btnNewRoom, btnAddFriend)
    // and two from the organisation tab (btnNewOrg, btnOrgMgr) make five.
    ASSERT_EQ(5, asked.size());
    for (const auto& question : asked) {
        EXPECT_EQ(QStringLiteral("提示"), question.title);
        EXPECT_EQ(QStringLiteral("您的Orvan处于离线状态，请登录再使用"), question.text);
    }
    EXPECT_EQ(nullptr, AddFriendWnd::instance(false));
    EXPECT_EQ(nullptr, CreateOrgWindow::instance(false));
    EXPECT_EQ(nullptr, ManageOrgWindow::instance(false));
    EXPECT_EQ(nullptr, RoomInviteWnd::instance(false));
}

TEST_F(MainWndTest, theSignatureShowsAmpersandsDoubledAndLineFeedsAsBlanks)
{
    Orvan::UserInfo me;
    me.uid = myUid;
    me.name = "周芷若";
    me.signature = "a&b\nc";
    // Emitted by hand as if the profile had arrived. In a button's text a single & marks a
    // shortcut and is not drawn, so it must be doubled: "a&b\nc" becomes "a&&b c".
    emit QtOrvanClient::instance()->userInfoUpdate(me, 0);
    auto* sign = child<QPushButton>("btnSign");
    EXPECT_TRUE(ovtest::waitFor([&] { return sign->text() == QStringLiteral("a&&b c"); }, 10000))
        << sign->text().toStdString();
    // An empty signature must not leave a blank button; the invitation to edit takes its place.
    me.signature.clear();
    emit QtOrvanClient::instance()->userInfoUpdate(me, 0);
    EXPECT_TRUE(ovtest::waitFor([&] { return sign->text() == QStringLiteral("编辑个性签名"); }, 10000));
}

TEST_F(MainWndTest, theSignatureEditTakesThirtyCharactersAndSendsOnlyAChange)
{
    // Requests reach the server in order: each count below, taken once a
    // later change has arrived, shows that the unchanged text sent nothing.
    typeSignature(User::instance(true)->signature);
    // Page 0 carries the button. Return closes the edit even when the text has not changed.
    EXPECT_EQ(0, child<QStackedWidget>("signWidget")->currentIndex());
    typeSignature(QString(35, QChar('x')));
    EXPECT_EQ(QString(30, QChar('x')), User::instance(true)->signature);
    ASSERT_TRUE(ovtest::waitFor([&] { return signaturesSent() >= 1; }, 10000));
    EXPECT_EQ(1u, signaturesSent());
    // The button may shorten a long text with an ellipsis, U+2026. Once that is removed, what
    // remains must be the beginning of the thirty characters, however many fitted.
    EXPECT_TRUE(QString(30, QChar('x')).startsWith(child<QPushButton>("btnSign")->text().remove(QChar(0x2026))));

    // The same text again must send nothing. If it did, it would be the second signature to
    // arrive, and either the count or the check for "y" as the last text would fail.
    typeSignature(QString(30, QChar('x')));
    typeSignature(QStringLiteral("y"));
    ASSERT_TRUE(ovtest::waitFor([&] { return signaturesSent() >= 2; }, 10000));
    EXPECT_EQ(2u, signaturesSent());
    EXPECT_EQ("y", session->im().receivedNamed("iq", "user").back().find("action/signature")->text);
}

TEST_F(MainWndTest, aRefusedSignatureComesBackFromTheProfileAndCanBeSentAgain)
{
    // Kept before typing, because the edit overwrites the user's signature at once, without
    // waiting for the server's answer.
    const QString stored = User::instance(true)->signature;
    typeSignature(QStringLiteral("new words"));
    ASSERT_TRUE(ovtest::waitFor([&] { return signaturesSent() >= 1; }, 10000));
    EXPECT_EQ(QStringLiteral("new words"), User::instance(true)->signature);

    // Plays the server's refusal. The old text returns by way of the profile, which takes time,
    // hence the wait.
    emit QtOrvanClient::instance()->setSignature(Orvan::SERVER_ERROR);
    EXPECT_TRUE(ovtest::waitFor([&] { return User::instance(true)->signature == stored; }, 10000));
    const QString shown = stored.isEmpty() ? QStringLiteral("编辑个性签名") : stored;
    EXPECT_EQ(shown, child<QPushButton>("btnSign")->text());

    // The same words count as a change again only because the stored signature came back; had the
    // refused text stayed, this edit would be seen as unchanged and nothing would be sent.
    typeSignature(QStringLiteral("new words"));
    ASSERT_TRUE(ovtest::waitFor([&] { return signaturesSent() >= 2; }, 10000));
    EXPECT_EQ(2u, signaturesSent());
}

TEST_F(MainWndTest, loggedOutAFinishedSignatureEditIsNotSaved)
{
    User::instance(true)->offline();
    typeSignature(QStringLiteral("offline words"));
    // The edit still closes as usual; only the saving and the sending are left out.
    EXPECT_EQ(0, child<QStackedWidget>("signWidget")->currentIndex());
    EXPECT_NE(QStringLiteral("offline words"), User::instance(true)->signature);
    EXPECT_EQ(0u, signaturesSent());
}

} // namespace

} // namespace main_wnd_test
