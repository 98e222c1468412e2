// The program as a user meets it, on a virtual X display: the development
// server runs, Orvan starts against it, a seeded account signs in through the
// login window with real mouse and keyboard input, and the main window shows;
// a single chat sends a message that a second signed-in client stores; a new
// number signs up and a forgotten password is reset with the SMS codes that
// the development server writes. Pictures of the windows and login pages
// are kept in build/screenshots for review; an administrator publishes a
// bulletin from the organisation's menu and a member stores it.
#include "client/tests/EndToEndSession.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace gui_end_to_end_test {
namespace {

using namespace e2e;

namespace {

// More points of the login window: its other buttons.
const QPoint kRegisterButton(488, 95);
const QPoint kForgetButton(488, 145);
const QPoint kProxyButton(488, 237);
// The code pages: number, code, Get, Next (the same rows for the details and
// set-password pages' two fields and Commit).
const QPoint kFirstField(363, 95);
const QPoint kCodeField(323, 145);
const QPoint kSecondField(363, 145);
const QPoint kGetButton(415, 145);
const QPoint kNextButton(350, 237);
const QPoint kProxyCancel(478, 263);

// Points of the main window (an 8-pixel shadow band, the header and the search
// row above the tab row).
const QPoint kOrgTab(177, 174);
const QPoint kFriendTab(244, 174);

// Texts of the messages that the signed-in account under home has stored
// from the sender.
QStringList storedTexts(const QString& home, uint32_t sender)
{
    return storedRows(home, "select text from msg where from_uid = " + QString::number(sender) + ";");
}

class GuiEndToEndTest : public EndToEndTest {
protected:
    // The last SMS code the development server wrote for the number, once
    // there is one newer than `after` codes; empty after the time-out.
    QString smsCode(const QString& mobile, int after = 0) const
    {
        QString code;
        const auto found = [&] {
            QFile file(QString::fromStdString(m_state.file("sms-codes.txt")));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            int seen = 0;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2 && parts[0] == mobile.toLatin1() && ++seen > after)
                    code = QString::fromLatin1(parts[1]);
            }
            return !code.isEmpty();
        };
        poll(found, 100);
        return code;
    }
    // Types the number on the code page, asks for the code, types it, Next.
    void enterCode(const DesktopWindow& logIn, const QString& mobile, const char* picture)
    {
        ASSERT_TRUE(DesktopDriver::activate(logIn));
        ASSERT_TRUE(DesktopDriver::click(logIn, kFirstField));
        ASSERT_TRUE(DesktopDriver::key("ctrl+a"));
        ASSERT_TRUE(DesktopDriver::type(mobile));
        ASSERT_TRUE(DesktopDriver::click(logIn, kGetButton));
        const QString code = smsCode(mobile);
        ASSERT_EQ(6, code.size()) << "no SMS code for " << mobile.toStdString();
        ASSERT_TRUE(DesktopDriver::click(logIn, kCodeField));
        ASSERT_TRUE(DesktopDriver::type(code));
        Client::keep(logIn, picture);
        ASSERT_TRUE(DesktopDriver::click(logIn, kNextButton));
    }
    // Types a password twice (or a name and a password) and commits.
    static void enterTwo(const DesktopWindow& logIn, const QString& first, const QString& second,
                         const char* picture)
    {
        ASSERT_TRUE(DesktopDriver::activate(logIn));
        ASSERT_TRUE(DesktopDriver::click(logIn, kFirstField));
        ASSERT_TRUE(DesktopDriver::type(first));
        ASSERT_TRUE(DesktopDriver::click(logIn, kSecondField));
        ASSERT_TRUE(DesktopDriver::type(second));
        Client::keep(logIn, picture);
        ASSERT_TRUE(DesktopDriver::click(logIn, kNextButton));
    }
};

TEST_F(GuiEndToEndTest, aSeededAccountSignsInThroughTheLoginWindowAndTheMainWindowShows)
{
    Client zhang(m_program);
    ASSERT_NO_FATAL_FAILURE(zhang.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";

    ASSERT_NO_FATAL_FAILURE(zhang.signIn(logIn, "13800000001", "orvan123"));
    const DesktopWindow main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window after signing in";
    EXPECT_TRUE(DesktopDriver::waitUntilGone(logIn, kWaitMs));
    EXPECT_TRUE(zhang.running());
    EXPECT_GE(main.geometry.width(), 286);
    EXPECT_LE(main.geometry.width(), 553);
    EXPECT_GE(main.geometry.height(), 675);
    EXPECT_EQ(10, main.geometry.y());
    const QImage sessions = settledGrab(main);
    Client::keep(main, "main-window");

    // The organisation tab slides its tree in; Escape leaves the window open.
    ASSERT_TRUE(DesktopDriver::click(main, kOrgTab));
    waitForChange(main, sessions);
    Client::keep(main, "main-window-organisation");
    const QImage organisation = settledGrab(main);
    ASSERT_TRUE(DesktopDriver::click(main, kFriendTab));
    waitForChange(main, organisation);
    Client::keep(main, "main-window-friends");
    ASSERT_TRUE(DesktopDriver::activate(main));
    ASSERT_TRUE(DesktopDriver::click(main, kSearchRow));
    ASSERT_TRUE(DesktopDriver::type("li"));
    settledGrab(main);
    Client::keep(main, "main-window-search");
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    EXPECT_FALSE(DesktopDriver::waitUntilGone(main, 1000));
    EXPECT_TRUE(zhang.running());

    // Asked to end, the program closes the account's databases cleanly, so
    // that the next sign-in does not check them.
    ASSERT_TRUE(zhang.terminate());
    QStringList marked;
    QDirIterator marks(zhang.home(), {"*.cleanclose"}, QDir::Files, QDirIterator::Subdirectories);
    while (marks.hasNext())
        marked << marks.next().section('/', -1);
    for (const char* database : {"1001.db3.cleanclose", "1002.db3.cleanclose", "lwswap.db3.cleanclose"})
        EXPECT_TRUE(marked.contains(QString::fromLatin1(database)))
            << database << " in " << marked.join(' ').toStdString();
}

// 张伟 finds 李娜 by the search box, Enter opens the single chat, Ctrl+Enter
// in its input sends; 李娜's client, signed in beside, stores the message.
TEST_F(GuiEndToEndTest, aSingleChatMessageReachesTheSecondClient)
{
    Client lina(m_program);
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signInBoth(lina, zhang, main));
    settledGrab(main);

    ASSERT_TRUE(DesktopDriver::activate(main));
    ASSERT_TRUE(DesktopDriver::click(main, kSearchRow));
    ASSERT_TRUE(DesktopDriver::type("lina"));
    settledGrab(main);
    ASSERT_TRUE(DesktopDriver::key("Return"));
    const DesktopWindow chat =
        DesktopDriver::waitForWindow(QStringLiteral("李娜"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(chat.valid()) << "no single chat window";
    EXPECT_GE(chat.geometry.width(), 626);
    EXPECT_GE(chat.geometry.height(), 546);
    settledGrab(chat);
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(chat, kWaitMs)) << "the chat window has no keyboard";

    const QString text = QStringLiteral("hello from the end-to-end test");
    ASSERT_TRUE(DesktopDriver::type(text));
    // A new account sends with Ctrl+Enter ("按Ctrl+Enter键发送消息").
    ASSERT_TRUE(DesktopDriver::key("ctrl+Return"));
    EXPECT_TRUE(poll([&] { return storedTexts(lina.home(), 10001).contains(text); }, 200))
        << "the receiver has not stored the message";
    settledGrab(chat);
    Client::keep(chat, "chat-window");
    EXPECT_TRUE(zhang.running());
    EXPECT_TRUE(lina.running());
}

// The organisation's row on the main window's organisation tab, and points of the
// bulletin editor (its 860x680 form inside the 8-pixel band, below the caption).
const QPoint kOrgRow(90, 209);
const QPoint kBulletinTitle(450, 65);
const QPoint kBulletinBody(430, 380);
const QPoint kBulletinPublish(820, 689);

TEST_F(GuiEndToEndTest, aBulletinPublishedFromTheOrganisationReachesAMember)
{
    Client lina(m_program);
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signInBoth(lina, zhang, main));
    const QImage sessions = settledGrab(main);

    // The organisation's menu: its first entry publishes a bulletin.
    ASSERT_TRUE(DesktopDriver::click(main, kOrgTab));
    waitForChange(main, sessions);
    const std::vector<unsigned long> shown = DesktopDriver::programWindows(main);
    ASSERT_TRUE(DesktopDriver::rightClick(main, kOrgRow));
    ASSERT_TRUE(DesktopDriver::waitForMoreWindows(main, shown, kWaitMs)) << "no organisation menu";
    ASSERT_TRUE(DesktopDriver::key("Down"));
    ASSERT_TRUE(DesktopDriver::key("Return"));
    const DesktopWindow editor = DesktopDriver::waitForWindow(
        QStringLiteral("公告-星河科技有限公司"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(editor.valid()) << "no bulletin editor";
    settledGrab(editor);

    const QString title = QStringLiteral("Quarterly plan from the end-to-end test");
    ASSERT_TRUE(DesktopDriver::activate(editor));
    ASSERT_TRUE(DesktopDriver::click(editor, kBulletinTitle));
    ASSERT_TRUE(DesktopDriver::type(title));
    ASSERT_TRUE(DesktopDriver::click(editor, kBulletinBody));
    ASSERT_TRUE(DesktopDriver::type(QStringLiteral("Every team sends its plan by Friday.")));
    settledGrab(editor);
    Client::keep(editor, "bulletin-editor");
    ASSERT_TRUE(DesktopDriver::click(editor, kBulletinPublish));
    EXPECT_TRUE(DesktopDriver::waitUntilGone(editor, kWaitMs)) << "the editor stayed after publishing";

    const auto received = [&] {
        for (const QString& text : storedTexts(lina.home(), 10001)) {
            if (text.contains(title))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(poll(received, 200)) << "the member has not stored the bulletin";
    EXPECT_TRUE(zhang.running());
    EXPECT_TRUE(lina.running());
}

// Points of the main window's work tab: its tab button, the task list's
// sub-tab and the first task card below it.
const QPoint kWorkTab(109, 174);
const QPoint kTaskSubTab(143, 211);
const QPoint kFirstTaskCard(143, 300);

// 张伟 opens a seeded task from the work tab's task list with a double click:
// the reader window shows it; Escape closes the reader.
TEST_F(GuiEndToEndTest, aTaskDoubleClickedInTheWorkListOpensInTheReaderWindow)
{
    Client zhang(m_program);
    ASSERT_NO_FATAL_FAILURE(zhang.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";
    ASSERT_NO_FATAL_FAILURE(zhang.signIn(logIn, "13800000001", "orvan123"));
    const DesktopWindow main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window after signing in";
    const QImage sessions = settledGrab(main);

    ASSERT_TRUE(DesktopDriver::click(main, kWorkTab));
    waitForChange(main, sessions);
    const QImage knowledge = settledGrab(main);
    Client::keep(main, "main-window-work");
    ASSERT_TRUE(DesktopDriver::click(main, kTaskSubTab));
    waitForChange(main, knowledge);
    Client::keep(main, "main-window-work-tasks");
    ASSERT_TRUE(DesktopDriver::doubleClick(main, kFirstTaskCard));
    const DesktopWindow reader = DesktopDriver::waitForWindow(
        QStringLiteral("微工作"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(reader.valid()) << "no reader window";
    settledGrab(reader);
    Client::keep(reader, "reader-window");
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(reader, kWaitMs)) << "the reader has no keyboard";
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    EXPECT_TRUE(DesktopDriver::waitUntilGone(reader, kWaitMs)) << "Escape left the reader open";
    EXPECT_TRUE(zhang.running());
}

// The banner, whose step marks tell the pages of a road apart.
QImage banner(const DesktopWindow& window)
{
    return DesktopDriver::grab(window).copy(8, 8, 180, 304);
}

// Waits until the next page of the road shows (its banner changes).
bool waitForNextPage(const DesktopWindow& window, const QImage& before)
{
    return poll([&] { return banner(window) != before; }, 100);
}

TEST_F(GuiEndToEndTest, aNewNumberSignsUpAndASeededAccountResetsItsForgottenPassword)
{
    Client newcomer(m_program);
    ASSERT_NO_FATAL_FAILURE(newcomer.start());
    const DesktopWindow logIn = DesktopDriver::waitForWindow(kTitle, isLogInWindow, kWaitMs);
    ASSERT_TRUE(logIn.valid()) << "no login window";
    ASSERT_TRUE(DesktopDriver::activate(logIn));
    ASSERT_TRUE(DesktopDriver::click(logIn, kProxyButton));
    ASSERT_TRUE(DesktopDriver::key("Down"));
    Client::keep(logIn, "login-proxy-xvfb");
    ASSERT_TRUE(DesktopDriver::click(logIn, kProxyCancel));

    const QImage home = banner(logIn);
    ASSERT_TRUE(DesktopDriver::click(logIn, kRegisterButton));
    ASSERT_TRUE(waitForNextPage(logIn, home)) << "no sign-up page";
    const QImage signUp = banner(logIn);
    ASSERT_NO_FATAL_FAILURE(enterCode(logIn, "13900000077", "login-signup-xvfb"));
    ASSERT_TRUE(waitForNextPage(logIn, signUp)) << "no details page";
    ASSERT_NO_FATAL_FAILURE(enterTwo(logIn, "Newcomer", "welcome1", "login-signup-details-xvfb"));
    const DesktopWindow main = DesktopDriver::waitForWindow(kTitle, isMainWindow, kWaitMs);
    ASSERT_TRUE(main.valid()) << "no main window after signing up";
    EXPECT_TRUE(DesktopDriver::waitUntilGone(logIn, kWaitMs));
    // The newcomer's what's-new window opens over the middle of the screen,
    // where the second login window shows: closed first, it cannot come up
    // over it later and take its keys.
    ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(main, false));

    Client forgetful(m_program);
    ASSERT_NO_FATAL_FAILURE(forgetful.start());
    const auto secondLogIn = [&](const DesktopWindow& w) { return isLogInWindow(w) && w.id != logIn.id; };
    const DesktopWindow again = DesktopDriver::waitForWindow(kTitle, secondLogIn, kWaitMs);
    ASSERT_TRUE(again.valid()) << "no second login window";
    const QImage secondHome = banner(again);
    ASSERT_TRUE(DesktopDriver::click(again, kForgetButton));
    ASSERT_TRUE(waitForNextPage(again, secondHome)) << "no forgotten-password page";
    const QImage forget = banner(again);
    ASSERT_NO_FATAL_FAILURE(enterCode(again, "13800000002", "login-forgotten-password-xvfb"));
    ASSERT_TRUE(waitForNextPage(again, forget)) << "no set-password page";
    ASSERT_NO_FATAL_FAILURE(enterTwo(again, "renewed9", "renewed9", "login-set-password-xvfb"));
    const auto secondMain = [&](const DesktopWindow& w) { return isMainWindow(w) && w.id != main.id; };
    EXPECT_TRUE(DesktopDriver::waitForWindow(kTitle, secondMain, kWaitMs).valid())
        << "no main window after the new password";
}

} // namespace

} // namespace
} // namespace gui_end_to_end_test
