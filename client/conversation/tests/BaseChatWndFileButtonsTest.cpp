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
#include "core/client/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "sdk/ft/ift_module.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/FileBlockMouse.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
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

#include <cstdio>

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60871;
const uint32_t kPeer = 60872;
const int kWaitMs = 60000;

FileMngr* files()
{
    return QtOrvanClient::instance()->FTMngr();
}

// Bytes that differ from one offset to the next.
std::string pattern(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 251);
    return data;
}

class BaseChatWndFileButtonsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600008701", kMe, "周明"));
        account.addUsers({{kPeer, "李娜"}});
        room = IMBusinessMngr::GetRoomIdForSingleChat(kPeer);
        account.addRoom(room, "李娜", Orvan::ROOM_TYPE_CHAT, {kPeer});
    }
    static void TearDownTestSuite()
    {
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
        ChatObjectClickHandler::resetSaveAsFolder();
        receive = QString::fromStdString(dir.file("Received"));
        User::instance(true)->config.fileStorePath = receive;
        files()->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    }
    void TearDown() override
    {
        delete wnd.data();
        files()->setFileServer("", 0);
    }

    // A file message from the peer, its row as the incoming message records
    // it, and the file on the file server.
    std::string offered(const std::string& name, const std::string& data)
    {
        char transid[33] = {};
        std::snprintf(transid, sizeof transid, "%032X", ++serial);
        fileServer.addFile(transid, {name, "", data.size(), data});
        Orvan::FileInfo row;
        row.offline = 1;
        row.file_name = name;
        row.trans_id = transid;
        row.file_size = static_cast<int64_t>(data.size());
        row.server_expires = 4102444800000LL;
        account.recordFile(row);
        return storeNow(kPeer, std::to_string(row.id));
    }
    // An own offline file message whose row holds the local path and status.
    std::string own(const std::string& path, int64_t size, int status)
    {
        Orvan::FileInfo row;
        row.offline = 1;
        row.file_name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        row.file_path = path;
        row.file_size = size;
        row.trans_id = std::string(32, 'E');
        row.finished = status;
        account.recordFile(row);
        return storeNow(0, std::to_string(row.id));
    }
    // A file message stored as the newest of the room: later than what
    // earlier tests sent, so that the first page shows it.
    std::string storeNow(uint32_t from, const std::string& fileRow)
    {
        Orvan::RoomMsg msg;
        msg.time = QDateTime::currentMSecsSinceEpoch() + (++serial);
        msg.room_id = room;
        msg.from_uid = from;
        msg.to_uid = from == 0 ? 0 : kMe;
        msg.type = 5;
        msg.text = fileRow;
        return account.storeMessage(msg).id;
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
        QTextDocument* document = wnd->chatBrowser()->document();
        for (QTextBlock b = document->lastBlock(); b.isValid(); b = b.previous()) {
            auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == TxFileBlock && data->msgId == msgId)
                return static_cast<TxBlockFileData*>(data);
        }
        return nullptr;
    }
    bool click(const std::string& msgId, int buttonId)
    {
        TxBlockFileData* file = block(msgId);
        return file && ovtest::FileBlockMouse(*wnd->chatBrowser(), *file).click(buttonId);
    }
    bool reaches(const std::string& msgId, int state)
    {
        return QTest::qWaitFor(
            [&] {
                TxBlockFileData* file = block(msgId);
                return file && file->state == state;
            },
            kWaitMs);
    }
    QString received(const QString& name) const { return QDir(receive).filePath(name); }

    static ovtest::ChatAccount account;
    static std::string room;
    static int serial;
    ovtest::TempDir dir;
    ovtest::FakeFileServer fileServer;
    ovtest::ShellRecorder shell;
    QString receive;
    QPointer<SimpleChatWnd> wnd;
};

ovtest::ChatAccount BaseChatWndFileButtonsTest::account;
std::string BaseChatWndFileButtonsTest::room;
int BaseChatWndFileButtonsTest::serial = 0;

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

// A file server that describes the file and then never sends a piece.
class StallingFileServer {
public:
    explicit StallingFileServer(const std::string& data)
    {
        const std::string query = R"({"status":0,"filename":"x","hashvalue":")" +
                                  ovtest::FakeFileServer::digestOf(data) + R"(","filesize":)" +
                                  std::to_string(data.size()) + R"(,"expireDate":"2030-01-02 10:00"})";
        http.setHandler([query](const ovtest::RecordedRequest& request) {
            if (request.target == "/downloadQuery.do")
                return ovtest::HttpReply::make(200, query);
            ovtest::HttpReply stall;
            stall.stall = true;
            return stall;
        });
    }
    ~StallingFileServer() { http.stop(); }
    // Once a piece is asked for.
    bool stalled() { return http.waitForRequests(2, kWaitMs); }

    ovtest::FakeHttpServer http;
};

// "取消" stops a running download; the block then offers "重新接收", which
// fetches the file into the same place.
TEST_F(BaseChatWndFileButtonsTest, cancelStopsARunningDownloadAndReceiveAgainFetchesIt)
{
    const std::string data = pattern(50000);
    const std::string msgId = offered("合同.docx", data);
    StallingFileServer stalling(data);
    files()->setFileServer("127.0.0.1", static_cast<uint16_t>(stalling.http.port()));
    open();
    ASSERT_TRUE(click(msgId, TxBlockFileData::ReceiveId));
    ASSERT_TRUE(stalling.stalled());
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
    const std::string msgId = offered("报表.xlsx", data);
    StallingFileServer stalling(data);
    files()->setFileServer("127.0.0.1", static_cast<uint16_t>(stalling.http.port()));
    open();
    ASSERT_TRUE(click(msgId, TxBlockFileData::ReceiveId));
    ASSERT_TRUE(stalling.stalled());
    const std::string transid = block(msgId)->transferId;
    ov::ft::IFTModule* module = QtOrvanClient::instance()->GetFtMdl();
    ASSERT_TRUE(module->has_transfer(transid.c_str()));

    MsgBoxAnswerer::instance().setNextAnswer(1);
    wnd->close();

    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text,
              QStringLiteral("如果关闭窗口，将会终止文件传输。是否关闭窗口？"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !module->has_transfer(transid.c_str()); }, kWaitMs));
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
    TxBlockFileData* direct = nullptr;
    for (QTextBlock b = wnd->chatBrowser()->document()->lastBlock(); b.isValid() && !direct;
         b = b.previous()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        if (data && data->kind == TxFileBlock)
            direct = static_cast<TxBlockFileData*>(data);
    }
    ASSERT_NE(direct, nullptr);
    const std::string directId = direct->msgId;
    ASSERT_FALSE(direct->isOffline);

    ASSERT_TRUE(click(directId, TxBlockFileData::SendOfflineId));

    EXPECT_EQ(block(directId), nullptr);
    std::string offlineId;
    for (QTextBlock b = wnd->chatBrowser()->document()->lastBlock(); b.isValid(); b = b.previous()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        if (data && data->kind == TxFileBlock && static_cast<TxBlockFileData*>(data)->path == path) {
            offlineId = data->msgId;
            break;
        }
    }
    ASSERT_FALSE(offlineId.empty());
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

} // namespace
