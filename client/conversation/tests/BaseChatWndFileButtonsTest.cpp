// The buttons of file blocks in a single chat window over a signed-in account
// and a loopback file server, clicked where the view drew them: receiving
// into the receive folder or a chosen path, opening the file and its folder,
// cancelling a running download and receiving it again, closing the window
// on a running download, sending a failed file again, switching a direct
// send to the file server, and the "…" list.
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UsrDefMenu.h"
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

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace base_chat_wnd_file_buttons_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60871;
const uint32_t kPeer = 60872;
const int kWaitMs = 60000;

// Bytes that differ from one offset to the next.
std::string pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 251);
    return data;
}

class BaseChatWndFileButtonsTest : public ovtest::FileChatFixture {
protected:
    static void SetUpTestSuite() { signIn(*session, "13600008701", kMe, kPeer, "李娜"); }
    static void TearDownTestSuite() { signOut(*session); }
    void TearDown() override
    {
        delete wnd.data();
        FileChatFixture::TearDown();
    }

    void open()
    {
        wnd = new SimpleChatWnd(kPeer);
        wnd->resize(720, 560);
        wnd->show();
    }
    // The newest file block of the message, looked up anew each time.
    TxBlockFileData* block(const std::string& msgId) const
    {
        return ovtest::fileBlockOf(*wnd->chatBrowser(), msgId);
    }
    bool click(const std::string& msgId, int buttonId)
    {
        TxBlockFileData* file = block(msgId);
        return file && ovtest::FileBlockMouse(*wnd->chatBrowser(), *file).click(buttonId);
    }
    bool reaches(const std::string& msgId, int state)
    {
        return ovtest::waitFor(
            [&] {
                TxBlockFileData* file = block(msgId);
                return file && file->state == state;
            },
            kWaitMs);
    }
    // Opens the chat on an offered file whose download stalls on `stalling`
    // and clicks 接收; the message id, or "" when the download did not start.
    std::string receiveStalled(const char* name, const std::string& data, ovtest::FakeHttpServer& stalling)
    {
        const std::string msgId = offered(name, data);
        ovtest::FakeFileServer::stallDownload(stalling, data);
        files()->setFileServer("127.0.0.1", static_cast<uint16_t>(stalling.port()));
        open();
        if (!click(msgId, TxBlockFileData::ReceiveId) || !stalling.waitForRequests(2, kWaitMs))
            return std::string();
        return msgId;
    }
    // The newest file block whose path is that one.
    TxBlockFileData* blockWithPath(const QString& path) const
    {
        for (QTextBlock b = wnd->chatBrowser()->document()->lastBlock(); b.isValid(); b = b.previous()) {
            auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == TxFileBlock && static_cast<TxBlockFileData*>(data)->path == path)
                return static_cast<TxBlockFileData*>(data);
        }
        return nullptr;
    }

    ovtest::ShellRecorder shell;
    QPointer<SimpleChatWnd> wnd;
};

struct ReceiveCase {
    const char* name;
    int button;
    const char* chosen; // the save-as dialog's answer, in the test folder; null: none asked
};

class ReceiveRoadTest : public BaseChatWndFileButtonsTest,
                        public ::testing::WithParamInterface<ReceiveCase> {};

// "接收" and "另存为" fetch the peer's file; the finished block's "打开" and
// "打开文件夹" hand the file to the desktop.
TEST_P(ReceiveRoadTest, theFileArrivesWholeAndOpensWithItsFolder)
{
    const ReceiveCase& c = GetParam();
    const std::string data = pattern(300000);
    const std::string msgId = offered("计划书.pdf", data);
    open();
    ASSERT_NE(block(msgId), nullptr);
    ASSERT_EQ(block(msgId)->state, 0);
    const QString target = c.chosen ? QString::fromStdString(dir.file(c.chosen)) : received("计划书.pdf");
    if (c.chosen)
        FileDialogAnswerer::instance().setNextAnswer({target});

    ASSERT_TRUE(click(msgId, c.button));

    ASSERT_TRUE(reaches(msgId, 1));
    EXPECT_EQ(ovtest::readFile(target.toStdString()), data);
    EXPECT_EQ(block(msgId)->path, target);
    EXPECT_EQ(block(msgId)->stateText(), QStringLiteral("文件接收完成"));
    ovtest::saveScreenshot(wnd->grab().toImage(), QString("BaseChatWndFileButtons-%1").arg(c.name));
    ASSERT_TRUE(click(msgId, TxBlockFileData::OpenId));
    ASSERT_TRUE(click(msgId, TxBlockFileData::OpenFolderId));
    EXPECT_EQ(shell.files, QStringList{target});
    EXPECT_EQ(shell.folders, QStringList{target});
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Roads, ReceiveRoadTest,
                         ::testing::Values(ReceiveCase{"receive", TxBlockFileData::ReceiveId, nullptr},
                                           ReceiveCase{"saveAs", TxBlockFileData::SaveAsId,
                                                       "计划书-副本.pdf"}),
                         [](const ::testing::TestParamInfo<ReceiveCase>& info) { return info.param.name; });

// "取消" stops a running download; the block then offers "重新接收", which
// fetches the file into the same place.
TEST_F(BaseChatWndFileButtonsTest, cancelStopsARunningDownloadAndReceiveAgainFetchesIt)
{
    const std::string data = pattern(50000);
    ovtest::FakeHttpServer stalling;
    const std::string msgId = receiveStalled("合同.docx", data, stalling);
    ASSERT_FALSE(msgId.empty());
    ASSERT_TRUE(reaches(msgId, 21));

    ASSERT_TRUE(click(msgId, TxBlockFileData::CancelId));

    ASSERT_TRUE(reaches(msgId, 23));
    EXPECT_FALSE(QFileInfo::exists(received("合同.docx")));
    files()->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    ASSERT_TRUE(click(msgId, TxBlockFileData::ReceiveAgainId));
    ASSERT_TRUE(reaches(msgId, 1));
    EXPECT_EQ(ovtest::readFile(received("合同.docx").toStdString()), data);
}

// Closing the window on a running download asks first; OK stops it.
TEST_F(BaseChatWndFileButtonsTest, closingTheWindowOnARunningDownloadAsksThenStopsIt)
{
    const std::string data = pattern(50000);
    ovtest::FakeHttpServer stalling;
    const std::string msgId = receiveStalled("报表.xlsx", data, stalling);
    ASSERT_FALSE(msgId.empty());
    const std::string transid = block(msgId)->transferId;
    ov::ft::IFTModule* module = QtOrvanClient::instance()->GetFtMdl();
    ASSERT_TRUE(module->has_transfer(transid.c_str()));

    MsgBoxAnswerer::instance().setNextAnswer(1);
    wnd->close();

    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text,
              QStringLiteral("如果关闭窗口，将会终止文件传输。是否关闭窗口？"));
    EXPECT_TRUE(ovtest::waitFor([&] { return !module->has_transfer(transid.c_str()); }, kWaitMs));
}

// "重新发送" uploads a failed own file again; the block follows it to the end.
TEST_F(BaseChatWndFileButtonsTest, resendUploadsAFailedFileAgain)
{
    const std::string data = pattern(20000);
    const std::string path = dir.file("周报.txt");
    ovtest::writeFile(path, data);
    const std::string msgId = own(path, static_cast<int64_t>(data.size()), 12);
    open();

    ASSERT_TRUE(click(msgId, TxBlockFileData::ResendId));

    ASSERT_TRUE(reaches(msgId, 1));
    EXPECT_EQ(block(msgId)->stateText(), QStringLiteral("离线文件发送成功"));
    const std::string transid = files()->GetFileData(msgId).trans_id;
    EXPECT_EQ(fileServer.file(transid).data, data);
}

// "转离线发送" ends a direct send and sends the same file through the file
// server in its place.
TEST_F(BaseChatWndFileButtonsTest, switchingADirectSendToTheFileServerReplacesItsBlock)
{
    const std::string data = pattern(12000);
    const QString path = QString::fromStdString(dir.file("方案.zip"));
    ovtest::writeFile(path.toStdString(), data);
    open();
    ASSERT_TRUE(wnd->sendP2PFile(path, std::string(), false));
    ASSERT_NE(blockWithPath(path), nullptr);
    const std::string directId = blockWithPath(path)->msgId;
    ASSERT_FALSE(blockWithPath(path)->isOffline);

    ASSERT_TRUE(click(directId, TxBlockFileData::SendOfflineId));

    EXPECT_EQ(block(directId), nullptr);
    ASSERT_NE(blockWithPath(path), nullptr);
    const std::string offlineId = blockWithPath(path)->msgId;
    EXPECT_TRUE(block(offlineId)->isOffline);
    ASSERT_TRUE(reaches(offlineId, 1));
    EXPECT_EQ(fileServer.file(files()->GetFileData(offlineId).trans_id).data, data);
}

// The "…" button of a finished file opens its list; "复制" puts the file on
// the clipboard.
TEST_F(BaseChatWndFileButtonsTest, theMoreListOpensOnItsButtonAndCopiesTheFile)
{
    const std::string path = dir.file("照片.png");
    ovtest::writeFile(path, "png");
    const std::string msgId = own(path, 3, 1);
    open();
    ASSERT_NE(block(msgId), nullptr);
    ovtest::FileBlockMouse mouse(*wnd->chatBrowser(), *block(msgId));

    ASSERT_TRUE(mouse.hover(TxBlockFileData::MoreId));

    UsrDefMenu* list = wnd->chatBrowser()->actions()->actionMenu();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ovtest::saveScreenshot(wnd->grab().toImage(), "BaseChatWndFileButtons-more");
    ASSERT_EQ(list->item(0)->data(UsrDefMenu::TextRole).toString(), QStringLiteral("复制"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path))});
}

// Escape while the "…" list shows closes the list alone; the chat closes on
// the next Escape.
TEST_F(BaseChatWndFileButtonsTest, escapeClosesTheMoreListAndLeavesTheChatOpen)
{
    const std::string path = dir.file("纪要.txt");
    ovtest::writeFile(path, "notes");
    const std::string msgId = own(path, 5, 1);
    open();
    ASSERT_TRUE(ovtest::waitActive(wnd));
    ASSERT_NE(block(msgId), nullptr);
    ASSERT_TRUE(ovtest::FileBlockMouse(*wnd->chatBrowser(), *block(msgId)).hover(TxBlockFileData::MoreId));
    UsrDefMenu* list = wnd->chatBrowser()->actions()->actionMenu();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && wnd->isAncestorOf(focused));

    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());

    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(!wnd || !wnd->isVisible());
}

} // namespace

} // namespace base_chat_wnd_file_buttons_test
