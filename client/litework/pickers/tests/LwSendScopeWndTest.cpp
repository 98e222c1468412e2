// The member list of a work item over a signed-in account with five
// colleagues (two of them friends): its three modes, the clicks that hand a
// member back, the member menu and its rules, Escape.
#include "client/litework/pickers/LwSendScopeWnd.h"

#include "client/app/User.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/RoomMemb.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/gui/MenuReader.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lw_send_scope_wnd_test {

namespace {

// Initialised at namespace scope, so install() runs before the suite is set up; set-up signs in
// through this pointer and tear-down signs out through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The five ids run on without a gap, 60371 to 60375, and none is 0, the id the mode test uses for
// an entry that is counted but gets no row.
const uint32_t kMe = 60371;
const uint32_t kLiNa = kMe + 1;   // friend
const uint32_t kWangLei = kMe + 2; // friend
const uint32_t kLiuYang = kMe + 3;
const uint32_t kChenJing = kMe + 4;

// One emission of signal_LwMemClicked, its arguments in their order; wnd is for comparing with the
// window clicked, not for use once that window has closed.
struct Clicked {
    uint uid;
    QString name;
    LwSendScopeWnd* wnd;
};

class LwSendScopeWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006371", kMe, "周明"));
        const std::vector<std::pair<uint32_t, std::string>> colleagues = {
            {kLiNa, "李娜"}, {kWangLei, "王磊"}, {kLiuYang, "刘洋"}, {kChenJing, "陈静"}};
        account.addUsers(colleagues);
        // Only the first two become friends: the menu tests need kLiuYang and kChenJing outside
        // the roster to see the add-friend entry.
        account.addFriends({colleagues[0], colleagues[1]});
        account.writePhoto(kLiNa, QColor("#e57373"));
        account.writePhoto(kLiuYang, QColor("#81c784"));
        // The roster model is made by its first creating call, once.
        ASSERT_EQ(FriendModel::instance(false), nullptr);
        FriendModel* friends = FriendModel::instance(true);
        ASSERT_TRUE(friends);
        ASSERT_EQ(FriendModel::instance(false), friends);
        ASSERT_EQ(FriendModel::instance(true), friends);
    }
    static void TearDownTestSuite()
    {
        delete FriendModel::instance(false);
        // gone lives to the end of the function, so the User is deleted after signOut() has
        // returned, while the roster model goes before it.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // A window as a panel opens it.
    LwSendScopeWnd* open(int mode, const std::vector<uint>& ids)
    {
        // Ids and mode are set before the window is shown, because the list takes up its ids at a
        // show.
        auto* wnd = new LwSendScopeWnd(&host);
        wnd->setMemberIds(ids);
        wnd->listMode = mode;
        wnd->bringToFront();
        // The lambda captures the fixture without a context object; the window is a child of host,
        // a member of the fixture, so it goes with host at the latest.
        QObject::connect(wnd, &LwSendScopeWnd::signal_LwMemClicked,
                         [this](uint uid, QString name, LwSendScopeWnd* from) { clicked.push_back({uid, name, from}); });
        return wnd;
    }
    static QListView* list(LwSendScopeWnd* wnd) { return wnd->findChild<QListView*>(); }
    // Names in model order, so comparing them also checks the sorting. Each row's data is a
    // RoomMemb pointer used without a null check: a row without a member would crash, not fail.
    static QStringList rows(LwSendScopeWnd* wnd)
    {
        QStringList names;
        QAbstractItemModel* model = list(wnd)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().value<RoomMemb*>()->name;
        return names;
    }
    static QString label(LwSendScopeWnd* wnd) { return wnd->findChild<QLabel*>("ScopeUserCountLabel")->text(); }
    // The centre of the row in window coordinates; visualRect() gives viewport ones, hence the
    // mapping. A function that returns a value cannot use ASSERT, so an unknown name records a
    // failure and goes on with an invalid index, whose point belongs to no row.
    static QPoint rowPos(LwSendScopeWnd* wnd, const QString& name)
    {
        const int row = rows(wnd).indexOf(name);
        EXPECT_GE(row, 0) << name.toStdString();
        QListView* view = list(wnd);
        return view->viewport()->mapTo(wnd, view->visualRect(view->model()->index(row, 0)).center());
    }
    // Presses and releases a button over the member's row; a menu that opens
    // is read and closed.
    static ovtest::ShownMenu clickRow(LwSendScopeWnd* wnd, const QString& name, Qt::MouseButton button)
    {
        return ovtest::clickAndReadMenu(wnd, rowPos(wnd, name), button);
    }

    QWidget host;
    std::vector<Clicked> clicked;
    static ovtest::ChatAccount account;
};

ovtest::ChatAccount LwSendScopeWndTest::account;

// The label counts ids and the list shows members: in mode 2, three ids with one 0 give a count of
// 3 over two rows. Mode 1 has a label without a number. The last case passes kLiNa before
// kChenJing and expects them the other way round, so rows do not follow the order of the ids.
TEST_F(LwSendScopeWndTest, eachModeTitlesAndCountsItsListAndZeroIdsAreCountedNotListed)
{
    struct Case {
        int mode;
        std::vector<uint> ids;
        QString title;
        QString label;
        QStringList rows;
    };
    const Case cases[] = {
        {2, {kLiNa, 0, kLiuYang}, "阅读状态", "  3人已读", {"李娜", "刘洋"}},
        {0, {}, "谁能看", "  0人可见", {}},
        {0, {kChenJing, kWangLei}, "谁能看", "  2人可见", {"陈静", "王磊"}},
        {1, {kLiNa, kChenJing, 0}, "谁能看", "可@范围", {"陈静", "李娜"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Closing deletes the window, and the QPointer turns null when that happens; a plain
        // pointer would dangle and could not be waited on.
        QPointer<LwSendScopeWnd> wnd = open(c.mode, c.ids);
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_EQ(wnd->windowTitle(), c.title);
        EXPECT_EQ(label(wnd), c.label);
        EXPECT_EQ(rows(wnd), c.rows);
        EXPECT_GE(wnd->width(), 263);
        EXPECT_GE(wnd->height(), 400);
        if (c.mode == 2)
            ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("LwSendScopeWnd"));
        wnd->close();
        EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000)) << "closing deletes it";
    }
}

TEST_F(LwSendScopeWndTest, idsSetBeforeALaterShowTakeEffectThen)
{
    LwSendScopeWnd* wnd = open(0, {kLiNa});
    EXPECT_EQ(rows(wnd), QStringList{"李娜"});
    wnd->hide();
    // Set while hidden, and read right after show() with no wait between, so the refill has to be
    // done within the show. The new ids replace the old one: kLiNa is gone from the rows.
    wnd->setMemberIds({kLiuYang, kWangLei, kChenJing});
    wnd->show();
    EXPECT_EQ(label(wnd), QStringLiteral("  3人可见"));
    EXPECT_EQ(rows(wnd), (QStringList{"陈静", "刘洋", "王磊"}));
    wnd->close();
}

TEST_F(LwSendScopeWndTest, aLeftClickHandsTheMemberBackOnlyInTheMentionMode)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        clicked.clear();
        LwSendScopeWnd* wnd = open(mode, {kLiNa, kLiuYang});
        clickRow(wnd, QStringLiteral("刘洋"), Qt::LeftButton);
        // A click below the rows hits no member.
        QTest::mouseClick(wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          list(wnd)->mapTo(wnd, QPoint(20, list(wnd)->height() - 5)));
        if (mode == 1) {
            // One entry after two clicks shows that the click below the rows added none; ASSERT,
            // because the lines after it index the vector.
            ASSERT_EQ(clicked.size(), 1u);
            EXPECT_EQ(clicked[0].uid, kLiuYang);
            EXPECT_EQ(clicked[0].name, QStringLiteral("刘洋"));
            EXPECT_EQ(clicked[0].wnd, wnd);
        } else {
            EXPECT_TRUE(clicked.empty());
        }
        wnd->close();
    }
}

TEST_F(LwSendScopeWndTest, theMemberMenuActsOnThePressedMemberInEveryMode)
{
    ovtest::ChatOpenerRecorder chats;
    ovtest::ProfileCardRecorder cards;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        clicked.clear();
        // The recorders and clicked outlive the loop, so what mode 0 left would be counted again
        // in mode 2.
        chats.singleChats.clear();
        cards.cards.clear();
        LwSendScopeWnd* wnd = open(mode, {kLiNa, kLiuYang, kChenJing});

        // 李娜 is a friend: no "加为好友"; 刘洋 is not.
        const ovtest::ShownMenu friendMenu = clickRow(wnd, QStringLiteral("李娜"), Qt::RightButton);
        EXPECT_TRUE(friendMenu.shown);
        EXPECT_EQ(friendMenu.visible, (QStringList{"发送消息", "查看名片", "@ TA"}));
        EXPECT_TRUE(friendMenu.disabled.isEmpty());
        // This is the last right click, so the actions triggered below must act on kLiuYang and no
        // longer on the friend pressed before.
        const ovtest::ShownMenu strangerMenu = clickRow(wnd, QStringLiteral("刘洋"), Qt::RightButton);
        EXPECT_EQ(strangerMenu.visible, (QStringList{"发送消息", "查看名片", "@ TA", "加为好友"}));
        EXPECT_TRUE(clicked.empty()) << "a right click hands nobody back";

        // The menu has been closed by now; the window must remember the pressed member beyond the
        // menu's life for this to work.
        ovtest::menuAction(wnd, QStringLiteral("查看名片"))->trigger();
        ASSERT_EQ(cards.cards.size(), 1u);
        EXPECT_EQ(cards.cards[0].uid, kLiuYang);
        EXPECT_EQ(cards.cards[0].groupId, 0u);
        EXPECT_EQ(cards.cards[0].memberId, 0u);
        ovtest::menuAction(wnd, QStringLiteral("发送消息"))->trigger();
        ovtest::menuAction(wnd, QStringLiteral("@ TA"))->trigger();
        ASSERT_EQ(clicked.size(), 1u);
        EXPECT_EQ(clicked[0].uid, kLiuYang);
        EXPECT_EQ(clicked[0].name, QStringLiteral("刘洋"));
        EXPECT_EQ(clicked[0].wnd, wnd);

        // A double click opens the chat with the row's member.
        QTest::mouseDClick(wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           rowPos(wnd, QStringLiteral("陈静")));
        // In order of opening: kLiuYang from the menu's message entry, then kChenJing from the
        // double click, which goes by the row under the pointer and not by the member last
        // pressed.
        EXPECT_EQ(chats.singleChats, (std::vector<uint32_t>{kLiuYang, kChenJing}));
        wnd->close();
    }
}

TEST_F(LwSendScopeWndTest, addFriendOpensTheFriendRequestOfThePressedMember)
{
    LwSendScopeWnd* wnd = open(2, {kLiNa, kChenJing});
    clickRow(wnd, QStringLiteral("陈静"), Qt::RightButton);
    ovtest::menuAction(wnd, QStringLiteral("加为好友"))->trigger();
    // The request is a window of its own, not a child to be found from wnd, so it is looked for
    // among the top-level widgets.
    RosterRequestWnd* request = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<RosterRequestWnd*>(top))
            request = found;
    ASSERT_TRUE(request);
    // The one open for that member is raised again, not made anew.
    EXPECT_EQ(openRosterRequest(kChenJing), request);
    request->close();
    wnd->close();
}

TEST_F(LwSendScopeWndTest, escapeClosesAndDeletesTheWindow)
{
    QPointer<LwSendScopeWnd> wnd = open(1, {kLiNa});
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000));
}

// Last: it signs the user out.
TEST_F(LwSendScopeWndTest, loggedOutTheMenuDisablesTheCardAndTheMention)
{
    // The suite shares this User and nothing signs it in again, so a test placed after this one
    // would run logged out.
    User::instance(true)->offline();
    LwSendScopeWnd* wnd = open(0, {kLiuYang});
    const ovtest::ShownMenu menu = clickRow(wnd, QStringLiteral("刘洋"), Qt::RightButton);
    EXPECT_TRUE(menu.shown);
    EXPECT_EQ(menu.visible, (QStringList{"发送消息", "查看名片", "@ TA", "加为好友"}));
    // Disabled entries stay visible: all four are listed above for this non-friend, and the
    // message and add-friend entries remain enabled.
    EXPECT_EQ(menu.disabled, (QStringList{"查看名片", "@ TA"}));
    wnd->close();
}

} // namespace

} // namespace lw_send_scope_wnd_test
