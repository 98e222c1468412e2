// The file object's actions against the signed-in core: accepting into the
// receive folder with hostile peer names, save as, receive again, send again,
// cancel and the switch to an offline send, open and show in folder.
#include "client/chat/ChatObjectClickHandler.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatFileSends.h"
#include "client/framework/DiskSpace.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/IMP2PRecords.h"
#include "testing/TempDir.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace chat_file_actions_test {
namespace {

// The pointer is set during static initialisation, before a test body can run, and the suite
// set-up and tear-down share this one client.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const char* const kRoom = "2001@orvan";
// The same number as in kRoom. received() uses it as the message's sender, while own() passes 0
// instead.
const uint32_t kPeer = 2001;

// One recorded send. flag holds isSwitchOffLine when road is "offline" and resend when it is
// "p2pFile" or "p2pFolder", so a check on flag has to be read together with road.
struct SentFile {
    QString road;
    QString path;
    std::string msgId;
    bool flag;
};

// A conversation window that records what its file roads are asked to send.
class RecordingChatWnd : public QWidget, public ChatFileSends {
public:
    // Each of the three sends only records its arguments and reports success, so no transfer
    // starts from the window.
    bool sendFile(QString file, std::string msgid, bool isSwitchOffLine) override
    {
        sent.push_back({"offline", file, msgid, isSwitchOffLine});
        return true;
    }
    bool sendP2PFile(QString file, std::string msgId, bool resend) override
    {
        sent.push_back({"p2pFile", file, msgId, resend});
        return true;
    }
    bool sendP2PFolder(QString folder, std::string msgId, bool resend) override
    {
        sent.push_back({"p2pFolder", folder, msgId, resend});
        return true;
    }
    // Kept in call order and not cleared by the sends themselves; a test that loops over cases has
    // to clear it between them.
    std::vector<SentFile> sent;
};

// QFile does not create missing folders, so the parent path is made first. WriteOnly truncates, so
// content replaces whatever the file held.
void writeText(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

// A file that cannot be opened reads as an empty array, so comparing with "old" or "mine" also
// fails when the file has gone.
QByteArray readText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class ChatFileActionsTest : public ::testing::Test {
protected:
    // Sign-in, the contact and the room are made once for the suite. Messages and file rows
    // therefore pile up across tests, and each test must look up its own by message id.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(atttest::signedIn(*session, account, "13600006301", 63001, "周敏"));
        account.addUsers({{kPeer, "李娜"}});
        account.addRoom(kRoom, "李娜", Orvan::ROOM_TYPE_CHAT, {kPeer});
    }
    static void TearDownTestSuite() { atttest::signedOut(*session); }
    void SetUp() override
    {
        // The answerers are singletons, so answers and recorded questions from an earlier test
        // would otherwise be seen by this one.
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
        ChatObjectClickHandler::resetSaveAsFolder();
        // The receive folder lies two levels down, so that "../.." names
        // would still land inside the temporary folder, where they are seen.
        receive = QString::fromStdString(dir.path()) + "/home/user/Received";
        // The configuration outlives the fixture while the temporary folder is new for each test,
        // so the path has to be set again every time.
        User::instance(true)->config.fileStorePath = receive;
        // The window owns view as its Qt parent. view is also the context object of the connection
        // below, so the lambda holding this is disconnected when view is destroyed with the
        // fixture.
        view = new QWidget(&window);
        // Outcomes of accepted direct transfers, from before the accept on.
        QObject::connect(QtOrvanClient::instance(), &QtOrvanClient::p2pFtRecv, view,
                         [this](std::string, Orvan::P2PFtRecvInfo info) {
                             // Other states are ignored. A later matching event for the same
                             // message overwrites the earlier pair.
                             if (info.state == 1 || info.state == 22)
                                 outcomes[info.msg_id] = {info.state, info.error};
                         });
        // Messages meant for the peer end up in answers instead of being sent. One of another type
        // would still add an entry, as a null pointer, so the size checks count it too.
        files()->SetIMSender([this](IMData* data, int) {
            answers.emplace_back(dynamic_cast<IMP2PFTAnswerData*>(data));
            return true;
        });
    }
    void TearDown() override
    {
        // The sender lambda captures this fixture, and the file manager lives on after it, so the
        // hook must be removed here.
        files()->SetIMSender(nullptr);
        setDiskSpaceSource(nullptr);
        // Every queued answer must have been used. This makes a test fail when an expected
        // question was not asked, even if it checks no text.
        EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0);
    }

    static FileMngr* files() { return QtOrvanClient::instance()->FTMngr(); }

    // A received file message and its row as the incoming message records it.
    ChatFileObject received(const std::string& peerName, bool offline, bool folder = false, int64_t size = 12)
    {
        Orvan::FileInfo row;
        row.offline = offline ? 1 : 0;
        row.file_name = peerName;
        // Direct transfers get distinct ids such as "P2P1" and "P2P2"; offline ones all share one
        // id of 32 characters.
        row.trans_id = offline ? std::string(32, 'A') : "P2P" + std::to_string(++serial);
        row.file_size = size;
        row.server_expires = offline ? 4102444800000LL : -1;
        ChatFileObject file = object(row, kPeer, offline, folder);
        file.isSender = false;
        // The path shown by the object is the peer's raw name. The row's file_path is left unset,
        // and that is what marks the file as not yet given a local place.
        file.path = QString::fromStdString(peerName);
        return file;
    }
    // An own file message whose row holds the local path; a direct one has
    // no transfer id yet.
    ChatFileObject own(const QString& path, bool offline, bool folder = false, int64_t size = 12)
    {
        // Here row and object hold the same local path, unlike in received(). trans_id stays empty
        // for offline files too, which sendAgainAndCancel relies on.
        Orvan::FileInfo row;
        row.offline = offline ? 1 : 0;
        row.file_name = QFileInfo(path).fileName().toStdString();
        row.file_path = path.toStdString();
        row.file_size = size;
        row.finished = 12;
        ChatFileObject file = object(row, 0, offline, folder);
        file.path = path;
        return file;
    }
    // Records the row first and then a message whose text is the row's id. The id is read only
    // after recordFile, so the two steps cannot be swapped. The callers fill in path afterwards.
    ChatFileObject object(Orvan::FileInfo& row, uint32_t from, bool offline, bool folder)
    {
        account.recordFile(row);
        ChatFileObject file;
        file.msgId = account.addMessage(kRoom, from, 5, std::to_string(row.id), 0).id;
        file.roomId = kRoom;
        file.view = view;
        file.transferId = row.trans_id;
        file.isOffline = offline;
        file.isFolder = folder;
        file.size = static_cast<uint64_t>(row.file_size);
        // The address belongs to a block reserved for documentation, so it names no real host.
        file.channel.wanIp = "198.51.100.7";
        file.channel.wanPort = 5000;
        // All objects of a test report into the same list, so states is cleared wherever a new
        // action is to be checked alone.
        file.setFileState = [this](int state) { states.push_back(state); };
        return file;
    }
    // Follows the link made by object(): the message text is the row id, for example "17" leads to
    // row 17. The row is fetched anew on each call, so it shows what an action has changed since.
    static Orvan::FileInfo rowOf(const std::string& msgId)
    {
        return files()->getFileInfo(atoi(account.message(msgId).text.c_str()));
    }
    static QString lastText() { return atttest::lastAsked(); }
    // The state and error of the accepted direct transfer's final event 36
    // (bounded wait; state 0 when none came).
    // The outcome may have been queued before the wait began: the condition
    // is checked as the events are handled, not on a signal of its own.
    std::pair<int, int> recvOutcome(const std::string& msgId)
    {
        ovtest::waitFor([&] { return outcomes.count(msgId) > 0; }, 60000);
        // A timeout yields {0, 0}, which cannot be mistaken for an outcome because only states 1
        // and 22 are stored.
        return outcomes.count(msgId) ? outcomes[msgId] : std::pair<int, int>{0, 0};
    }
    static ovtest::ChatAccount account;
    // Static so that direct transfer ids do not repeat between tests that run in the same
    // signed-in session.
    static int serial;
    ovtest::TempDir dir;
    ovtest::ShellRecorder shell;
    RecordingChatWnd window;
    QWidget* view = nullptr;
    QString receive;
    std::vector<int> states;
    std::map<std::string, std::pair<int, int>> outcomes;
    std::vector<std::unique_ptr<IMP2PFTAnswerData>> answers;
    ChatObjectClickHandler handler;
};

ovtest::ChatAccount ChatFileActionsTest::account;
int ChatFileActionsTest::serial = 0;

// Runs six names both offline and direct. The first three must shrink to their last component,
// with "/" and "\" both taken as separators; the other three leave no usable name and must be
// refused.
TEST_F(ChatFileActionsTest, acceptedPeerNamesStayInsideTheReceiveFolder)
{
    const QString root = QString::fromStdString(dir.path());
    // What the hostile names would reach outside the receive folder.
    const QStringList outside{root + "/home/x", root + "/home/user/b", root + "/home/user/y",
                              root + "/home/user/Received.txt"};
    // Marker files sit where unreduced names would land: "../../x" below home/user/Received
    // resolves to home/x. Their content is compared again at the end.
    for (const QString& path : outside)
        writeText(path, "mine");
    struct Case {
        std::string peerName;
        QString inside; // empty: refused
    };
    const std::vector<Case> cases{{"../../x", "x"}, {"a/b", "b"}, {"..\\y", "y"},
                                  {"..", ""},       {".", ""},    {"", ""}};
    for (const bool offline : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.peerName + (offline ? " offline" : " direct"));
            states.clear();
            answers.clear();
            // A same-named file inside is replaced only for a direct file, after the question.
            if (!c.inside.isEmpty())
                writeText(receive + "/" + c.inside, "old");
            // Answer 1 agrees to the question. It is queued only for accepted names, since a
            // refused one asks nothing and the leftover would fail TearDown.
            if (!c.inside.isEmpty())
                MsgBoxAnswerer::instance().setNextAnswer(1);
            const ChatFileObject file = received(c.peerName, offline);
            // Action 3 accepts into the receive folder.
            handler.fileAction(3, file);
            // A refusal is silent on both sides: no state change for the object and no message to
            // the peer.
            if (c.inside.isEmpty()) {
                EXPECT_TRUE(states.empty());
                EXPECT_TRUE(answers.empty());
                continue;
            }
            // State 21 must be reported exactly once, and already by the time fileAction returns.
            EXPECT_EQ(states, std::vector<int>{21});
            // No address-discovery server is set: the accepted offer ends as
            // a failed local network set-up and the peer is told.
            const std::pair<int, int> outcome = offline ? std::pair<int, int>{0, 0} : recvOutcome(file.msgId);
            // Read after the wait, so that a direct row holds the final state and error.
            const Orvan::FileInfo row = rowOf(file.msgId);
            EXPECT_EQ(QString::fromStdString(row.file_path), receive + "/" + c.inside);
            if (offline) {
                EXPECT_EQ(lastText(), "目录中存在同名文件，将追加日期后作为文件名（内容相同则保持不变）。");
                // The existing file is untouched, and the row above holds the plain name without a
                // date.
                EXPECT_EQ(readText(receive + "/" + c.inside), "old");
            } else {
                EXPECT_EQ(lastText(), "存在同名文件，是否替换该文件。");
                // Replaced only by a whole received file: the failed one leaves it.
                EXPECT_EQ(readText(receive + "/" + c.inside), "old");
                EXPECT_EQ(outcome, (std::pair<int, int>{22, -104}));
                // Stops the test before answers[0] is read from an empty list. The same error -104
                // must reach the peer, the row and the outcome.
                ASSERT_EQ(answers.size(), 1u);
                EXPECT_EQ(answers[0]->errorType, -104);
                EXPECT_EQ(row.finished, 22);
                EXPECT_EQ(row.error_type, -104);
            }
        }
    }
    for (const QString& path : outside)
        EXPECT_EQ(readText(path), "mine") << path.toStdString();
    QDir home(root + "/home");
    // "x" is the marker written above, so nothing else may have appeared beside the user folder.
    EXPECT_EQ(home.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"user", "x"}));
}

// Answer 2 declines and answer 1 agrees. Declining must leave no state change, and the same object
// can be accepted afterwards.
TEST_F(ChatFileActionsTest, cancellingTheSameNameQuestionStartsNothing)
{
    writeText(receive + "/report.pdf", "old");
    // A full Windows path from the peer counts only by its last part, here report.pdf, which is
    // why the existing file triggers the question.
    const ChatFileObject file = received("C:\\Users\\li\\report.pdf", false);
    MsgBoxAnswerer::instance().setNextAnswer(2);
    handler.fileAction(3, file);
    EXPECT_EQ(lastText(), "存在同名文件，是否替换该文件。");
    EXPECT_EQ(readText(receive + "/report.pdf"), "old");
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(answers.empty());

    // A folder of that name asks whether to replace all of it.
    QDir().mkpath(receive + "/docs");
    // The trailing backslash is not part of the folder's name: this one reduces to docs.
    const ChatFileObject folder = received("C:\\Users\\li\\docs\\", false, true);
    MsgBoxAnswerer::instance().setNextAnswer(2);
    handler.fileAction(3, folder);
    EXPECT_EQ(lastText(), "存在同名文件夹，是否替换全部内容。");
    EXPECT_TRUE(states.empty());
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(3, folder);
    EXPECT_EQ(states, std::vector<int>{21});
    EXPECT_EQ(recvOutcome(folder.msgId), (std::pair<int, int>{22, -104}));
    EXPECT_EQ(rowOf(folder.msgId).file_path, (receive + "/docs").toStdString());
    // file_path has no trailing separator, while file_name keeps the peer's final backslash after
    // the local path: ".../Received/docs" against ".../Received/docs\".
    EXPECT_EQ(rowOf(folder.msgId).file_name, (receive + "/docs\\").toStdString());
}

TEST_F(ChatFileActionsTest, receiveFolderOnANetworkShareOrTooSmallStartsNothing)
{
    const ChatFileObject file = received("plan.txt", true, false, 5000);
    // A path starting with two slashes is a network share and is refused before anything starts.
    User::instance(true)->config.fileStorePath = "//server/share/in";
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(3, file);
    EXPECT_EQ(lastText(), "请先将网络磁盘，请映射为本地磁盘，然后选择该磁盘");

    User::instance(true)->config.fileStorePath = receive;
    // Static so that the lambda below can read it without a capture. Later assignments change the
    // reported space without installing the source again.
    static uint64_t available = 0;
    setDiskSpaceSource([](const QString&) { return DiskSpace{QStringLiteral("/srv"), available}; });
    // One byte less than the 5000 the file needs.
    available = 4999;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(5, file);
    EXPECT_EQ(lastText(), "接收的磁盘‘/srv’空间不足，请您清理之或另存为到充足的磁盘目录。");
    EXPECT_TRUE(states.empty());
    // For save as, the space check on the receive folder comes before the dialog, so no path was
    // asked for.
    EXPECT_TRUE(FileDialogAnswerer::instance().asked().isEmpty());

    // Free space equal to the file size is enough: 5000 against 5000 is accepted, where 4999 was
    // not.
    available = 5000;
    handler.fileAction(3, file);
    EXPECT_EQ(states, std::vector<int>{21});
    // Neither the fixture nor this test creates the folder, so accepting the file did.
    EXPECT_TRUE(QFileInfo(receive).isDir());
}

TEST_F(ChatFileActionsTest, sendOfflineInsteadRefusesFoldersAndFilesOverOneGiB)
{
    const QString path = QString::fromStdString(dir.path()) + "/big.iso";
    struct Case {
        bool folder;
        int64_t size;
        QString refusal; // empty: switched
    };
    // The limit is inclusive: 1073741824 bytes, exactly 1 GiB, is switched and one byte more is
    // refused. The 10-byte folder is refused for being a folder, not for its size. No file exists
    // at path, so the recorded size decides.
    for (const Case& c : {Case{false, 1073741825LL, "超过1G的文件不支持转离线。"},
                          Case{true, 10, "文件夹不支持离线发送。"}, Case{false, 1073741824LL, ""}}) {
        SCOPED_TRACE(c.size);
        window.sent.clear();
        answers.clear();
        ChatFileObject file = own(path, false, c.folder, c.size);
        if (!c.refusal.isEmpty())
            MsgBoxAnswerer::instance().setNextAnswer(1);
        // Action 10 switches a direct send to an offline one.
        handler.fileAction(10, file);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(lastText(), c.refusal);
            EXPECT_TRUE(window.sent.empty());
            EXPECT_TRUE(answers.empty());
            continue;
        }
        // The direct offer is withdrawn (no tunnel yet: the peer is told) and
        // the window sends the same file offline under the same message.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->messageId, file.msgId);
        // "1" marks the withdrawal of an own offer; sendAgainAndCancel expects "0" for a received
        // one.
        EXPECT_EQ(answers[0]->sendRecv, "1");
        // The row keeps the 12 that own() gave it, so withdrawing the direct offer does not mark
        // the message as failed.
        EXPECT_EQ(rowOf(file.msgId).finished, 12);
        ASSERT_EQ(window.sent.size(), 1u);
        EXPECT_EQ(window.sent[0].road, "offline");
        EXPECT_EQ(window.sent[0].path, path);
        EXPECT_EQ(window.sent[0].msgId, file.msgId);
        EXPECT_TRUE(window.sent[0].flag);
    }
}

TEST_F(ChatFileActionsTest, saveAsDownloadsToTheChosenPath)
{
    // The chosen name has no extension, so the one from the peer's name is added: summary and
    // x.docx give summary.docx.
    const QString chosen = QString::fromStdString(dir.path()) + "/out/summary";
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    ChatFileObject file = received("x.docx", true);
    FileDialogAnswerer::instance().setNextAnswer(QStringList{chosen});
    handler.fileAction(5, file);
    EXPECT_EQ(states, std::vector<int>{21});
    EXPECT_EQ(QString::fromStdString(rowOf(file.msgId).file_path), chosen + ".docx");

    // Cancelling the dialog starts nothing.
    states.clear();
    // An empty list stands for a cancelled dialog.
    FileDialogAnswerer::instance().setNextAnswer(QStringList());
    handler.fileAction(5, received("y.docx", true));
    EXPECT_TRUE(states.empty());

    // A direct file goes to the chosen path.
    const ChatFileObject direct = received("D:\\share\\z.txt", false);
    // A chosen name that already has an extension is taken as it is, and the peer's name z.txt
    // plays no part.
    FileDialogAnswerer::instance().setNextAnswer(
        QStringList{QString::fromStdString(dir.path()) + "/out/z2.txt"});
    handler.fileAction(5, direct);
    EXPECT_EQ(states, std::vector<int>{21});
    EXPECT_EQ(recvOutcome(direct.msgId), (std::pair<int, int>{22, -104}));
    EXPECT_EQ(QString::fromStdString(rowOf(direct.msgId).file_path),
              QString::fromStdString(dir.path()) + "/out/z2.txt");
}

TEST_F(ChatFileActionsTest, saveAsOfADirectFolderAsksBeforeReplacingTheChosenFoldersCopy)
{
    // For a folder the dialog picks the parent. The copy goes to pick/photos, so the question
    // depends on that subfolder existing and not on pick itself.
    const QString chosen = QString::fromStdString(dir.path()) + "/pick";
    writeText(chosen + "/photos/old.jpg", "old");
    const ChatFileObject folder = received("E:\\trip\\photos\\", false, true);
    FileDialogAnswerer::instance().setNextAnswer(QStringList{chosen});
    MsgBoxAnswerer::instance().setNextAnswer(2);
    handler.fileAction(5, folder);
    EXPECT_EQ(lastText(), "当前目录存在同名文件夹，是否覆盖接收。");
    EXPECT_TRUE(QFileInfo::exists(chosen + "/photos/old.jpg"));
    EXPECT_TRUE(states.empty());

    // Each answer serves one question, so both the dialog and the message box need a new one for
    // the second attempt.
    FileDialogAnswerer::instance().setNextAnswer(QStringList{chosen});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(5, folder);
    // Replaced only by a whole received folder: the failed one leaves it.
    EXPECT_EQ(readText(chosen + "/photos/old.jpg"), "old");
    EXPECT_EQ(states, std::vector<int>{21});
    EXPECT_EQ(recvOutcome(folder.msgId), (std::pair<int, int>{22, -104}));
    EXPECT_EQ(FileDialogAnswerer::instance().asked().at(0).title, "select path");

    // A folder without a usable name is not received.
    states.clear();
    FileDialogAnswerer::instance().setNextAnswer(QStringList{chosen});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // "..\" leaves nothing to name the folder by, so the action ends with a message even though a
    // valid parent was chosen.
    handler.fileAction(5, received("..\\", false, true));
    EXPECT_EQ(lastText(), "目标文件夹为空。");
    EXPECT_TRUE(states.empty());
}

// Action 4 takes its target from the row's file_path, which is filled once the own side has
// accepted or chosen a place, and not from the object's path text.
TEST_F(ChatFileActionsTest, receiveAgainUsesOnlyThePathTheOwnSideChose)
{
    // Never downloaded: the path text is the peer's name and nothing starts.
    const ChatFileObject fresh = received("../../../../etc/cron.d/x", true);
    handler.fileAction(4, fresh);
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path()) + "/etc"));

    // Downloaded before into a chosen path whose folder has gone since.
    ChatFileObject file = received("plan.txt", true);
    const QString chosen = QString::fromStdString(dir.path()) + "/again/plan.txt";
    FileDialogAnswerer::instance().setNextAnswer(QStringList{chosen});
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    // Save as stores the chosen path in the row; the later receive depends on this step.
    handler.fileAction(5, file);
    QDir(QFileInfo(chosen).absolutePath()).removeRecursively();
    states.clear();
    // A path that differs from the row shows which of the two is used: the file must still go to
    // chosen.
    file.path = "../../elsewhere.txt";
    handler.fileAction(4, file);
    EXPECT_EQ(states, std::vector<int>{21});
    // The removed folder is created again, so receiving does not depend on it having survived.
    EXPECT_TRUE(QFileInfo(QFileInfo(chosen).absolutePath()).isDir());
    EXPECT_EQ(QString::fromStdString(rowOf(file.msgId).file_path), chosen);
}

// Action 6 sends again and action 7 cancels. An offline file is uploaded without the window, while
// direct files and folders go through its two direct sends with resend set.
TEST_F(ChatFileActionsTest, sendAgainAndCancel)
{
    const QString path = QString::fromStdString(dir.path()) + "/notes.txt";
    ChatFileObject missing = own(path, true);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(6, missing);
    EXPECT_EQ(lastText(), "此文件不存在，可能被删除或者被移动到其它位置。");

    writeText(path, "0123456789");
    const ChatFileObject offline = own(path, true);
    handler.fileAction(6, offline);
    // The upload starts again under a new transfer id (and fails here, without transfers).
    EXPECT_EQ(rowOf(offline.msgId).trans_id.size(), 32u);
    // own() recorded 12 bytes but the file holds 10, so the size is taken from disk again.
    EXPECT_EQ(rowOf(offline.msgId).file_size, 10);
    EXPECT_TRUE(window.sent.empty());

    const ChatFileObject direct = own(path, false);
    handler.fileAction(6, direct);
    const QString folderPath = QString::fromStdString(dir.path());
    handler.fileAction(6, own(folderPath, false, true));
    ASSERT_EQ(window.sent.size(), 2u);
    EXPECT_EQ(window.sent[0].road, "p2pFile");
    EXPECT_EQ(window.sent[0].msgId, direct.msgId);
    EXPECT_TRUE(window.sent[0].flag);
    EXPECT_EQ(window.sent[1].road, "p2pFolder");
    EXPECT_EQ(window.sent[1].path, folderPath);

    // Cancelling a direct offer before it was accepted tells the peer.
    ChatFileObject offer = received("big.iso", false);
    // Without a transfer id the object stands for an offer that has not been accepted.
    offer.transferId.clear();
    handler.fileAction(7, offer);
    ASSERT_EQ(answers.size(), 1u);
    // The two sides record different errors for one cancel: the peer is sent -100, while the own
    // row keeps -108.
    EXPECT_EQ(answers[0]->errorType, -100);
    EXPECT_EQ(answers[0]->sendRecv, "0");
    EXPECT_EQ(rowOf(offer.msgId).finished, 22);
    EXPECT_EQ(rowOf(offer.msgId).error_type, -108);
}

// Action 1 opens the file and action 2 shows it in its folder. While the local copy is missing,
// each gives its own message and the shell is not called.
TEST_F(ChatFileActionsTest, openAndShowInFolderNeedTheLocalCopy)
{
    const QString path = QString::fromStdString(dir.path()) + "/open/me.txt";
    ChatFileObject file = own(path, true);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(1, file);
    EXPECT_EQ(lastText(), "此文件不存在，可能被删除或者被移动到其它位置。");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(2, file);
    EXPECT_EQ(lastText(), "此文件夹不存在，可能被删除或者被移动到其它位置。");
    EXPECT_TRUE(shell.files.isEmpty());
    EXPECT_TRUE(shell.folders.isEmpty());

    writeText(path, "hi");
    handler.fileAction(1, file);
    handler.fileAction(2, file);
    EXPECT_EQ(shell.files, QStringList{path});
    // Showing in the folder passes the path of the file itself, not that of its parent.
    EXPECT_EQ(shell.folders, QStringList{path});
    // A folder object needs a folder there.
    file.isFolder = true;
    // The path still names an ordinary file, so existing is not enough for an object marked as a
    // folder.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    handler.fileAction(1, file);
    EXPECT_EQ(lastText(), "此文件夹不存在，可能被删除或者被移动到其它位置。");
    // No busy cursor may be left set after the actions, including the refused ones.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(ChatFileActionsTest, questionsFitTheirMessageBox)
{
    const std::vector<std::pair<QString, QString>> boxes{
        {"same-name", "目录中存在同名文件，将追加日期后作为文件名（内容相同则保持不变）。"},
        {"over-1g", "超过1G的文件不支持转离线。"}};
    for (const auto& b : boxes) {
        MsgBox box(&window, "提示", b.second, 1);
        // Grabbing lays the box out without showing it on screen, so the label has its real size
        // when it is measured below.
        const QImage shot = box.grab().toImage();
        EXPECT_FALSE(ovtest::saveScreenshot(shot, "file-action-box-" + b.first).isEmpty());
        // The whole text shows inside its label.
        auto* label = box.findChild<QLabel*>("text");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), b.second);
        // The height the wrapped text needs at the label's actual width must fit the height it was
        // given; otherwise the last lines would be cut off.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
    }
}

} // namespace
} // namespace chat_file_actions_test
