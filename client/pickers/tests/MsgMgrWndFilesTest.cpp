// File blocks in the message history window over a signed-in account and a
// loopback file server, clicked where the view drew them: a received file is
// fetched, opened and shown in its folder from there; paging and closing the
// window leave an upload of the same conversation running.
#include "client/pickers/MsgMgrWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "sdk/ft/ift_module.h"
#include "testing/TempDir.h"
#include "testing/chat/FileBlockMouse.h"
#include "testing/chat/FileChatFixture.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeFileServer.h"

#include <QDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace msg_mgr_wnd_files_test {

namespace {

// Installed during static initialisation, before the tests run; SetUpTestSuite signs the account
// in.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 55871;
const uint32_t kPeer = 55872;
const int kWaitMs = 60000;

class MsgMgrWndFilesTest : public ovtest::FileChatFixture {
protected:
    static void SetUpTestSuite() { signIn(*session, "13600005587", kMe, kPeer, "王磊"); }
    static void TearDownTestSuite() { signOut(*session); }
    // The history window goes first, while the fixture's objects still exist. Without a window the
    // pointer is null and delete does nothing.
    void TearDown() override
    {
        delete MsgMgrWnd::instance(false);
        FileChatFixture::TearDown();
    }

    static MsgMgrWnd* open()
    {
        MsgMgrWnd* wnd = MsgMgrWnd::instance(true);
        wnd->showRoom(Orvan::ROOM_TYPE_CHAT, room);
        wnd->show();
        return wnd;
    }
    // Looks the block up in the document at each call. A page written anew replaces its blocks, so
    // a pointer kept across that would dangle.
    static TxBlockFileData* block(MsgMgrWnd* wnd, const std::string& msgId)
    {
        return ovtest::fileBlockOf(*wnd->view(), msgId);
    }
    static bool click(MsgMgrWnd* wnd, const std::string& msgId, int buttonId)
    {
        TxBlockFileData* file = block(wnd, msgId);
        return file && ovtest::FileBlockMouse(*wnd->view(), *file).click(buttonId);
    }

    // Records the files and folders that would be opened, for the checks after the clicks.
    ovtest::ShellRecorder shell;
};

TEST_F(MsgMgrWndFilesTest, aReceivedFileIsFetchedAndOpenedFromTheHistory)
{
    const std::string data(70000, 'h');
    const std::string msgId = offered("会议纪要.txt", data);
    MsgMgrWnd* wnd = open();
    ASSERT_NE(block(wnd, msgId), nullptr);

    ASSERT_TRUE(click(wnd, msgId, TxBlockFileData::ReceiveId));

    // The download changes the block in the background, so each poll fetches it again and first
    // checks that it is there; state 1 is awaited before the received file is read.
    ASSERT_TRUE(ovtest::waitFor([&] { return block(wnd, msgId) && block(wnd, msgId)->state == 1; }, kWaitMs));
    const QString target = received(QStringLiteral("会议纪要.txt"));
    EXPECT_EQ(ovtest::readFile(target.toStdString()), data);
    ovtest::saveScreenshot(wnd->grab().toImage(), "MsgMgrWndFiles-received");
    ASSERT_TRUE(click(wnd, msgId, TxBlockFileData::OpenId));
    ASSERT_TRUE(click(wnd, msgId, TxBlockFileData::OpenFolderId));
    // Both buttons pass the path of the file itself; the folder request does not name the
    // directory.
    EXPECT_EQ(shell.files, QStringList{target});
    EXPECT_EQ(shell.folders, QStringList{target});
}

// The history shows the file of an upload that runs; its blocks come and go
// with the pages and the window, the upload goes on.
TEST_F(MsgMgrWndFilesTest, pagingAndClosingTheHistoryLeaveARunningUploadAlone)
{
    ovtest::FakeHttpServer stalling;
    // The server keeps the upload from finishing, so it is sure to be running while the window is
    // opened, rewritten and deleted. It has to be set before SendFile starts the transfer.
    ovtest::FakeFileServer::stallUpload(stalling);
    files()->setFileServer("127.0.0.1", static_cast<uint16_t>(stalling.port()));
    const std::string path = dir.file("年度报告.pdf");
    ovtest::writeFile(path, std::string(100000, 'r'));
    const std::string msgId =
        QtOrvanClient::instance()->IMMngr()->SendFile(room, Orvan::ROOM_TYPE_CHAT, path).first;
    ASSERT_FALSE(msgId.empty());
    // Two requests at the server show that the upload is under way before its transfer id is read.
    ASSERT_TRUE(stalling.waitForRequests(2, kWaitMs));
    const std::string transid = files()->GetFileData(msgId).trans_id;
    ov::ft::IFTModule* module = QtOrvanClient::instance()->GetFtMdl();
    ASSERT_TRUE(module->has_transfer(transid.c_str()));

    MsgMgrWnd* wnd = open();
    ASSERT_NE(block(wnd, msgId), nullptr);
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, room); // the page written anew
    delete wnd;
    // Gives events queued by the deletion their turn, so that a late effect on the upload would
    // show in the next check.
    QCoreApplication::processEvents();

    EXPECT_TRUE(module->has_transfer(transid.c_str()));
    // Ends the upload by hand, since it cannot finish by itself, and waits until the module has
    // let go of it before the server stops.
    module->stop(transid.c_str());
    EXPECT_TRUE(ovtest::waitFor([&] { return !module->has_transfer(transid.c_str()); }, kWaitMs));
    stalling.stop();
}

} // namespace

} // namespace msg_mgr_wnd_files_test
