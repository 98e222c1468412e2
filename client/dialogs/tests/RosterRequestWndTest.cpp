// Friend requests of a signed-in account with two friends among its
// colleagues: the window's pages, the request as the IM server receives it,
// the result event, and one window per user in a cascade.
#include "client/dialogs/RosterRequestWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace roster_request_wnd_test {

namespace {

// Initialised before main() runs the tests, and shared by the suite; the static helper below reads
// the fake server through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 57201;

class RosterRequestWndTest : public ::testing::Test {
protected:
    // Signs in once for the whole suite, which is why the account and its seed are static. A
    // failed sign-in returns here at once and leaves the seed unfilled.
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005702", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes over the User object, if there is one. It is deleted at the end of this scope, so
        // only after signOut() has run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        // A window that was closed in its test may already be deleted. Its QPointer is then null
        // and the delete does nothing.
        for (QPointer<QWidget> wnd : opened)
            delete wnd.data();
    }

    // Remembers the window for TearDown(). Calling openRosterRequest() directly skips that, which
    // is enough when the window is already listed.
    RosterRequestWnd* open(uint32_t uid)
    {
        RosterRequestWnd* wnd = openRosterRequest(uid);
        opened.push_back(wnd);
        return wnd;
    }
    static QPushButton* button(QWidget* wnd, const char* name) { return wnd->findChild<QPushButton*>(name); }
    // The core's result event, delivered at once.
    static void result(RosterRequestWnd* wnd, uint32_t uid, int errCode)
    {
        // The signal names a user but no window. Events posted to this window are then delivered,
        // so a queued slot has run before the caller checks the page.
        emit QtOrvanClient::instance()->friendAddResult(uid, errCode);
        QCoreApplication::sendPostedEvents(wnd);
    }
    // Received roster requests that carry the text.
    static bool imReceived(const std::string& text)
    {
        // Searches every element received so far, whatever its kind, so a test needs a text that
        // no other test sends.
        for (const auto& element : session->im().received()) {
            if (element.xml().find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    std::vector<QPointer<QWidget>> opened;
};

ovtest::ChatAccount RosterRequestWndTest::account;
ovtest::ChatAccount::Seed RosterRequestWndTest::seed;

TEST_F(RosterRequestWndTest, emptyInvitationSendsTheDefaultTextAndShowsTheResult)
{
    const uint32_t colleague = seed.members[2]; // 刘洋, not a friend
    RosterRequestWnd* wnd = open(colleague);
    EXPECT_EQ(wnd->windowTitle(), "添加好友");
    EXPECT_EQ(wnd->findChild<QLineEdit*>("textName")->text(), "刘洋");
    EXPECT_EQ(wnd->page(), RosterRequestWnd::Compose);
    EXPECT_TRUE(button(wnd, "btnOK")->isVisible());
    EXPECT_EQ(button(wnd, "btnCancel")->text(), "取消");
    ovtest::saveScreenshot(wnd->grab().toImage(), "roster-request-compose");

    // The invitation field was left empty, so the text awaited below is the window's own default.
    // The page changes with the click, before a result arrives.
    ovtest::clickOn(button(wnd, "btnOK"));
    EXPECT_EQ(wnd->page(), RosterRequestWnd::Sending);
    EXPECT_FALSE(button(wnd, "btnOK")->isVisible());
    EXPECT_EQ(button(wnd, "btnCancel")->text(), "关闭");
    EXPECT_TRUE(ovtest::waitFor([] { return imReceived("加我好友，常联系哦！"); }, 5000));

    // The window must compare the user ID: a success for someone else leaves it on the Sending
    // page.
    result(wnd, seed.members[3], 0); // another user's result
    EXPECT_EQ(wnd->page(), RosterRequestWnd::Sending);
    result(wnd, colleague, 0);
    EXPECT_EQ(wnd->page(), RosterRequestWnd::Sent);
    EXPECT_EQ(wnd->findChild<QLabel*>("sentText")->text(), "好友邀请发送成功");
    EXPECT_TRUE(wnd->findChild<QLabel*>("sentText")->isVisible());
    ovtest::saveScreenshot(wnd->grab().toImage(), "roster-request-sent");
}

TEST_F(RosterRequestWndTest, typedInvitationIsSentAndAFailureShown)
{
    RosterRequestWnd* wnd = open(seed.members[3]);
    wnd->findChild<QTextEdit*>("textEdit")->setPlainText("我是周明，加个好友");
    ovtest::clickOn(button(wnd, "btnOK"));
    // Waits until the server has the request, so the failure that follows belongs to an invitation
    // that was really sent.
    EXPECT_TRUE(ovtest::waitFor([] { return imReceived("我是周明，加个好友"); }, 5000));
    // Any result but 0 would not do as success here: 0 led to Sent in the test above, and 1 leads
    // to Failed.
    result(wnd, seed.members[3], 1);
    EXPECT_EQ(wnd->page(), RosterRequestWnd::Failed);
    EXPECT_EQ(wnd->findChild<QLabel*>("failedText")->text(), "好友邀请发送失败");
    EXPECT_TRUE(wnd->findChild<QLabel*>("failedText")->isVisible());
}

TEST_F(RosterRequestWndTest, anExistingFriendOpensOnAlreadyFriends)
{
    // The peer is a friend in the seeded data, so the window skips the Compose page and offers the
    // card instead of OK.
    RosterRequestWnd* wnd = open(seed.peer);
    EXPECT_EQ(wnd->page(), RosterRequestWnd::AlreadyFriends);
    EXPECT_FALSE(button(wnd, "btnOK")->isVisible());
    EXPECT_EQ(button(wnd, "btnCancel")->text(), "关闭");
    EXPECT_TRUE(button(wnd, "btnViewCard")->isVisible());
    ovtest::saveScreenshot(wnd->grab().toImage(), "roster-request-friends");
}

TEST_F(RosterRequestWndTest, oneWindowPerUserInACascade)
{
    RosterRequestWnd* first = open(seed.members[2]);
    // Puts the first window at a known place. The next one opens 20 to the right and 35 below, at
    // (120, 135).
    first->move(100, 100);
    EXPECT_EQ(openRosterRequest(seed.members[2]), first);
    RosterRequestWnd* second = open(seed.members[4]);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->pos(), QPoint(120, 135));

    // Closing frees the user's entry; the next window takes the closed size.
    QPointer<RosterRequestWnd> gone(second);
    // Read before the click, because the window is deleted after closing and could not be asked
    // any more.
    const QSize closedSize = second->size();
    ovtest::clickOn(button(second, "btnCancel"));
    EXPECT_TRUE(ovtest::waitFor([&] { return gone.isNull(); }, 5000));
    EXPECT_EQ(CardWndRegistry::instance(CardWndRegistry::RosterRequests, false)->lastClosedSize(),
              closedSize);
    // Checks only for a window, not for a new address, since freed memory may be used again.
    EXPECT_NE(open(seed.members[4]), nullptr);
}

} // namespace

} // namespace roster_request_wnd_test
