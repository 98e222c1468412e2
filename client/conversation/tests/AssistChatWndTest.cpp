// The chat with the customer service ("我的客服") with a signed-in account:
// one window per process, a tool bar of emoticons, pictures and screenshots
// only, text sent without read label, and dropped or pasted files refused.
#include "client/conversation/AssistChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/Skin.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace assist_chat_wnd_test {

namespace {

// Initialised before main, so the client is installed before the first suite asks it to sign in.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60409;
// Round trips through the loopback servers on a loaded machine.
const int kWaitMs = 30000;

// The account and its seeded rooms are static: one sign-in serves the whole suite, while each test
// gets its own openers.
class AssistChatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // A failed ASSERT leaves only this function, so seed then keeps its initial value.
        ASSERT_TRUE(account.signIn(*session, "13600006409", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes ownership of the User, which is deleted at the closing brace, after signOut() has
        // run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // The openers are a member of the fixture and die with it, so TearDown puts the previous
    // pointer back; otherwise the global one would dangle.
    void SetUp() override { m_previous = setChatOpeners(&openers); }
    void TearDown() override { setChatOpeners(m_previous); }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ConversationOpeners openers;

private:
    IChatOpeners* m_previous = nullptr;
};

ovtest::ChatAccount AssistChatWndTest::account;
ovtest::ChatAccount::Seed AssistChatWndTest::seed;

TEST_F(AssistChatWndTest, OneWindowSendsTextWithoutReadLabelAndRefusesFiles)
{
    openAssistChat();
    // A QPointer turns null when the window is destroyed, which the last step of this test waits
    // for.
    QPointer<AssistChatWnd> wnd = AssistChatWnd::instance(false);
    ASSERT_TRUE(wnd && wnd->isVisible());
    openAssistChat();
    EXPECT_EQ(wnd.data(), AssistChatWnd::instance(false));
    EXPECT_EQ(wnd.data(), chatWndOfRoom(seed.service));
    EXPECT_EQ(QStringLiteral("我的客服"), wnd->windowTitle());
    for (const char* name : {"btnFace", "btnPic", "btnScrnShot"})
        EXPECT_TRUE(wnd->findChild<QWidget*>(QLatin1String(name))) << name;
    for (const char* name : {"btnSendFile", "btnSendCard", "btnMsg"})
        EXPECT_FALSE(wnd->findChild<QWidget*>(QLatin1String(name))) << name;

    // Created before the click, so that a result arriving at once is counted too.
    ovtest::CoreSignalSpy results(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult);
    auto* input = wnd->findChild<ChatTextEdit*>();
    ASSERT_TRUE(input);
    input->insertPlainText(QStringLiteral("请问怎么改密码"));
    wnd->findChild<QPushButton*>(QStringLiteral("btnSendMsg"))->click();
    // Read without waiting: the message has to be stored by the time click() returns, and the
    // newest one comes last.
    std::vector<Orvan::RoomMsg> stored = account.roomMessages(seed.service);
    ASSERT_FALSE(stored.empty());
    const Orvan::RoomMsg sent = stored.back();
    EXPECT_EQ("请问怎么改密码", sent.text);
    ASSERT_TRUE(ovtest::waitFor([&] { return !results.isEmpty(); }, kWaitMs));
    // Lets work queued by the result run before the picture is taken.
    QApplication::processEvents();
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("AssistChatWnd"));

    std::string id;
    uint64_t time = 0;
    EXPECT_FALSE(wnd->sendMessage(10, QStringLiteral("提醒"), id, time)) << "no reminders here";
    EXPECT_FALSE(wnd->sendFile(QStringLiteral("/tmp/x.txt"), std::string(), false));

    // A real file of one byte, so that neither a missing nor an empty file can explain the
    // refusal.
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("截图.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_FALSE(wnd->acceptDrops()) << "files dragged over the window are refused";
    emit input->pasteFiles({QUrl::fromLocalFile(path)});
    // Compared with the count taken after the text was sent, so one more stored message of
    // whatever kind fails here.
    EXPECT_EQ(stored.size(), account.roomMessages(seed.service).size())
        << "nor sent when dropped on the input";

    wnd->close();
    // The window is deleted, not just hidden, but possibly after close() has returned; the room
    // must then no longer lead to it.
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, kWaitMs));
    EXPECT_EQ(nullptr, chatWndOfRoom(seed.service));
}

} // namespace

} // namespace assist_chat_wnd_test
