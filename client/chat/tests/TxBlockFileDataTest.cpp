// File blocks written into the chat view with a signed-in account: the
// buttons of each state, switching a direct send to the file server up to
// 200 MiB, expired offers, error texts, progress and speed from replayed
// transfer reports, box sizes, and stopping the transfer when the user goes
// offline (not when the block goes: another view may follow it).
#include "client/chat/TxBlockFileData.h"

#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockKinds.h"
#include "testing/chat/AttachmentTestKit.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"

#include <QPainter>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace tx_block_file_data_test {

namespace {

// Drives file blocks in a real chat view from two sides: stored messages go in through storeFile()
// and write(), fresh sends through insertFileMsg(). Transfer reports are then emitted on the view
// by hand, and the tests read state, buttons and texts from the block that blockOf() finds by
// message id. The account and its seeded rooms are shared by the whole suite, while the view, the
// temporary directory and the recorded stops are new for each test. Button rectangles mean
// something only after paint().
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60362;
// Its 32 characters make offer() mark a file as offline; the 16 of kDirectId give a direct one.
const std::string kOfflineId(32, 'A');
const std::string kDirectId = "0123456789abcdef";

using Stops = std::vector<std::pair<std::string, std::string>>;

class TxBlockFileDataTest : public ::testing::Test {
protected:
    // The sign-in has to come first, because the seeded rooms belong to that account. A failing
    // ASSERT_TRUE returns from this function, so seed would then stay empty.
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006362", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes over the User singleton so that it is deleted here. gone leaves scope after
        // signOut() has returned, so the User still exists during the sign-out.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void SetUp() override
    {
        // Records each stop request as transfer id and message id, in the order they come. The
        // lambda holds this fixture, so it must not outlast the test.
        setFileStopHook([this](const std::string& transferId, const std::string& msgId) {
            stops.emplace_back(transferId, msgId);
        });
        view.resize(520, 600);
    }
    void TearDown() override
    {
        // The blocks go while the hook and stops both still exist. The hook is dropped next, since
        // stops is declared after view and is therefore destroyed before it.
        view.clearMsgs();
        setFileStopHook(nullptr);
    }

    // A file message stored as the messaging and file managers store one:
    // the file row first, the message text its id.
    Orvan::RoomMsg storeFile(uint32_t from, Orvan::FileInfo file, int read = 0)
    {
        // Has to run before the text is built: file.id is read below as the reference from the
        // message to its file row.
        account.recordFile(file);
        Orvan::RoomMsg msg;
        msg.room_id = seed.single;
        msg.from_uid = from;
        // A from of 0 stands for the own side, as in storeFile(0, row, 1) for an own file the peer
        // has read. Any other sender's message is addressed to kMe.
        msg.to_uid = from == 0 ? 0 : kMe;
        msg.type = 5;
        msg.text = std::to_string(file.id);
        msg.read = read;
        // The counter is raised first, so a test's first message gets 1773140001000 and each
        // further one is a second later. No two stored messages of a test share a time.
        msg.time = 1773140000000 + (++written) * 1000;
        // Reads the message back by its new id, so the tests write what the database returns and
        // not the struct filled above.
        return account.message(account.storeMessage(msg).id);
    }
    // The view keeps the block; the returned pointer is good until clearMsgs(). It is null if no
    // file block carries the message's id.
    TxBlockFileData* write(const Orvan::RoomMsg& msg)
    {
        ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &msg);
        view.insertMsg(item);
        return blockOf(msg.id);
    }
    TxBlockFileData* blockOf(const std::string& msgId) const
    {
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            // The static cast relies on the view attaching nothing but TxBlockData to its text
            // blocks. The dynamic cast then skips other kinds, and a block without data yields
            // null and is skipped too.
            auto* file = dynamic_cast<TxBlockFileData*>(static_cast<TxBlockData*>(block.userData()));
            if (file && file->msgId == msgId)
                return file;
        }
        return nullptr;
    }
    // A sparse file of that size on disk.
    QString fileOfSize(const std::string& name, int64_t size)
    {
        // Being sparse, even the file of the 200 MiB case takes next to no disk space.
        return QString::fromStdString(atttest::sparseFile(dir.file(name), size));
    }
    // Paints the view, which lays out the blocks' buttons.
    void paint()
    {
        view.show();
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
    }
    // Button ids in display order, with -1 for a missing button. A button that exists but has id 0
    // stays 0, so {ResendId, 0, -1} tells the two apart.
    static std::vector<int> ids(const TxBlockFileData& file)
    {
        std::vector<int> shown;
        for (const auto& button : file.buttons)
            shown.push_back(button ? button->id : -1);
        return shown;
    }
    // An unfinished file row as a sender would offer it. The length of the transfer id alone
    // decides between offline (32 characters) and direct.
    static Orvan::FileInfo offer(const std::string& name, const std::string& transferId, int64_t expires)
    {
        Orvan::FileInfo file;
        file.file_name = name;
        file.trans_id = transferId;
        file.file_size = 123456;
        // In milliseconds, on the same scale as TestClock; -1 means that the offer does not
        // expire.
        file.server_expires = expires;
        file.finished = 0;
        file.offline = transferId.size() == 32 ? 1 : 0;
        return file;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ovtest::TempDir dir;
    ChatBrowser view;
    Stops stops;
    int written = 0;
};

ovtest::ChatAccount TxBlockFileDataTest::account;
ovtest::ChatAccount::Seed TxBlockFileDataTest::seed;

// One kind of send and the second button it must lead to. The name serves as message id and as
// test name, so it has to be unique and made of letters, digits or underscores.
struct SendCase {
    const char* name;
    bool offline;
    bool folder;
    // Not used for a folder, which is sent from the temporary directory itself.
    int64_t size;
    // SendOfflineId if the send may be switched, or 0 for a button that is there but offers
    // nothing.
    int second; // the second button's id while sending
};

class TxBlockFileSendTest : public TxBlockFileDataTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(TxBlockFileSendTest, ADirectFileUpTo200MiBMayGoThroughTheFileServerInstead)
{
    const SendCase& c = GetParam();
    const QString path = c.folder ? QString::fromStdString(dir.path()) : fileOfSize("send.iso", c.size);
    // The arguments after the time are a 0 for a send to a peer, the folder flag and the offline
    // flag. No stored message is needed: the block is found by the id given here.
    view.insertFileMsg(seed.single, c.name, path, 1773140000000.0, 0, c.folder, c.offline, 0);
    TxBlockFileData* file = blockOf(c.name);
    ASSERT_NE(file, nullptr);
    // State 11 is a running send, which is why the block is not idle further down.
    EXPECT_EQ(11, file->state);
    EXPECT_EQ(TxBlockFileData::CancelId, file->buttons[0]->id);
    EXPECT_EQ(QStringLiteral("取消"), file->buttons[0]->caption);
    EXPECT_EQ(c.second, file->buttons[1]->id);
    if (c.second == TxBlockFileData::SendOfflineId) {
        EXPECT_EQ(QStringLiteral("转离线发送"), file->buttons[1]->caption);
    }
    EXPECT_FALSE(file->isIdle());
    // A folder's box is 9 px higher than a file's: 85 against 76.
    EXPECT_EQ(c.folder ? QSizeF(280, 85) : QSizeF(280, 76), file->intrinsicSize());
}

// 200 * 1024 * 1024 is 209715200, so the first two cases stand on either side of the limit: that
// size may still be switched, one byte more may not. Folders and sends that are already offline
// have no switch at any size.
INSTANTIATE_TEST_SUITE_P(
    Cases, TxBlockFileSendTest,
    ::testing::Values(SendCase{"directAt200MiB", false, false, 209715200, TxBlockFileData::SendOfflineId},
                      SendCase{"directOneByteMore", false, false, 209715201, 0},
                      SendCase{"directFolder", false, true, 0, 0},
                      SendCase{"offline", true, false, 1024, 0}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(TxBlockFileDataTest, AnExpiredOfflineOfferShowsTheExpiryAndNoButtons)
{
    // The offers are built around this one time, which puts the boundary cases exactly a
    // millisecond apart.
    ovtest::TestClock clock(1773150000000);
    const Orvan::RoomMsg expired = storeFile(seed.peer, offer("过期.docx", kOfflineId, clock.now() - 1));
    // The boundary counts as expired: an offer whose expiry equals the current time is gone, one
    // that ends a millisecond later is not.
    const Orvan::RoomMsg atExpiry = storeFile(seed.peer, offer("刚到期.docx", kOfflineId, clock.now()));
    const Orvan::RoomMsg never = storeFile(seed.peer, offer("长期.docx", kOfflineId, -1));
    const Orvan::RoomMsg later = storeFile(seed.peer, offer("未到期.docx", kOfflineId, clock.now() + 1));
    TxBlockFileData* gone = write(expired);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(write(atExpiry)->expired);
    TxBlockFileData* kept = write(never);
    EXPECT_FALSE(write(later)->expired);
    // Must precede the rectangle checks. Without a paint the empty rectangle of the expired file
    // would prove nothing, and the kept file would have no button to hit.
    paint();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("TxBlockFileData-offers"));

    EXPECT_TRUE(gone->expired);
    EXPECT_FALSE(gone->isPending()) << "an expired file follows no transfer";
    EXPECT_EQ(QStringLiteral("文件已过期，不能下载该文件。"), gone->stateText());
    // The centre of a null rectangle is still a point, (0, 0), and even there no button may
    // answer.
    EXPECT_EQ(nullptr, gone->hitTest(gone->buttons[0]->rect.center().x(), gone->buttons[0]->rect.center().y()));
    EXPECT_TRUE(gone->buttons[0]->rect.isNull()) << "an expired file lays out no buttons";

    EXPECT_FALSE(kept->expired) << "-1: it never expires";
    EXPECT_FALSE(kept->isSender);
    EXPECT_TRUE(kept->isOffline);
    EXPECT_EQ((std::vector<int>{TxBlockFileData::ReceiveId, TxBlockFileData::SaveAsId, -1}), ids(*kept));
    EXPECT_EQ(QStringLiteral("接收"), kept->buttons[0]->caption);
    EXPECT_EQ(QStringLiteral("另存为"), kept->buttons[1]->caption);
    EXPECT_FALSE(kept->buttons[0]->rect.isNull());
    EXPECT_NE(nullptr, kept->hitTest(kept->buttons[0]->rect.center().x(), kept->buttons[0]->rect.center().y()));
}

TEST_F(TxBlockFileDataTest, ErrorCodesGiveTheirTextsAndUnknownOnesKeepThePrevious)
{
    const std::vector<std::pair<int, const char*>> texts = {
        {-100, "（对方取消）"}, {-101, "（文件被占用）"}, {-102, "（目录创建失败）"}, {-103, "（连接中断）"},
        {-104, "（网络初始化失败）"}, {-105, "（文件校验失败）"}, {-106, "（操作超时）"}, {-107, "（文件创建失败）"}};
    // Setting an error code needs neither a message nor a transfer, so a bare block is enough
    // here.
    TxBlockFileData file(&view);
    for (const auto& t : texts) {
        file.setErrorCode(t.first);
        EXPECT_EQ(QString::fromUtf8(t.second), file.errorText) << t.first;
    }
    file.setErrorCode(-105);
    // -99 lies just outside the known range of -100 to -107, so the text of -105 has to stay.
    file.setErrorCode(-99);
    EXPECT_EQ(QStringLiteral("（文件校验失败）"), file.errorText);
}

TEST_F(TxBlockFileDataTest, ReplayedDirectReportsMoveTheBlockAndOnlyItsOwn)
{
    const QString path = fileOfSize("report.zip", 4096);
    view.insertFileMsg(seed.single, "direct-send", path, 1773140000000.0, 0, false, false, 0);
    // Same room and same file as the first send, so only the message id in a report can tell the
    // two blocks apart.
    view.insertFileMsg(seed.single, "other-send", path, 1773140001000.0, 0, false, false, 0);
    TxBlockFileData* file = blockOf("direct-send");
    TxBlockFileData* other = blockOf("other-send");
    ASSERT_NE(file, nullptr);

    Orvan::P2PFtSendInfo info;
    info.msg_id = "direct-send";
    info.trans_id = kDirectId;
    info.state = 11;
    info.percent = 40.9;
    info.elapsed = 1.0;
    info.speed = 2048;
    info.file_size = 4096;
    view.emitP2pFileSend(seed.single, info);
    // The percentage is cut off, not rounded: 40.9 shows as 40.
    EXPECT_EQ(40, file->percent);
    // A fresh send has no transfer id of its own to show; the block takes it from the report.
    EXPECT_EQ(kDirectId, file->transferId);
    EXPECT_EQ(2048, file->speed);
    EXPECT_EQ(0, other->percent) << "another message's report";

    // The speed is taken again only more than 0.2 s later.
    info.elapsed = 1.1;
    // 1.1 is 0.1 s after the speed taken at 1.0, so 2048 stays. 1.3 is 0.3 s after it, and 9999 is
    // taken.
    info.speed = 9999;
    view.emitP2pFileSend(seed.single, info);
    EXPECT_EQ(2048, file->speed);
    info.elapsed = 1.3;
    view.emitP2pFileSend(seed.single, info);
    EXPECT_EQ(9999, file->speed);
    paint();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("TxBlockFileData-progress"));

    // State 12 is an aborted send. It resets the speed, adds the error text to the state text and
    // turns the first button into resend.
    info.state = 12;
    info.error = -105;
    view.emitP2pFileSend(seed.single, info);
    EXPECT_EQ(12, file->state);
    EXPECT_EQ(0, file->speed);
    EXPECT_EQ(QStringLiteral("在线发送中止（文件校验失败）"), file->stateText());
    EXPECT_EQ((std::vector<int>{TxBlockFileData::ResendId, 0, -1}), ids(*file));
    EXPECT_TRUE(file->isIdle());
    EXPECT_EQ(11, other->state);
}

// A direct send reads 已读 once the peer has accepted and saved the file, as
// an offline file does once the peer has read it; one that failed gets no
// read label, and one to the own devices none at all.
TEST_F(TxBlockFileDataTest, ADirectSendReadsReadOnceThePeerHasTheFile)
{
    const QString path = fileOfSize("plan.pdf", 4096);
    view.insertFileMsg(seed.single, "direct-done", path, 1773140000000.0, 0, false, false, 0);
    view.insertFileMsg(seed.single, "direct-failed", path, 1773140001000.0, 0, false, false, 0);
    // The 1 after the time marks a send to the own devices, where there is no peer who could read
    // it.
    view.insertFileMsg(seed.single, "direct-own", path, 1773140002000.0, 1, false, false, 0);
    Orvan::P2PFtSendInfo info;
    info.trans_id = kDirectId;
    info.file_size = 4096;
    info.state = 11;
    info.percent = 50;
    for (const char* msgId : {"direct-done", "direct-failed", "direct-own"}) {
        info.msg_id = msgId;
        view.emitP2pFileSend(seed.single, info);
        EXPECT_EQ(TxBlockData::MarkNone, blockOf(msgId)->readState) << "not taken yet";
    }
    // State 1 is a finished transfer. One info serves all three messages, so the fields set here
    // carry over into the failing report below.
    info.state = 1;
    info.percent = 100;
    info.file_path = path.toStdString();
    for (const char* msgId : {"direct-done", "direct-own"}) {
        info.msg_id = msgId;
        view.emitP2pFileSend(seed.single, info);
    }
    info.msg_id = "direct-failed";
    // Percent is still 100 and the path is still set from the successes, so the state alone has to
    // keep this block from reading as read.
    info.state = 12;
    info.error = -100;
    view.emitP2pFileSend(seed.single, info);
    EXPECT_EQ(TxBlockData::MarkPeerRead, blockOf("direct-done")->readState);
    EXPECT_EQ(TxBlockData::MarkNone, blockOf("direct-failed")->readState);
    EXPECT_EQ(TxBlockData::MarkNone, blockOf("direct-own")->readState);
    paint();
    ovtest::saveScreenshot(view.grab().toImage(), QStringLiteral("TxBlockFileData-direct-read"));
}

TEST_F(TxBlockFileDataTest, AFinishedTransferShowsItsTextTheMoreButtonAndTheUnreadLabel)
{
    Orvan::FileInfo row;
    row.file_name = "周报.docx";
    row.trans_id = kOfflineId;
    row.file_size = 2048;
    // 11 stores the row as still sending, which makes its block follow a transfer and accept the
    // reports below.
    row.finished = 11;
    // Still sending (-2): no read label yet; one the peer has read already.
    const Orvan::RoomMsg own = storeFile(0, row, -2);
    const Orvan::RoomMsg read = storeFile(0, row, 1);
    TxBlockFileData* file = write(own);
    TxBlockFileData* readFile = write(read);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->isPending());
    ASSERT_EQ(TxBlockData::MarkNone, file->readState);
    ASSERT_EQ(TxBlockData::MarkPeerRead, readFile->readState);

    Orvan::FileInfo done = row;
    done.file_path = "/tmp/周报.docx";
    Orvan::FileInfoExt ext;
    ext.state = 1;
    ext.percent = 100;
    // Both messages share one transfer id, so the message id picks the block. This first report
    // finishes the read one and must not lower its mark to unread.
    ext.msg_id = read.id;
    view.emitFileTransfer(done, ext);
    EXPECT_EQ(TxBlockData::MarkPeerRead, readFile->readState) << "read stays read";
    ext.msg_id = own.id;
    view.emitFileTransfer(done, ext);
    EXPECT_EQ(1, file->state);
    EXPECT_TRUE(file->isFinished());
    EXPECT_EQ(QStringLiteral("离线文件发送成功"), file->stateText());
    EXPECT_EQ(QStringLiteral("/tmp/周报.docx"), file->path);
    EXPECT_EQ((std::vector<int>{TxBlockFileData::OpenId, TxBlockFileData::OpenFolderId, TxBlockFileData::MoreId}),
              ids(*file));
    // Finishing moves the mark from none to unread, as the file can now be read by the peer.
    EXPECT_EQ(TxBlockData::MarkPeerUnread, file->readState) << "the peer has not read it yet";

    // A finished file is written without following any transfer.
    view.clearMsgs();
    stops.clear();
    Orvan::FileInfo finished = row;
    finished.finished = 1;
    // From here on file and readFile point to blocks that clearMsgs() has removed; only stored may
    // be used.
    TxBlockFileData* stored = write(storeFile(0, finished, 1));
    ext.msg_id = stored->msgId;
    // An abort reported for a file stored as finished must leave it at state 1, because its block
    // listens to no transfer.
    ext.state = 12;
    view.emitFileTransfer(finished, ext);
    EXPECT_EQ(1, stored->state);
}

TEST_F(TxBlockFileDataTest, TheTransferStopsWhenTheUserGoesOfflineNotWhenTheBlockGoes)
{
    view.insertFileMsg(seed.single, "stop-offline", fileOfSize("a.txt", 10), 1773140000000.0, 0, false, true, 0);
    TxBlockFileData* file = blockOf("stop-offline");
    ASSERT_NE(file, nullptr);
    Orvan::FileInfo row;
    row.trans_id = kOfflineId;
    Orvan::FileInfoExt ext;
    ext.msg_id = "stop-offline";
    ext.state = 11;
    // The block learns its transfer id from this report. Without it the stop below could not name
    // the transfer.
    view.emitFileTransfer(row, ext);
    ASSERT_EQ(kOfflineId, file->transferId);
    emit User::instance(false)->userOffline();
    EXPECT_EQ((Stops{{kOfflineId, "stop-offline"}}), stops);

    // Emptied first, so that anything recorded afterwards would come from removing the block.
    stops.clear();
    view.clearMsgs();
    EXPECT_TRUE(stops.empty()) << "a history page or a closed view leaves the transfer running";
}

TEST_F(TxBlockFileDataTest, ADirectFolderOfferIsAFolderWithItsChannel)
{
    // offer() sets no folder field. The name is a Windows path ending in a backslash, and the
    // block has to show its last part, 资料.
    Orvan::FileInfo folder = offer("D:\\项目\\资料\\", kDirectId, 0);
    const Orvan::RoomMsg msg = storeFile(seed.peer, folder);
    TxBlockFileData* file = write(msg);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isOffline);
    EXPECT_TRUE(file->isFolder);
    EXPECT_FALSE(file->expired) << "a direct offer has no server expiry";
    EXPECT_EQ(QStringLiteral("资料"), file->shownName());
    EXPECT_EQ(QSizeF(280, 85), file->intrinsicSize());

    Orvan::P2PFtRecvInfo info;
    info.msg_id = msg.id;
    info.is_folder = 1;
    // State 22 is the receiving side's abort, the counterpart of 12 for a send.
    info.state = 22;
    info.error = -103;
    view.emitP2pFileRecv(seed.single, info);
    EXPECT_EQ(QStringLiteral("接收中止（连接中断）"), file->stateText());
    EXPECT_EQ((std::vector<int>{0, 0, -1}), ids(*file)) << "a stopped direct receive offers nothing";
}

} // namespace

} // namespace tx_block_file_data_test
