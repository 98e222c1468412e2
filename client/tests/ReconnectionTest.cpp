// The development server dies under two signed-in clients and comes back:
// 张伟's program runs here with his main window and his chat with 李娜 open,
// 李娜's client in a child process. While the server is gone the chat does
// not say 李娜 is online; once both are back, the chat shows what it showed
// before, unchanged, with what she sent since below it, and a reminder the
// user closed does not come again.
#include "client/app/AppMainFrame.h"
#include "client/app/ChatOpeners.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/conversation/BaseChatWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/MsgRemindWnd.h"
#include "core/client/ProgramDir.h"
#include "core/im/IMClient.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/ChildPeer.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ProgramFolder.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/im/FastImSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace reconnection_test {
namespace {

using clienttest::RecordingClient;
using devtest::Peer;
using ovtest::ChildPeer;
using ovtest::LineChannel;

const char kPeerVar[] = "ORVAN_RECONNECTION_PEER";
constexpr uint32_t kZhang = 10001;
constexpr uint32_t kLi = 10002;
const char kLunchRoom[] = "wucan@conference.im.orvan.net";
// Round trips through a server process on a loaded machine.
constexpr int kWaitMs = 60000;

// 李娜: "chat <text>" sends 张伟 a message, "group <text>" one into
// 午餐小分队, answering once the server took it (her session, when the
// server was away, signs in again by itself).
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = devtest::StartPeer(parent, 0, peer))
        return failed;
    RecordingClient& client = *peer.client;
    return devtest::ServePeer(parent, peer, [&](const std::string& line) -> std::string {
        if (line.compare(0, 5, "chat ") == 0)
            return devtest::SendTaken(client, UidToJid(kZhang), line.substr(5)) ? "ok" : "fail not taken";
        if (line.compare(0, 6, "group ") != 0)
            return std::string();
        const std::string id =
            client.IMMngr()->SendTextMsg(kLunchRoom, Orvan::ROOM_TYPE_GROUPCHAT, line.substr(6), {}).first;
        Orvan::RoomMsg msg;
        const bool taken =
            ovtest::waitUntil([&] { return client.IMMngr()->GetRoomMsg(id, msg) && msg.read == 0; }, kWaitMs);
        return taken ? "ok" : "fail not taken";
    });
}

// What one paragraph of the chat view shows: its kind, message, text (the
// time of a header) and read mark.
struct Shown {
    int kind;
    std::string msgId;
    QString text;
    int readState;
};

// The same paragraph, where a later arrival may only have marked what was
// unread as read, as it does in a chat that never lost its server.
bool stillShown(const Shown& before, const Shown& after)
{
    return before.kind == after.kind && before.msgId == after.msgId && before.text == after.text &&
           (before.readState == after.readState || (before.readState == TxBlockData::MarkPeerUnread &&
                                                    after.readState == TxBlockData::MarkPeerRead));
}

void PrintTo(const Shown& s, std::ostream* out)
{
    *out << "{" << s.kind << " " << s.msgId << " \"" << s.text.toStdString() << "\" " << s.readState << "}";
}

// The paragraphs of the view, without the empty one at its end that the next
// message fills.
std::vector<Shown> shownBlocks(const ChatBrowser& view)
{
    std::vector<Shown> shown;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        const TxBlockData* data = TxBlockData::of(b);
        shown.push_back({data ? data->kind : -1, data ? data->msgId : std::string(), b.text(),
                         data ? data->readState : 0});
    }
    if (!shown.empty() && shown.back().kind == -1 && shown.back().text.isEmpty())
        shown.pop_back();
    return shown;
}

bool shows(const ChatBrowser& view, const QString& text)
{
    for (const Shown& s : shownBlocks(view))
        if (s.text == text)
            return true;
    return false;
}

// The room's reminder, null when none.
const RemindMsg* remindOf(const std::string& roomId)
{
    MsgRemindModel* model = MsgRemindModel::instance(true);
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto* remind = model->index(row).data().value<RemindMsg*>();
        if (remind && remind->kind == RemindMsg::Room && remind->roomId == roomId)
            return remind;
    }
    return nullptr;
}

// 张伟's program signed in on the server's configuration, its main window open.
MainWnd* signInZhang(const std::string& program)
{
    ovtest::copyTemplateDatabases(QString::fromStdString(program));
    ovtest::copyPageTemplates(QString::fromStdString(program));
    SetProgramDir(program);
    IMClientSettings settings = ovtest::FastImSettings();
    settings.tlsServerName.clear();
    IMClient::Instance()->SetSettings(settings);
    QtOrvanClient* client = QtOrvanClient::instance();
    if (!client->Init(2, 7, 2))
        return nullptr;
    ovtest::CoreSignalSpy login(client, &QtOrvanClient::login);
    client->setAccount(QStringLiteral("13800000001"));
    client->loginByPassword(QStringLiteral("orvan123"));
    if (!login.waitForFirst(kWaitMs) || login.at(0).at(0).toInt() != 0)
        return nullptr;
    Skin::instance(true)->init();
    User::instance(true)->init();
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return AppMainFrame::instance(true)->openMainWnd();
}

TEST(ReconnectionTest, aServerBackFromACrashAddsWhatIsNewAndAnnouncesNothingTwice)
{
    devtest::PlayPeerInChild(kPeerVar, RunPeer);
    // The client is set up and signs in once in a process.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::TempDir home;
    ovtest::TempDir program;
    ovtest::TempDir state;
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string config = program.file("config/app.cfg");
    ovtest::DevServerProcess server(state.path(), config);
    ASSERT_TRUE(server.waitReady());
    MainWnd* main = signInZhang(program.path());
    ASSERT_NE(nullptr, main);
    ChildPeer li(kPeerVar);
    ASSERT_EQ("ok", li.ask("setup " + config, kWaitMs));

    const std::string chatRoom = IMBusinessMngr::GetRoomIdForSingleChat(kLi);
    openSingleChat(kLi);
    auto* chat = qobject_cast<BaseChatWnd*>(findChatWnd(chatRoom));
    ASSERT_NE(nullptr, chat);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat));
    ChatBrowser& view = *chat->chatBrowser();
    auto* presence = chat->findChild<QLabel*>(QStringLiteral("label_online"));
    ASSERT_NE(nullptr, presence);
    ASSERT_TRUE(ovtest::waitFor([&] { return presence->text() == QStringLiteral("在线"); }, kWaitMs));

    // A message in the open chat, and one in a group whose reminder pops up
    // and which the user closes.
    ASSERT_EQ("ok", li.ask("chat 出发前的消息", kWaitMs));
    ASSERT_TRUE(ovtest::waitFor([&] { return shows(view, QStringLiteral("出发前的消息")); }, kWaitMs));
    ASSERT_EQ("ok", li.ask("group 午饭吃什么？", kWaitMs));
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            const RemindMsg* remind = remindOf(kLunchRoom);
            return remind && remind->text == QStringLiteral("午饭吃什么？") && MsgRemindWnd::instance(false);
        },
        kWaitMs));
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(ovtest::waitFor([&] { return popup->isVisible(); }, kWaitMs));
    auto* close = popup->findChild<QPushButton*>(QStringLiteral("sysclose"));
    ASSERT_TRUE(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(ovtest::waitFor([] { return !MsgRemindWnd::instance(false); }, kWaitMs));
    ASSERT_EQ(nullptr, remindOf(kLunchRoom));
    const std::vector<Shown> before = shownBlocks(view);
    ovtest::saveScreenshot(chat->grab().toImage(), "reconnection-chat-before");

    ovtest::CoreSignalSpy logins(QtOrvanClient::instance(), &QtOrvanClient::login);
    ovtest::CoreSignalSpy alerts(QtOrvanClient::instance(), &QtOrvanClient::roomAlert);
    server.kill();
    EXPECT_TRUE(ovtest::waitFor([&] { return presence->text() == QStringLiteral("离线"); }, kWaitMs))
        << "the peer is shown as " << presence->text().toStdString() << " while the server is gone";
    server.start();
    ASSERT_TRUE(server.waitReady());
    ASSERT_TRUE(logins.waitForFirst(kWaitMs)) << "no sign-in after the server came back";
    EXPECT_EQ(0, logins.at(0).at(0).toInt());
    ASSERT_EQ("ok", li.ask("chat 回来后的消息", kWaitMs));
    ASSERT_TRUE(ovtest::waitFor([&] { return shows(view, QStringLiteral("回来后的消息")); }, kWaitMs));
    // The room settings of the new sign-in, which came before her message, have been handled.
    ASSERT_TRUE(alerts.waitForFirst(kWaitMs));
    QCoreApplication::processEvents();
    ovtest::saveScreenshot(chat->grab().toImage(), "reconnection-chat-after");

    const std::vector<Shown> after = shownBlocks(view);
    ASSERT_GT(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(stillShown(before[i], after[i]))
            << "paragraph " << i << " was " << ::testing::PrintToString(before[i]) << ", is "
            << ::testing::PrintToString(after[i]);
    for (auto it = after.begin() + long(before.size()); it != after.end(); ++it) {
        EXPECT_NE(TxSeparatorBlock, it->kind) << "a history line under what was there";
        EXPECT_TRUE(it->msgId.empty() || it->msgId == after.back().msgId) << "more than the new message";
    }
    EXPECT_EQ(QStringLiteral("回来后的消息"), after.back().text);
    EXPECT_EQ(nullptr, remindOf(kLunchRoom)) << "the closed reminder came again";

    EXPECT_EQ("ok", li.ask("quit", kWaitMs));
    EXPECT_EQ(0, li.reap(10000));
    chat->close();
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QtOrvanClient::instance()->Stop();
    QtOrvanClient::instance()->Wait();
    SetProgramDir("");
    EXPECT_EQ(0, server.stop());
}

} // namespace
} // namespace reconnection_test
