#include "client/dialogs/OfflineNoticeWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ReEnterPswd.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace offline_notice_wnd_test {
namespace {

using ovtest::CoreSignalSpy;
using ovtest::SignedInClient;

namespace {

SignedInClient* const session = SignedInClient::install();

const char kConflictText[] =
    "您的账号在另一台电脑登录， 您被迫下线。\n如果这不是您本人的操作，那么您的密码很可能已泄露。";
const char kPasswordText[] =
    "您的密码已被修改， 您被迫下线。\n如果这不是您本人的操作，那么您的密码很可能已泄露。";
const char kExpiredText[] = "您的登录已失效， 您已下线。\n请重新输入密码登录。";

// Frees windows that closed (they delete themselves later).
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh account signed in for each case, its user set up as the main window
// does; the sign-out reaches the user first, then the notice, as in the
// main window.
class OfflineNoticeWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        static int accounts = 0;
        ++accounts;
        ASSERT_TRUE(session->signIn("1390004" + std::to_string(1000 + accounts), 42000 + accounts, "赵敏"));
        user = User::instance(true);
        user->init();
    }
    void TearDown() override
    {
        if (OfflineNoticeWnd* notice = OfflineNoticeWnd::instance(false))
            notice->close();
        // The notice's closing makes the password dialog.
        if (ReEnterPswd* dialog = ReEnterPswd::instance(false))
            dialog->close();
        flushDeletes();
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void signOut(Orvan::OFFLINE code)
    {
        emit QtOrvanClient::instance()->offline(code);
        QCoreApplication::sendPostedEvents(user);
        OfflineNoticeWnd::notify(code);
    }
    // The IM server ends the session because the account signed in elsewhere.
    // The core reports it and the user records it.
    Orvan::OFFLINE serverConflict()
    {
        // The socket's end may follow as a second report.
        CoreSignalSpy offline(QtOrvanClient::instance(), &QtOrvanClient::offline);
        session->im().endStream("<error code='421' description='Connect conflict'/>");
        EXPECT_TRUE(offline.wait(ovtest::scaled(10000)));
        QCoreApplication::sendPostedEvents(user);
        return offline.isEmpty() ? Orvan::OFFLINE(3) : offline.at(0).at(0).value<Orvan::OFFLINE>();
    }
    void conflictFromServer()
    {
        OfflineNoticeWnd::notify(serverConflict());
        ASSERT_NE(nullptr, OfflineNoticeWnd::instance(false));
    }
    static QString noticeText()
    {
        return OfflineNoticeWnd::instance(false)->findChild<QLabel*>("text")->text();
    }
    static QPushButton* button(const char* name)
    {
        return OfflineNoticeWnd::instance(false)->findChild<QPushButton*>(name);
    }

    User* user = nullptr;
};

struct ReasonCase {
    const char* name;
    Orvan::OFFLINE code;
    const char* text; // null: no notice
};

class OfflineReasonTest : public OfflineNoticeWndTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(OfflineReasonTest, onlyAConflictAChangedPasswordOrAnExpiredSignInShowsTheNotice)
{
    signOut(GetParam().code);
    OfflineNoticeWnd* notice = OfflineNoticeWnd::instance(false);
    if (!GetParam().text) {
        EXPECT_EQ(nullptr, notice);
        return;
    }
    ASSERT_NE(nullptr, notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ("下线通知", notice->windowTitle());
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QString::fromUtf8(GetParam().text), noticeText());
    EXPECT_EQ("重新登录", button("btnOK")->text());
    EXPECT_EQ("确定", button("btnCancel")->text());
    ovtest::saveScreenshot(notice->grab().toImage(), QString("offline-notice-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    OfflineNoticeWndTest, OfflineReasonTest,
    ::testing::Values(ReasonCase{"conflict", Orvan::OFFLINE_CONNECT_CONFLICT, kConflictText},
                      ReasonCase{"passwordChanged", Orvan::OFFLINE_PASSWORD_CHANGED, kPasswordText},
                      ReasonCase{"passportRejected", Orvan::OFFLINE_PASSPORT_INVALID, kExpiredText},
                      ReasonCase{"connectionLost", Orvan::OFFLINE(3), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineNoticeWndTest, okAfterAConflictClosesAndAsksForThePasswordAgain)
{
    signOut(Orvan::OFFLINE_CONNECT_CONFLICT);
    QSignalSpy pwdChanged(OfflineNoticeWnd::instance(false), &OfflineNoticeWnd::signalPwdChanged);
    ovtest::clickOn(button("btnCancel"));
    flushDeletes();
    EXPECT_EQ(1, pwdChanged.count());
    EXPECT_EQ(nullptr, OfflineNoticeWnd::instance(false));
    // The password dialog is made ready to report its closing, but not shown.
    ASSERT_NE(nullptr, ReEnterPswd::instance(false));
    EXPECT_FALSE(ReEnterPswd::instance(false)->quietClose);
    EXPECT_FALSE(ReEnterPswd::instance(false)->isVisible());
}

TEST_F(OfflineNoticeWndTest, signInAgainAfterAChangedPasswordHandsOverToThePasswordDialog)
{
    signOut(Orvan::OFFLINE_PASSWORD_CHANGED);
    QSignalSpy pwdChanged(OfflineNoticeWnd::instance(false), &OfflineNoticeWnd::signalPwdChanged);
    ovtest::clickOn(button("btnOK"));
    flushDeletes();
    EXPECT_EQ(0, pwdChanged.count());
    EXPECT_EQ(nullptr, OfflineNoticeWnd::instance(false));
    ReEnterPswd* dialog = ReEnterPswd::instance(false);
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->quietClose);
    EXPECT_EQ(QtOrvanClient::instance()->account(), dialog->findChild<QLineEdit*>("editAcct")->text());
    ovtest::saveScreenshot(dialog->grab().toImage(), "re-enter-password");
    // Its closing now tells the main window.
    QSignalSpy reShow(dialog, &ReEnterPswd::signalReShowWnd);
    ovtest::clickOn(dialog->findChild<QPushButton*>("btnCancel"));
    EXPECT_EQ(1, reShow.count());
}

// The reconnection of a session that went offline ends because the server no longer
// takes its sign-in: the notice says so and asks for the password.
TEST_F(OfflineNoticeWndTest, expiredSignInWhileOfflineShowsTheNoticeAndAsksForThePassword)
{
    signOut(Orvan::OFFLINE_OTHER);
    EXPECT_EQ(nullptr, OfflineNoticeWnd::instance(false));
    signOut(Orvan::OFFLINE_PASSPORT_INVALID);
    ASSERT_NE(nullptr, OfflineNoticeWnd::instance(false));
    EXPECT_EQ(QString::fromUtf8(kExpiredText), noticeText());
    ovtest::clickOn(button("btnOK"));
    flushDeletes();
    ReEnterPswd* dialog = ReEnterPswd::instance(false);
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OfflineNoticeWndTest, signInAgainAfterAConflictLogsInWithTheStoredPassword)
{
    conflictFromServer();
    EXPECT_EQ(QString::fromUtf8(kConflictText), noticeText());
    const size_t logins = session->cms().requestsOf(11000, 201).size();
    CoreSignalSpy login(QtOrvanClient::instance(), &QtOrvanClient::login);
    ovtest::clickOn(button("btnOK"));
    EXPECT_TRUE(
        ovtest::waitFor([&] { return session->cms().requestsOf(11000, 201).size() > logins; }, 10000));
    const ReEnterPswd* dialog = ReEnterPswd::instance(false);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    // The sign-in runs to its end, so the next case does not start during it.
    EXPECT_TRUE(ovtest::waitFor([&] { return !login.isEmpty(); }, 15000));
}

TEST_F(OfflineNoticeWndTest, aPasswordTypedIntoAQuietDialogLogsInWithoutReporting)
{
    ASSERT_EQ(Orvan::OFFLINE_CONNECT_CONFLICT, serverConflict());
    ReEnterPswd* dialog = ReEnterPswd::instance(true);
    dialog->show();
    QSignalSpy reShow(dialog, &ReEnterPswd::signalReShowWnd);
    const size_t logins = session->cms().requestsOf(11000, 201).size();
    CoreSignalSpy login(QtOrvanClient::instance(), &QtOrvanClient::login);
    dialog->findChild<QLineEdit*>("editPwd")->setText("orvan123");
    ovtest::clickOn(dialog->findChild<QPushButton*>("btnOK"));
    flushDeletes();
    EXPECT_EQ(0, reShow.count());
    EXPECT_EQ(nullptr, ReEnterPswd::instance(false));
    EXPECT_TRUE(
        ovtest::waitFor([&] { return session->cms().requestsOf(11000, 201).size() > logins; }, 10000));
    // The sign-in runs to its end, so the next case does not start during it.
    EXPECT_TRUE(ovtest::waitFor([&] { return !login.isEmpty(); }, 15000));
}

} // namespace

} // namespace
} // namespace offline_notice_wnd_test
