// A reply's attachment strip over a signed-in account: files checked and
// uploaded through the file transfer manager, followed by its reports;
// pictures uploaded by the work-item core, at most nine counted; selection,
// removal, opening and closing.
#include "client/litework/reader/LwAttachmentWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "common/util/FsFile.h"
#include "core/filetransfer/FileMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeFileServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace lw_attachment_wnd_test {
namespace {

// Drives two attachment strips, one for files and one for pictures, with synthetic mouse and key
// events against a signed-in client shared by the tests. Files go from addFiles to the transfer
// manager, and reports, real or made by hand, wait in the event queue until deliver() lets the
// strip take them. Picture results arrive through a signal of the client instead. Cell rectangles
// are read after grab() has painted the strip, so a test that clicks an item paints first.
// Settings changed on the shared client, such as the file server or the offline state, are changed
// back within the same test.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using atttest::askedCount;
using atttest::deliver;
using atttest::lastAsked;
using atttest::mouse;
using atttest::report;
using atttest::sparseFile;

class LwAttachmentWndTest : public ::testing::Test {
protected:
    // Runs once for each suite. The parameterised suite below inherits it and so signs in again,
    // using the same static account.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(atttest::signedIn(*session, account, "13600004901", 49001, "林晓"));
    }
    static void TearDownTestSuite() { atttest::signedOut(*session); }
    void SetUp() override
    {
        // Drops answers left over by an earlier test, which would otherwise answer this test's
        // first message box.
        MsgBoxAnswerer::instance().clear();
        host.resize(620, 300);
        // (460 - 5) / 151 gives three columns, and many expected rectangles and rows below rest on
        // that.
        strip.resize(460, 50); // three file cells a row
        pictures.resize(620, 0);
        // The panel hands the core's picture results on, as it does.
        QObject::connect(QtOrvanClient::instance(), &QtOrvanClient::LiteWorkReplyImgUp, &pictures,
                         &LwAttachmentWnd::setPictureUploadResult);
        deliver(&strip);
    }
    // An answer still pending means that a message box the test expected did not come up.
    void TearDown() override { EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0); }

    // The default of 10 bytes matters because an empty file makes the strip refuse the batch.
    QString file(const std::string& name, qint64 size = 10)
    {
        return QString::fromStdString(sparseFile(dir.file(name), size));
    }
    QString picture(const std::string& name, const QSize& size, const QColor& colour)
    {
        // A new QImage holds undefined pixels, so it has to be filled before it is saved.
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QString::fromStdString(dir.file(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The prefix keeps names apart between calls, since a path that is already listed is not added
    // again.
    QStringList files(int count, const std::string& prefix = "f")
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << file(prefix + std::to_string(i) + ".txt");
        return list;
    }
    // Adds the files and lets their first reports in.
    void add(const QStringList& paths)
    {
        // The flag is true in the calls that add files and false in those that add pictures.
        strip.addFiles(paths, true);
        deliver(&strip);
    }
    // Puts every file back into the uploading state by reports.
    void uploading()
    {
        // With no file server set, newly added files end up failed, so tests that need running
        // uploads call this after add(). Each report names its item by file id and carries its own
        // transfer id, for example T17 for file 17.
        for (const LwAttachItem& item : strip.items())
            report(item.fileId, "T" + std::to_string(item.fileId), 11, 40);
        deliver(&strip);
    }
    void click(LwAttachmentWnd& on, const QPoint& pos)
    {
        mouse(&on, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        // The last argument is the set of buttons still held after the event, hence none on
        // release.
        mouse(&on, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    std::vector<bool> selection() const
    {
        std::vector<bool> selected;
        for (const LwAttachItem& item : strip.items())
            selected.push_back(item.selected);
        return selected;
    }
    // The shift of 20 to the left of the centre keeps the point in the cell's body, away from its
    // delete button. For the first cell, at (5, 5) and 146 by 40, the centre (77, 24) becomes (57,
    // 24).
    QPoint body(int index) const { return strip.items().at(index).rect.center() - QPoint(20, 0); }

    // Static because the sign-in happens once for the suite, while a fixture object is built for
    // each test.
    static ovtest::ChatAccount account;
    // Declared before the strips, so the files' folder is destroyed after them.
    ovtest::TempDir dir;
    // Must stay declared before its two child strips. Members are destroyed in reverse order, so
    // the strips leave their parent first; the other way round the host would delete them as its
    // children.
    QWidget host;
    // 146 is the width of a file cell; the last argument is the mode, 0 for the file strip and 1
    // for the picture strip.
    LwAttachmentWnd strip{&host, 146, 0};
    LwAttachmentWnd pictures{&host, 146, 1};
};

ovtest::ChatAccount LwAttachmentWndTest::account;

void markOnline()
{
    // The signal may reach the User as a posted event, so that queue is emptied at once rather
    // than left to a later event loop.
    emit QtOrvanClient::instance()->login(0);
    QCoreApplication::sendPostedEvents(User::instance(true));
}

TEST_F(LwAttachmentWndTest, aBatchCountsWholeEvenWhereItAddsNothing)
{
    const QString path = file("same.txt");
    add({path});
    EXPECT_EQ(strip.items().size(), 1);
    EXPECT_EQ(strip.fileCount(), 1);
    // Listed already, and a folder: nothing added, both counted.
    add({path, QString::fromStdString(dir.path())});
    EXPECT_EQ(strip.items().size(), 1);
    EXPECT_EQ(strip.fileCount(), 3);
    // Neither the duplicate nor the folder brings up a message box.
    EXPECT_EQ(askedCount(), 0);
    strip.addUrls({QUrl::fromLocalFile(file("dropped.txt"))}, true);
    EXPECT_EQ(strip.items().size(), 2);
    EXPECT_EQ(strip.fileCount(), 4);
}

TEST_F(LwAttachmentWndTest, oneRefusedFileRefusesTheWholeBatch)
{
    struct Case {
        QStringList batch;
        const char* message;
    };
    // Held by a writer, as another program would.
    const QString held = file("held.doc");
    // Has to stay open until the loop is done, as the second case depends on the file being held.
    OHelper::fs::file writer;
    ASSERT_TRUE(writer.open(OHelper::fs::path(held.toStdString()), OHelper::fs::file::generic_write, false));
    // In the first case the empty file stands between two good ones, which shows that neither
    // those before it nor those after it are kept. The last size is one byte over 1024 * 1024 *
    // 1024.
    const Case cases[] = {
        {{file("a.txt"), file("empty.txt", 0), file("c.txt")}, "不能发送空文件。"},
        {{file("b.txt"), held}, "文件\" held.doc \"正在被其他程序占用，无法发送，请检查并关闭相应的程序。"},
        {{file("over.bin", 1073741825)}, "您选择的文件中有超过1G的，添加失败。"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because each refusal brings up one message box.
        MsgBoxAnswerer::instance().setNextAnswer(1);
        add(c.batch);
        EXPECT_EQ(lastAsked(), QString::fromUtf8(c.message));
        EXPECT_TRUE(strip.items().isEmpty());
        EXPECT_EQ(strip.fileCount(), 0);
    }
    // Exactly 1 GiB is still accepted. The box count stays at the three refusals.
    add({file("exactly.bin", 1073741824)});
    EXPECT_EQ(strip.items().size(), 1);
    EXPECT_EQ(askedCount(), 3);
}

TEST_F(LwAttachmentWndTest, uploadsFollowTheirReportsAndKeepTheFinishedIds)
{
    add(files(3));
    // From here on this local name hides the fixture's files() helper, so the batch has to be
    // added above it.
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // A copy, so its state and transfer id stay as they were after the first report, whatever
    // comes later.
    const LwAttachItem first = strip.items().at(0);
    ASSERT_GT(first.fileId, 0);
    // The core made the file row and reported its upload; no file server is
    // set, so the report says failed.
    EXPECT_EQ(first.transferId, files->getFileInfo(first.fileId).trans_id);
    EXPECT_EQ(first.state, 12);
    EXPECT_TRUE(strip.hasFailedItem());

    uploading();
    EXPECT_FALSE(strip.hasFailedItem());
    const int second = strip.items().at(1).fileId;
    // The fraction is cut off, not rounded: 37.6 shows as 37.
    report(first.fileId, first.transferId, 11, 37.6);
    // No item has this file id, so the finished report must not add to uploadedFileIds().
    report(4711, "OTHER", 1, 100); // another strip's upload
    report(second, "T2", 1, 100);
    report(second, "T2", 1, 100); // a done report twice counts once
    // The first item is uploading and the second finished, so this third one alone can make
    // hasFailedItem() true below.
    report(strip.items().at(2).fileId, "T3", 13, 0);
    deliver(&strip);
    EXPECT_EQ(strip.items().at(0).percent, 37);
    EXPECT_EQ(strip.items().at(0).state, 11);
    EXPECT_EQ(strip.uploadedFileIds(), (std::vector<int>{second}));
    EXPECT_TRUE(strip.hasFailedItem()) << "failed with the transfer module's error";
}

TEST_F(LwAttachmentWndTest, aRealUploadEndsShowingTheFileSize)
{
    ovtest::FakeFileServer fileServer;
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // The manager belongs to the shared client, so the setting outlives this test unless it is
    // changed back.
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    add({file("方案.pdf", 20000)});

    // Bounds the wait: an upload that gets stuck ends the loop and fails the state check instead
    // of hanging the run.
    QDeadlineTimer deadline(ovtest::scaled(60000));
    while (strip.items().at(0).state != 1 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The upload runs outside the strip; its reports change the item once they are delivered
        // here.
        deliver(&strip);
    }
    // Done ahead of the ASSERT, which leaves the test at once and would skip it.
    files->setFileServer("", 0);

    const LwAttachItem item = strip.items().at(0);
    ASSERT_EQ(item.state, 1);
    EXPECT_EQ(strip.uploadedFileIds(), std::vector<int>{item.fileId});
    // The fake server keeps its data by transfer id, so this also proves that the strip holds the
    // id the upload really used.
    EXPECT_EQ(fileServer.file(item.transferId).data.size(), 20000u);
    EXPECT_FALSE(strip.hasFailedItem());
}

TEST_F(LwAttachmentWndTest, goingOfflineFailsTheRunningUploads)
{
    add(files(2));
    uploading();
    // Finishes the second upload, so that one running and one finished item meet the offline
    // signal.
    report(strip.items().at(1).fileId, "T", 1, 100);
    deliver(&strip);
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_OTHER);
    deliver(&strip);
    EXPECT_EQ(strip.items().at(0).state, 12);
    EXPECT_EQ(strip.items().at(1).state, 1) << "a finished upload stays finished";
    EXPECT_TRUE(strip.hasFailedItem());

    // Added while offline: failed at once, nothing uploaded.
    add({file("later.txt")});
    EXPECT_EQ(strip.items().at(2).state, 12);
    // File id 0 shows that no transfer record was made for it.
    EXPECT_EQ(strip.items().at(2).fileId, 0);
    // The client is shared, and later tests need it online.
    markOnline();
}

TEST_F(LwAttachmentWndTest, aDeleteButtonRemovesItsItemAndTheDeleteKeyTheSelected)
{
    QSignalSpy none(&strip, &LwAttachmentWnd::signalNoAttachment);
    // (620 - 5) / 151 gives four columns, with cells starting at x = 5, 156, 307 and 458.
    strip.resize(620, 50); // one row of four
    add(files(4));
    std::vector<int> ids;
    for (const LwAttachItem& item : strip.items()) {
        // All four are reported finished, so uploadedFileIds() can show which ids leave with the
        // removed items.
        report(item.fileId, "T" + std::to_string(item.fileId), 1, 100);
        ids.push_back(item.fileId);
    }
    deliver(&strip);
    strip.grab();

    // Items 2 and 3 selected by a band; the delete button of item 0 removes
    // only item 0.
    mouse(&strip, QEvent::MouseButtonPress, QPoint(610, 2), Qt::LeftButton, Qt::LeftButton);
    // The band spans x from 320 to 610. Item 2 covers 307 to 452 and item 3 covers 458 to 603, so
    // touching a cell is enough to select it; item 1 ends at 301 and stays out. The press at (610,
    // 2) lies outside every cell, which starts a band rather than a click on an item.
    mouse(&strip, QEvent::MouseMove, QPoint(320, 44), Qt::NoButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, QPoint(320, 44), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true, true}));
    const QPoint close = strip.items().at(0).closeRect.center();
    mouse(&strip, QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
    // The selection moves along with its items when the list shortens: old items 1, 2 and 3 are
    // now 0, 1 and 2.
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(strip.uploadedFileIds(), (std::vector<int>{ids[1], ids[2], ids[3]}));

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent straight to the strip, so the test does not depend on keyboard focus.
    QApplication::sendEvent(&strip, &del);
    ASSERT_EQ(strip.items().size(), 1);
    EXPECT_EQ(strip.items().at(0).fileId, ids[1]);
    EXPECT_EQ(strip.uploadedFileIds(), std::vector<int>{ids[1]});
    // The signal is for an emptied strip, and one item is still left.
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(strip.fileCount(), 1) << "each removed file counts one less";

    // Painted again because the remaining item has moved to the first cell and its delete button
    // with it.
    strip.grab();
    // A press alone is sent: the removal does not wait for the release.
    mouse(&strip, QEvent::MouseButtonPress, strip.items().at(0).closeRect.center(), Qt::LeftButton,
          Qt::LeftButton);
    EXPECT_TRUE(strip.items().isEmpty());
    EXPECT_TRUE(strip.uploadedFileIds().empty());
    EXPECT_EQ(none.count(), 1);
    EXPECT_EQ(strip.fileCount(), 0);
}

// A file removed while its upload runs takes the upload with it, whether or
// not a report has named its transfer yet.
struct RemovedUpload {
    const char* name;
    bool reported; // a report named the running upload's transfer first
};

// The base fixture is already a Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LwAttachmentWndRemoveTest : public LwAttachmentWndTest,
                                  public ::testing::WithParamInterface<RemovedUpload> {};

TEST_P(LwAttachmentWndRemoveTest, removingARunningUploadStopsIt)
{
    // The file server takes the first chunk and never answers it.
    ovtest::FakeFileServer fileServer;
    // The stalled upload cannot finish by itself, so the end state checked below comes from the
    // removal.
    fileServer.stallUploadAt(1);
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    // Not through add(), which would deliver the first report and spoil the case without one.
    strip.addFiles({file("大文件.bin", 4000000)}, true);
    // Kept because the item is gone after the click, while the manager can still be asked about
    // the record.
    const int record = strip.items().at(0).fileId;
    ASSERT_GT(record, 0);
    // The upload runs, its first chunk waiting; its reports wait in the
    // queue until the strip is let take them.
    ASSERT_TRUE(ovtest::eventually(
        [&] { return !fileServer.file(files->getFileInfo(record).trans_id).data.empty(); }, 20000));
    if (GetParam().reported)
        deliver(&strip);
    // Confirms that the case is set up as meant: the strip learns the transfer id from a report,
    // not from adding the file.
    EXPECT_EQ(strip.items().at(0).transferId.empty(), !GetParam().reported);
    strip.grab();
    const QPoint close = strip.items().at(0).closeRect.center();
    mouse(&strip, QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(strip.items().isEmpty());
    // 13: stopped by hand, not failed.
    const bool stopped = ovtest::waitFor([&] { return files->getFileInfo(record).finished == 13; }, 20000);
    files->setFileServer("", 0);
    EXPECT_TRUE(stopped) << "state " << files->getFileInfo(record).finished;
    EXPECT_EQ(strip.fileCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Uploads, LwAttachmentWndRemoveTest,
                         ::testing::Values(RemovedUpload{"beforeItsFirstReport", false},
                                           RemovedUpload{"whileUploading", true}),
                         [](const ::testing::TestParamInfo<RemovedUpload>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LwAttachmentWndTest, aClickDeselectsTheItemsBeforeItButNotThoseAfter)
{
    add(files(4, "sel"));
    uploading();
    strip.grab();
    // Three a row: a band over both rows takes all four, then only the two
    // at the right of the first row.
    mouse(&strip, QEvent::MouseButtonPress, QPoint(450, 2), Qt::LeftButton, Qt::LeftButton);
    // Three items sit in the first row and the fourth below the first, at y 50 to 89. From (450,
    // 2) to (60, 70) the band touches all of them.
    mouse(&strip, QEvent::MouseMove, QPoint(60, 70), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true, true}));
    // The band shrinks to x 200 to 450. Items 0 and 3 end at x = 150 and lose their selection, so
    // each move works the selection out anew rather than adding to it.
    mouse(&strip, QEvent::MouseMove, QPoint(200, 70), Qt::NoButton, Qt::LeftButton);
    ovtest::saveScreenshot(strip.grab().toImage(), "lw-attachment-band");
    mouse(&strip, QEvent::MouseButtonRelease, QPoint(200, 70), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true, false}));

    // Items 1 and 2 come after the clicked one and stay selected.
    click(strip, body(0));
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true, false}));
    // Now items 0 and 1 come before the clicked one and are dropped.
    click(strip, body(2));
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true, false}));
    click(strip, QPoint(300, 80)); // nothing there
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(LwAttachmentWndTest, doubleClickOpensTheFileOrTellsWhyNot)
{
    ovtest::ShellRecorder shell;
    const QString kept = file("kept.txt");
    const QString gone = file("gone.txt");
    const std::string link = dir.file("link.txt");
    const std::string target = dir.file("target.txt");
    sparseFile(target, 10);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    add({kept, gone, QString::fromStdString(link)});
    // All three must be listed while their files exist; they are deleted just after this, so the
    // double clicks meet files that went missing later.
    ASSERT_EQ(strip.items().size(), 3);
    ::unlink(gone.toUtf8().constData());
    ::unlink(target.c_str());
    strip.grab();

    mouse(&strip, QEvent::MouseButtonDblClick, body(0), Qt::LeftButton, Qt::LeftButton);
    // The recorder holds the path that was to be opened, so a refused double click leaves this
    // list unchanged.
    EXPECT_EQ(shell.files, QStringList{kept});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    mouse(&strip, QEvent::MouseButtonDblClick, body(1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(lastAsked(), "此文件不存在，可能被删除或者被移动到其它位置。");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The link itself is still there but its target is not, which gets a message of its own.
    mouse(&strip, QEvent::MouseButtonDblClick, body(2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(lastAsked(), "该快捷方式指向的路径或文件名不存在。");
    // The delete button is no body: nothing opens.
    mouse(&strip, QEvent::MouseButtonDblClick, strip.items().at(0).closeRect.center(), Qt::LeftButton,
          Qt::LeftButton);
    EXPECT_EQ(shell.files.size(), 1);
}

TEST_F(LwAttachmentWndTest, rowsOfFilesSetTheHeightAndClosingEmptiesTheStrip)
{
    add(files(3, "row"));
    EXPECT_EQ(strip.height(), 50);
    add({file("fourth.txt")});
    // The fourth file starts a second row: 2 * 45 + 10 = 100.
    EXPECT_EQ(strip.height(), 100);
    strip.grab();
    // Item 3 is row 1, column 0, so y = 5 + 45 = 50. Item 2 ends the first row at x = 5 + 2 * 151
    // = 307.
    EXPECT_EQ(strip.items().at(3).rect, QRect(5, 50, 146, 40));
    EXPECT_EQ(strip.items().at(2).rect, QRect(307, 5, 146, 40));

    // One finished id is needed, or the check that closing empties uploadedFileIds() would prove
    // nothing.
    report(strip.items().at(0).fileId, "T", 1, 100);
    deliver(&strip);
    ASSERT_FALSE(strip.uploadedFileIds().empty());
    strip.close();
    EXPECT_TRUE(strip.items().isEmpty());
    EXPECT_TRUE(strip.uploadedFileIds().empty());
    EXPECT_EQ(strip.fileCount(), 0);
    // Still usable.
    add({file("again.txt")});
    EXPECT_EQ(strip.items().size(), 1);
    // The count restarts at 1, not at 5, so closing really cleared it.
    EXPECT_EQ(strip.fileCount(), 1);
}

TEST_F(LwAttachmentWndTest, picturesUploadThroughTheCoreAndShowItsResult)
{
    const QString wide = picture("wide.png", {200, 100}, QColor("#4a9eea"));
    const QString tall = picture("tall.png", {30, 90}, QColor("#81c784"));
    // 300 bytes that are no image, so no thumbnail can be made from them.
    const QString broken = file("broken.png", 300);
    pictures.addFiles({wide, tall, broken}, false);
    ASSERT_EQ(pictures.items().size(), 3);
    EXPECT_EQ(pictures.pictureCount(), 2) << "an unreadable picture is listed but not counted";
    // Thumbnails are scaled to fit 54 by 54 with their proportions kept: 200 by 100 becomes 54 by
    // 27, and 30 by 90 becomes 18 by 54.
    EXPECT_EQ(pictures.items().at(0).thumbnail.size(), QSize(54, 27));
    EXPECT_EQ(pictures.items().at(1).thumbnail.size(), QSize(18, 54));
    EXPECT_TRUE(pictures.items().at(2).thumbnail.isNull());
    EXPECT_EQ(pictures.height(), 84);
    for (const LwAttachItem& item : pictures.items())
        EXPECT_EQ(item.uploadState, 0);

    // No image server answers the core: each upload comes back failed.
    QDeadlineTimer deadline(ovtest::scaled(60000));
    // True once every item has upload state 1, the unreadable picture included, since it is
    // uploaded like the others.
    auto failed = [&] {
        for (const LwAttachItem& item : pictures.items())
            if (item.uploadState != 1)
                return false;
        return true;
    };
    while (!failed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(failed());

    // An uploaded one keeps its URL; an unknown code changes nothing.
    emit QtOrvanClient::instance()->LiteWorkReplyImgUp(33, wide.toStdString(), "https://img.example/w.png",
                                                       "/cache/w.png");
    // The result is matched to its item by the local path. This one carries a URL too, but with
    // its unknown code the item keeps its failed state and no URL.
    emit QtOrvanClient::instance()->LiteWorkReplyImgUp(34, tall.toStdString(), "https://img.example/t.png", "");
    // Delivers results that were posted to the strip before its items are read.
    QCoreApplication::sendPostedEvents(&pictures);
    EXPECT_EQ(pictures.items().at(0).uploadState, 2);
    EXPECT_EQ(pictures.items().at(0).imageUrl, "https://img.example/w.png");
    EXPECT_EQ(pictures.items().at(1).uploadState, 1);
    EXPECT_TRUE(pictures.items().at(1).imageUrl.empty());
    ovtest::saveScreenshot(pictures.grab().toImage(), "lw-attachment-pictures");
}

TEST_F(LwAttachmentWndTest, aTenthCountedPictureRefusesTheBatch)
{
    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine << picture("p" + std::to_string(i) + ".png", {40, 40}, Qt::darkCyan);
    // Two batches, five and four, so the limit is seen to apply to the whole strip and not to one
    // call.
    pictures.addFiles(nine.mid(0, 5), false);
    pictures.addFiles(nine.mid(5), false);
    ASSERT_EQ(pictures.pictureCount(), 9);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The unreadable file does not count, but the readable one would make ten. The whole batch is
    // refused, so the unreadable file is not listed either.
    pictures.addFiles({file("unreadable.png", 100), picture("tenth.png", {40, 40}, Qt::red)}, false);
    EXPECT_EQ(lastAsked(), "最多可添加9个图片");
    EXPECT_EQ(pictures.items().size(), 9);
    EXPECT_EQ(pictures.pictureCount(), 9);

    // Removing a picture lowers the count, and a tenth fits again.
    pictures.grab();
    mouse(&pictures, QEvent::MouseButtonPress, pictures.items().at(0).closeRect.center(), Qt::LeftButton,
          Qt::LeftButton);
    EXPECT_EQ(pictures.pictureCount(), 8);
    pictures.addFiles({picture("tenth.png", {40, 40}, Qt::red)}, false);
    EXPECT_EQ(pictures.pictureCount(), 9);
    pictures.close();
    EXPECT_EQ(pictures.pictureCount(), 0);
    EXPECT_EQ(pictures.height(), 84) << "the height is set again when pictures come";
}

TEST_F(LwAttachmentWndTest, itemsShowProgressSizeAndFailure)
{
    add({file("季度报告.a.b.c.docx", 2048), file("没有点的名字"), file("进度.pdf"), file("表格.xlsx"),
         file("一个名字非常非常长的演示文稿文件.pptx"), file("notes.txt")});
    // Taken by position, together with the percents below: item 0 is finished, item 2 is at 37.6
    // and item 3 is at 100.
    const std::vector<int> states{1, 12, 11, 11, 10, 13};
    const std::vector<double> percents{100, 0, 37.6, 100, 0, 0};
    // All six share one transfer id, which does no harm because the reports are told apart by file
    // id.
    for (int i = 0; i < strip.items().size(); ++i)
        report(strip.items().at(i).fileId, "T", states[i], percents[i]);
    deliver(&strip);
    strip.grab();
    click(strip, body(3));
    // A move with no button held is a hover over the delete button and starts no band.
    mouse(&strip, QEvent::MouseMove, strip.items().at(2).closeRect.center(), Qt::NoButton, Qt::NoButton);
    const QImage image = strip.grab().toImage();
    ovtest::saveScreenshot(image, "lw-attachment-files");
    // Cell rectangles are in widget units while the grabbed image is in device pixels, so each
    // sampled point is multiplied by this.
    const qreal ratio = image.devicePixelRatio();
    // The selected item is light blue, the strip grey.
    const LwAttachItem& selected = strip.items().at(3);
    EXPECT_EQ(image.pixelColor((selected.rect.topLeft() + QPoint(2, 38)) * ratio), QColor(165, 222, 237));
    // (2, 2) lies inside the margin of 5, where no cell covers the background.
    EXPECT_EQ(image.pixelColor(QPoint(2, 2) * ratio), QColor("#f2f2f2"));
    // The bar of the item at 37 % is partly theme blue.
    const LwAttachItem& running = strip.items().at(2);
    // Item 2 starts at (307, 5), so the sampled point is (344, 43), near the left end of the bar.
    const QPoint bar(running.rect.left() + 24 + 3 + 10, running.rect.top() + 38);
    EXPECT_EQ(image.pixelColor(bar * ratio).name(), "#2888e2");
}

} // namespace
} // namespace lw_attachment_wnd_test
