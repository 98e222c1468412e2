// 离线 and 退出 while a direct send runs to a peer that stopped answering in
// the middle of the data (a real client in a process of its own, frozen with
// SIGSTOP; the frozen-peer case of the core's FileMngrStalledPeerTest): the
// menu entry returns long before the tunnel's 240 s, the window paints, the
// send ends cancelled, and the peer ends failed once it runs again.
#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "core/filetransfer/FileMngr.h"
#include "core/filetransfer/tests/PeerProcess.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/gui/AppLoop.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include "common/util/FsFileInfo.h"

#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

namespace stalled_transfer_offline_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();
// The main windows are made as the program makes them.
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

const char kRoom[] = "54302@orvan";
// Far more than the frozen peer's socket buffers take: 8 chunks of a direct
// connection on the local network.
constexpr size_t kSize = 8 * (3145728 - 4);

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// Counts the paint events of a widget.
struct PaintCount : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

class StalledTransferOfflineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        static int accounts = 0;
        ++accounts;
        ASSERT_TRUE(session->signIn("1370000" + std::to_string(3000 + accounts), 54300 + accounts, "陈静"));
        stun.setTurn("127.0.0.1", relay.port());
        files = QtOrvanClient::instance()->FTMngr();
        files->setStunServer("127.0.0.1", static_cast<uint16_t>(stun.port()));
        // The offer goes to the peer through a file instead of the IM server.
        files->SetIMSender([this](IMData* data, int) {
            std::unique_ptr<IMData> owned(data);
            if (auto* ask = dynamic_cast<IMP2PFTAskData*>(data))
                peerprocess::writeOffer(*ask, work.file("offer"));
            return true;
        });
        tray = AppMainFrame::instance(true)->showTrayIcon();
        main = AppMainFrame::instance(true)->openMainWnd();
        ASSERT_TRUE(ovtest::waitExposed(main));
    }
    void TearDown() override
    {
        if (main) {
            EXPECT_EQ(0, ovtest::runAppLoop([this] { main->slotQuit(); }));
        }
        EXPECT_TRUE(main.isNull());
        if (peer > 0) {
            ::kill(peer, SIGCONT);
            int status = 0;
            ::waitpid(peer, &status, 0);
        }
        files->SetIMSender(nullptr);
        files->setStunServer("", 0);
        session->signOut();
    }

    // Sends a file to the peer, which accepts it and stops itself (SIGSTOP)
    // a third of the way; true once it has stopped and the send waits for it.
    bool sendToAPeerThatFreezes()
    {
        const std::string path = work.file("plan.bin");
        ovtest::writeFile(path, std::string(kSize, 'p'));
        OHelper::fs::stcFileInfo info;
        if (!OHelper::fs::GetFileInfo(path, info))
            return false;
        // As the chat window's direct send does: the message, then the transfer.
        msgId =
            QtOrvanClient::instance()->IMMngr()->SendP2PFile(kRoom, Orvan::ROOM_TYPE_CHAT, path, info).first;
        if (!ovtest::waitFor([&] { return ::access(work.file("offer").c_str(), F_OK) == 0; }, 30000))
            return false;
        const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
        std::string program = std::string(binary ? binary : "..") + "/tests/FileMngrStalledPeerTest";
        ::mkdir(work.file("peer-in").c_str(), 0755);
        peer = peerprocess::start(program, "FileMngrStalledPeer.*",
                                  {"ORVAN_STALLED_ROLE=recv", "ORVAN_STALLED_DOCS=" + peerDocs.path(),
                                   "ORVAN_STALLED_STUN=" + std::to_string(stun.port()),
                                   "ORVAN_STALLED_MSG=PM", "ORVAN_STALLED_OFFER=" + work.file("offer"),
                                   "ORVAN_STALLED_TARGET=" + work.file("peer-in"),
                                   "ORVAN_STALLED_END=" + work.file("end"), "ORVAN_STALLED_FREEZE_AT=30"});
        if (peer <= 0) {
            ADD_FAILURE() << "cannot start " << program;
            peer = -1;
            return false;
        }
        int status = 0;
        if (::waitpid(peer, &status, WUNTRACED) != peer || !WIFSTOPPED(status))
            return false;
        // It stopped once it had answered a chunk: the send waits for it for
        // good, past its last look at a cancel, once it has read the next one.
        return ovtest::waitFor(
            [&] {
                return peerprocess::openFileOffset(::getpid(), path) >
                       peerprocess::partialSize(work.file("peer-in"));
            },
            30000);
    }

    // Runs step on this (the GUI) thread while another one waits for it,
    // bounded far below the frozen peer's 240 s; it lets the peer go on
    // when the bound passes, so that the step ends either way. False then.
    bool returnsPromptly(const std::function<void()>& step)
    {
        std::promise<void> returned;
        std::future<void> done = returned.get_future();
        std::atomic<bool> late{false};
        std::thread watch([&] {
            if (done.wait_for(ovtest::scaled(std::chrono::seconds(10))) != std::future_status::ready) {
                late = true;
                ::kill(peer, SIGCONT);
            }
        });
        step();
        returned.set_value();
        watch.join();
        return !late;
    }

    // The peer, running again, ends its receive failed: "22 <error>".
    std::string peerEnd()
    {
        ::kill(peer, SIGCONT);
        if (!ovtest::waitFor([&] { return ::access(work.file("end").c_str(), F_OK) == 0; }, 60000))
            return std::string();
        int status = 0;
        ::waitpid(peer, &status, 0);
        peer = -1;
        return ovtest::readFile(work.file("end"));
    }

    ovtest::FakeRelayServer relay;
    ovtest::FakeStunServer stun;
    ovtest::TempDir work;
    ovtest::TempDir peerDocs;
    FileMngr* files = nullptr;
    TrayIcon* tray = nullptr;
    QPointer<MainWnd> main;
    std::string msgId;
    pid_t peer = -1;
};

TEST_F(StalledTransferOfflineTest, offlineReturnsAtOnceAndTheWindowPaints)
{
    ASSERT_TRUE(sendToAPeerThatFreezes());
    EXPECT_TRUE(returnsPromptly([&] { entry(tray->contextMenu(), "离线")->trigger(); }))
        << "离线 waited for the frozen peer";
    EXPECT_FALSE(User::instance(false)->loggedIn);
    // The window is painted again.
    PaintCount paints;
    main->installEventFilter(&paints);
    main->update();
    EXPECT_TRUE(ovtest::waitFor([&] { return paints.count > 0; }));
    main->removeEventFilter(&paints);
    const Orvan::FileInfo row = files->GetFileData(msgId);
    EXPECT_NE(0, row.id);
    EXPECT_EQ(12, row.finished);
    EXPECT_EQ(-108, row.error_type);
    EXPECT_EQ("22 ", peerEnd().substr(0, 3));
}

TEST_F(StalledTransferOfflineTest, quitReturnsAtOnce)
{
    ASSERT_TRUE(sendToAPeerThatFreezes());
    int exitCode = -1;
    EXPECT_TRUE(returnsPromptly([&] { exitCode = ovtest::runAppLoop([this] { main->slotQuit(); }); }))
        << "退出 waited for the frozen peer";
    EXPECT_EQ(0, exitCode);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ("22 ", peerEnd().substr(0, 3));
}

} // namespace

} // namespace stalled_transfer_offline_test
