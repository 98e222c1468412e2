// The read statistics of one own group message, over a signed-in account
// whose group has five other members: the window opens only while some but
// not all have read, lists both sides with their counts, and its member menu
// follows the roster and the login.
#include "client/conversation/GrpReadStatWnd.h"

#include "client/app/User.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/RoomMemb.h"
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
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace grp_read_stat_wnd_test {

namespace {

// install() runs during static initialisation, before any test starts. The suite signs in and out
// through this one pointer.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60271;

class GrpReadStatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // A failed ASSERT returns from this function at once, so neither the seed nor the friend
        // model would then be set up. The sign-in has to come first because the seeding works on
        // the signed-in account.
        ASSERT_TRUE(account.signIn(*session, "13600006271", kMe, "周明"));
        seed = account.seedStandard();
        FriendModel::instance(true);
    }
    static void TearDownTestSuite()
    {
        delete FriendModel::instance(false);
        // The unique_ptr takes ownership of the User but frees it only at the end of the scope, so
        // the object still exists while signOut() runs.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    void SetUp() override
    {
        // The host owns its layout and the input, so the raw input pointer is valid just as long
        // as the host. A statistics window is parented to the host too, so one left open goes with
        // it.
        host.reset(new QWidget);
        host->setLayout(new QVBoxLayout);
        input = new ChatTextEdit(host.get());
        host->layout()->addWidget(input);
        host->setGeometry(100, 80, 600, 500);
        host->show();
    }

    // The message's read map as the messaging manager reads it.
    static std::map<uint32_t, bool> readMapOf(const std::string& msgId)
    {
        // An id that matches no message gives an empty map, not a failure. A test that needs real
        // entries therefore checks the size of the map first.
        for (const Orvan::RoomMsg& msg : account.roomMessages(seed.group))
            if (msg.id == msgId)
                return msg.member_read;
        return {};
    }
    static QStringList rows(QListView* view)
    {
        QStringList names;
        // Names come in row order, so comparing the result also checks the sorting. Each row must
        // hold a non-null RoomMemb pointer in its display data.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().value<RoomMemb*>()->name;
        return names;
    }
    // The name must be the object name of an existing QLabel below the window, because the lookup
    // result is dereferenced unchecked.
    static QString label(QWidget* wnd, const char* name) { return wnd->findChild<QLabel*>(name)->text(); }
    // Presses and releases a button over the named member's row; a menu that
    // opens is read and closed.
    static ovtest::ShownMenu clickRow(GrpReadStatWnd* wnd, QListView* view, const QString& name,
                                      Qt::MouseButton button)
    {
        int row = rows(view).indexOf(name);
        EXPECT_GE(row, 0) << name.toStdString();
        // visualRect() answers in viewport coordinates while the click is given in window
        // coordinates, hence the mapping. The list must therefore be a descendant of wnd.
        const QPoint pos =
            view->viewport()->mapTo(wnd, view->visualRect(view->model()->index(row, 0)).center());
        return ovtest::clickAndReadMenu(wnd, pos, button);
    }

    std::unique_ptr<QWidget> host;
    ChatTextEdit* input = nullptr;
    // Static because SetUpTestSuite() fills them once and all tests of the suite share them.
    // Changes a test makes to the account carry over to the next.
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
};

ovtest::ChatAccount GrpReadStatWndTest::account;
ovtest::ChatAccount::Seed GrpReadStatWndTest::seed;

TEST_F(GrpReadStatWndTest, opensOnlyWhileSomeButNotAllHaveRead)
{
    EXPECT_EQ(GrpReadStatWnd::showFor(host.get(), readMapOf(seed.groupNoneRead)), nullptr);
    EXPECT_EQ(GrpReadStatWnd::showFor(host.get(), readMapOf(seed.groupAllRead)), nullptr);
    EXPECT_EQ(GrpReadStatWnd::showFor(host.get(), {}), nullptr);
    // The refusals must leave no hidden window behind as a child of the host either.
    EXPECT_TRUE(host->findChildren<GrpReadStatWnd*>().isEmpty());
}

TEST_F(GrpReadStatWndTest, listsWhoHasReadAndWhoHasNotAtAFifthOfTheWindow)
{
    const std::map<uint32_t, bool> readMap = readMapOf(seed.groupTwoRead);
    // Five entries for the five other members: the own user has none. This also rules out the
    // empty map of an unknown id.
    ASSERT_EQ(readMap.size(), 5u);
    // A QPointer, because the window deletes itself on closing and the last check waits for the
    // pointer to become null.
    QPointer<GrpReadStatWnd> wnd = GrpReadStatWnd::showFor(host.get(), readMap);
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->parentWidget(), host.get());
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("消息阅读状态"));
    // A fifth of 600 by 500 is an offset of (120, 100), so a host at (100, 80) puts the window at
    // (220, 180). The host's position is read back in case the window system moved it.
    EXPECT_EQ(wnd->pos(), host->pos() + QPoint(600 / 5, 500 / 5));
    EXPECT_EQ(label(wnd, "readlabel"), QStringLiteral("已读：2"));
    EXPECT_EQ(label(wnd, "unreadlabel"), QStringLiteral("未读：3"));
    EXPECT_EQ(rows(wnd->findChild<QListView*>("readlabelList")),
              (QStringList{QStringLiteral("李娜"), QStringLiteral("王磊")}));
    EXPECT_EQ(rows(wnd->findChild<QListView*>("unreadlabelList")),
              (QStringList{QStringLiteral("陈静"), QStringLiteral("刘洋"), QStringLiteral("赵强")}));
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("GrpReadStatWnd"));

    // Shown again, both sides are built anew from the ids.
    wnd->hide();
    // Only the id list is shortened, so the label can drop from 2 to 1 only if showing reads the
    // ids again. The hide() before is needed because show() on a visible widget sends no show
    // event.
    wnd->readIds.pop_back();
    wnd->show();
    EXPECT_EQ(label(wnd, "readlabel"), QStringLiteral("已读：1"));
    EXPECT_EQ(rows(wnd->findChild<QListView*>("readlabelList")).size(), 1);

    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000)) << "Esc closes and deletes it";
}

TEST_F(GrpReadStatWndTest, aRightClickOpensTheMemberMenuAndALeftClickDoesNot)
{
    // Both recorders live to the end of the test, so they cover the menu actions and the double
    // click alike.
    ovtest::ChatOpenerRecorder chats;
    ovtest::ProfileCardRecorder cards;
    GrpReadStatWnd* wnd = GrpReadStatWnd::showFor(host.get(), readMapOf(seed.groupTwoRead));
    ASSERT_TRUE(wnd);
    auto* read = wnd->findChild<QListView*>("readlabelList");
    auto* unread = wnd->findChild<QListView*>("unreadlabelList");

    EXPECT_FALSE(clickRow(wnd, read, QStringLiteral("李娜"), Qt::LeftButton).shown);

    // 李娜 is a friend: no "加为好友"; 刘洋 is not.
    ovtest::ShownMenu friendMenu = clickRow(wnd, read, QStringLiteral("李娜"), Qt::RightButton);
    EXPECT_TRUE(friendMenu.shown);
    EXPECT_EQ(friendMenu.visible, (QStringList{"发送消息", "查看名片", "@ TA"}));
    EXPECT_TRUE(friendMenu.disabled.isEmpty());
    ovtest::ShownMenu strangerMenu = clickRow(wnd, unread, QStringLiteral("刘洋"), Qt::RightButton);
    EXPECT_EQ(strangerMenu.visible, (QStringList{"发送消息", "查看名片", "@ TA", "加为好友"}));

    // The actions go to the member pressed last.
    ovtest::menuAction(wnd, QStringLiteral("查看名片"))->trigger();
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].uid, seed.members[2]);
    ovtest::menuAction(wnd, QStringLiteral("发送消息"))->trigger();
    ovtest::menuAction(wnd, QStringLiteral("@ TA"))->trigger();
    EXPECT_EQ(ChatTextEdit::mentionIds(input), (std::vector<unsigned int>{seed.members[2]}));
    EXPECT_EQ(ChatTextEdit::mentionTexts(input), (std::vector<std::string>{"@刘洋 "}));

    // A double click opens the chat with the row's member.
    const QPoint pos = read->viewport()->mapTo(wnd, read->visualRect(read->model()->index(1, 0)).center());
    QTest::mouseDClick(wnd->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
    EXPECT_EQ(chats.singleChats, (std::vector<uint32_t>{seed.members[2], seed.members[1]}));
    wnd->close();
}

// Last: it signs the core out.
TEST_F(GrpReadStatWndTest, loggedOutTheMenuDisablesTheCardAndTheMention)
{
    // Nothing here signs in again, and GoogleTest runs tests in the order of definition by
    // default. A test that needs the login must stand above this one.
    User::instance(true)->offline();
    GrpReadStatWnd* wnd = GrpReadStatWnd::showFor(host.get(), readMapOf(seed.groupTwoRead));
    ASSERT_TRUE(wnd);
    ovtest::ShownMenu menu =
        clickRow(wnd, wnd->findChild<QListView*>("unreadlabelList"), QStringLiteral("赵强"), Qt::RightButton);
    EXPECT_TRUE(menu.shown);
    // The comparison is exact, so sending a message has to stay enabled while offline.
    EXPECT_EQ(menu.disabled, (QStringList{"查看名片", "@ TA"}));
    wnd->close();
}

} // namespace

} // namespace grp_read_stat_wnd_test
