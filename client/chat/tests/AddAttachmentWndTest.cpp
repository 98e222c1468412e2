/*
 * Drives an attachment strip with synthetic mouse events and faked transfer reports, and checks
 * its cards, height, message boxes and finished ids. The signed-in account is shared by the suite,
 * while the strip and the temporary directory are new for each test. A test usually makes files,
 * lists them with add(), fakes progress with report() and calls deliver() so that the strip takes
 * the reports in. Tests that aim at card rectangles paint the strip with grab() first.
 */
#include "client/chat/AddAttachmentWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/TextFormat.h"
#include "common/util/FsFile.h"
#include "core/filetransfer/FileMngr.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/net/FakeFileServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace add_attachment_wnd_test {
namespace {

// Initialized at namespace scope, so the session is installed before main runs a test or a suite
// set-up.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using atttest::askedCount;
using atttest::deliver;
using atttest::lastAsked;
using atttest::mouse;
using atttest::report;
using atttest::sparseFile;

class AddAttachmentWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(atttest::signedIn(*session, account, "13600004801", 48001, "陈晨"));
    }
    static void TearDownTestSuite() { atttest::signedOut(*session); }
    void SetUp() override
    {
        // The answerer is a singleton, so whatever an earlier test left in it has to go first.
        MsgBoxAnswerer::instance().clear();
        strip.resize(780, 64);
        deliver(&strip);
    }
    // An answer still pending here means that a box the test prepared for did not come up.
    void TearDown() override { EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0); }

    // The default size is not zero because the strip refuses empty files.
    QString file(const std::string& name, qint64 size = 10)
    {
        return QString::fromStdString(sparseFile(dir.file(name), size));
    }
    // files(2) makes f0.txt and f1.txt. A second call with the same prefix gives the same paths,
    // which the strip would treat as already listed.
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
        strip.addFiles(paths, "chat");
        deliver(&strip);
    }
    // Puts every card back into the uploading state by reports.
    void uploading()
    {
        for (const AttachmentItem& item : strip.items())
            report(item.fileId, "T" + std::to_string(item.fileId), 11, 40);
        deliver(&strip);
    }
    // Needs a current card rectangle; on a card 160 pixels wide the point is 59 pixels from the
    // left edge.
    QPoint body(int index) const { return strip.items().at(index).rect.center() - QPoint(20, 0); }

    // Static because SetUpTestSuite signs the account in before a fixture object exists.
    static ovtest::ChatAccount account;
    ovtest::TempDir dir;
    QWidget host;
    // Declared after host, so it is destroyed first. In the other order host would delete its
    // child, which is a member and not a heap object.
    AddAttachmentWnd strip{&host, 9};
};

ovtest::ChatAccount AddAttachmentWndTest::account;

// Undoes the offline signal for the tests that follow. The events posted to User are sent at once,
// so the change does not wait for an event loop.
void markOnline()
{
    emit QtOrvanClient::instance()->login(0);
    QCoreApplication::sendPostedEvents(User::instance(true));
}

TEST_F(AddAttachmentWndTest, nineCardsAtMostOneByOne)
{
    for (const QString& path : files(9))
        add({path});
    EXPECT_EQ(strip.count(), 9);
    // The answer is queued before the call that brings up the box, since lastAsked() is read right
    // after add() returns.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    add({file("tenth.txt")});
    EXPECT_EQ(lastAsked(), "最多可添加9个附件");
    EXPECT_EQ(strip.count(), 9);
}

TEST_F(AddAttachmentWndTest, oneRefusedFileRefusesTheWholeList)
{
    // The empty file stands between two good ones, which shows that neither the file before it nor
    // the one after it is kept.
    const QStringList paths{file("a.txt"), file("empty.txt", 0), file("c.txt")};
    MsgBoxAnswerer::instance().setNextAnswer(1);
    add(paths);
    EXPECT_EQ(lastAsked(), "不能发送空文件。");
    EXPECT_EQ(strip.count(), 0);

    const QString held = file("held.doc");
    OHelper::fs::file writer;
    // writer stays open until the test ends, and this is what makes held.doc count as in use when
    // it is added.
    ASSERT_TRUE(writer.open(OHelper::fs::path(held.toStdString()), OHelper::fs::file::generic_write, false));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    add({file("b.txt"), held});
    EXPECT_EQ(lastAsked(), "文件\" held.doc \"正在被其他程序占用，无法发送，请检查并关闭相应的程序。");
    EXPECT_EQ(strip.count(), 0);
}

TEST_F(AddAttachmentWndTest, oneGibibyteIsTheLargestFile)
{
    // 1024 * 1024 * 1024 is 1073741824, which is still accepted; the second file is one byte
    // larger.
    add({file("exactly.bin", 1073741824)});
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(askedCount(), 0);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    add({file("over.bin", 1073741825)});
    EXPECT_EQ(lastAsked(), "您选择的文件中有超过1G的，添加失败。");
    EXPECT_EQ(strip.count(), 1);
}

TEST_F(AddAttachmentWndTest, aListedFileOrAFolderAddsNothingSilently)
{
    const QString path = file("same.txt");
    add({path});
    // One list holds both cases, a path already listed and a folder. No answer is queued, because
    // no box may come up.
    add({path, QString::fromStdString(dir.path())});
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(askedCount(), 0);
}

TEST_F(AddAttachmentWndTest, uploadsRecordTheirFilesAndFollowTheReports)
{
    add(files(2));
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // A copy, so it keeps the state and transfer id from before the faked reports.
    const AttachmentItem first = strip.items().at(0);
    ASSERT_GT(first.fileId, 0);
    // The core made the file row and reported its upload; no file server is
    // set, so the report says failed.
    EXPECT_EQ(first.transId, files->getFileInfo(first.fileId).trans_id);
    EXPECT_EQ(first.state, 12);
    EXPECT_TRUE(strip.hasFailed());

    uploading();
    EXPECT_FALSE(strip.hasFailed());
    // Reports find their card by file id: uploading() has just used another transfer id for this
    // file, and this one still counts. The percent is cut, not rounded, so 37.6 shows as 37. The
    // report for 4711 belongs to no card and must not add a finished id.
    report(first.fileId, first.transId, 11, 37.6);
    report(4711, "OTHER", 1, 100);
    deliver(&strip);
    EXPECT_EQ(strip.items().at(0).percent, 37);
    EXPECT_TRUE(strip.uploadedFileIds().empty());
}

TEST_F(AddAttachmentWndTest, aRealUploadEndsShowingTheFileSize)
{
    ovtest::FakeFileServer fileServer;
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // The server has to be set before add(), which starts the upload.
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    const QString path = file("plan.pdf", 20000);
    add({path});

    // The upload needs real event processing, so the loop pumps both the application and the strip
    // until state 1, finished, or the deadline. A timeout then fails at the state assertion below.
    QDeadlineTimer deadline(ovtest::scaled(60000));
    while (strip.items().at(0).state != 1 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        deliver(&strip);
    }
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would find the server still set.
    files->setFileServer("", 0);

    const AttachmentItem card = strip.items().at(0);
    ASSERT_EQ(card.state, 1);
    char size[32];
    formatByteSize(20000, size, sizeof size);
    EXPECT_EQ(AddAttachmentWnd::cardStatusText(card), QString::fromUtf8(size));
    EXPECT_EQ(strip.uploadedFileIds(), std::vector<int>{card.fileId});
    EXPECT_EQ(fileServer.file(card.transId).data.size(), 20000u);
    EXPECT_FALSE(strip.hasFailed());
    ovtest::saveScreenshot(strip.grab().toImage(), "attachment-upload-real");
}

TEST_F(AddAttachmentWndTest, fiveCardsTakeTwoRows)
{
    add(files(4));
    // Cards are 160 by 54. The fourth starts at 520, so the step is 170 and a fifth would end at
    // 850, beyond the 780 pixel strip. It wraps to the left edge, 59 pixels lower: 5 + 59 is 64
    // for its top, and 64 + 59 is 123 for the height.
    EXPECT_EQ(strip.height(), 64);
    add({file("fifth.txt")});
    EXPECT_EQ(strip.height(), 123);
    strip.grab();
    EXPECT_EQ(strip.items().at(4).rect.topLeft(), QPoint(10, 64));
    EXPECT_EQ(strip.items().at(3).rect, QRect(520, 5, 160, 54));
}

TEST_F(AddAttachmentWndTest, goingOfflineFailsTheRunningUploads)
{
    add(files(2));
    // Without this the cards would already be in state 12 for lack of a file server, and the
    // offline signal would prove nothing.
    uploading();
    ASSERT_FALSE(strip.hasFailed());
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_OTHER);
    deliver(&strip);
    EXPECT_EQ(strip.items().at(0).state, 12);
    EXPECT_EQ(strip.items().at(1).state, 12);
    EXPECT_TRUE(strip.hasFailed());
    ovtest::saveScreenshot(strip.grab().toImage(), "attachment-upload-offline");

    // Added while offline: listed as failed, nothing uploaded.
    add({file("later.txt")});
    EXPECT_EQ(strip.items().at(2).state, 12);
    // An id of -1 shows that no file row was made for the card.
    EXPECT_EQ(strip.items().at(2).fileId, -1);
    // The client is shared by the tests in this program, so the online state has to be put back.
    markOnline();
}

TEST_F(AddAttachmentWndTest, removingCardsKeepsTheFinishedIds)
{
    QSignalSpy none(&strip, &AddAttachmentWnd::signalNoAttachment);
    add(files(2));
    const int first = strip.items().at(0).fileId;
    const int second = strip.items().at(1).fileId;
    // State 1 with 100 percent is a finished upload, which puts the id into uploadedFileIds().
    report(first, "T1", 1, 100);
    report(second, "T2", 1, 100);
    deliver(&strip);
    EXPECT_EQ(strip.uploadedFileIds(), (std::vector<int>{first, second}));
    strip.grab();

    const QPoint close = strip.items().at(0).closeRect.center();
    mouse(&strip, QEvent::MouseButtonPress, close, Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(strip.uploadedFileIds(), (std::vector<int>{second}));
    // The signal is for an empty strip only, and one card is still left.
    EXPECT_EQ(none.count(), 0);

    // Painted again so that closeRect belongs to the place the remaining card has now.
    strip.grab();
    // No release follows, which shows that the press alone removes the card.
    mouse(&strip, QEvent::MouseButtonPress, strip.items().at(0).closeRect.center(), Qt::LeftButton,
          Qt::LeftButton);
    EXPECT_EQ(strip.count(), 0);
    EXPECT_TRUE(strip.uploadedFileIds().empty());
    EXPECT_EQ(none.count(), 1);
}

TEST_F(AddAttachmentWndTest, rubberBandThenAClickSelectsOneCard)
{
    add(files(4, "band"));
    uploading();
    strip.grab();
    const QString second = strip.items().at(1).fileInfo.fileName();
    // The press at (5, 2) is outside the first card, which starts at (10, 5), so it begins a band.
    // Dragged to x 400, the band covers the first two cards and touches the third, which starts at
    // 350, but not the fourth at 520.
    mouse(&strip, QEvent::MouseButtonPress, QPoint(5, 2), Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseMove, QPoint(400, 40), Qt::NoButton, Qt::LeftButton);
    ovtest::saveScreenshot(strip.grab().toImage(), "attachment-upload-band");
    mouse(&strip, QEvent::MouseButtonRelease, QPoint(400, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(strip.items().at(0).selected);
    EXPECT_TRUE(strip.items().at(1).selected);
    EXPECT_TRUE(strip.items().at(2).selected);
    EXPECT_FALSE(strip.items().at(3).selected);

    // A plain click drops the band's selection and leaves only this card selected, so Delete
    // removes just one of the four.
    mouse(&strip, QEvent::MouseButtonPress, body(1), Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, body(1), Qt::LeftButton, Qt::NoButton);
    for (int i = 0; i < strip.count(); ++i)
        EXPECT_EQ(strip.items().at(i).selected, i == 1) << i;

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&strip, &del);
    ASSERT_EQ(strip.count(), 3);
    for (const AttachmentItem& item : strip.items())
        EXPECT_NE(item.fileInfo.fileName(), second);
}

TEST_F(AddAttachmentWndTest, doubleClickOpensTheFileOrTellsWhyNot)
{
    ovtest::ShellRecorder shell;
    const QString kept = file("kept.txt");
    const QString gone = file("gone.txt");
    const std::string link = dir.file("link.txt");
    const std::string target = dir.file("target.txt");
    sparseFile(target, 10);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    add({kept, gone, QString::fromStdString(link)});
    // The files are deleted only after they have been listed, since the test is about opening a
    // card whose file has gone. The link itself stays and points at nothing, which gives a message
    // of its own.
    ASSERT_EQ(strip.count(), 3);
    ::unlink(gone.toUtf8().constData());
    ::unlink(target.c_str());
    strip.grab();

    mouse(&strip, QEvent::MouseButtonDblClick, body(0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(shell.files, QStringList{kept});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    mouse(&strip, QEvent::MouseButtonDblClick, body(1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(lastAsked(), "此文件不存在，可能被删除或者被移动到其它位置。");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    mouse(&strip, QEvent::MouseButtonDblClick, body(2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(lastAsked(), "该快捷方式指向的路径或文件名不存在。");
    // Still the one file from the first double click: neither failed attempt reached the shell.
    EXPECT_EQ(shell.files.size(), 1);
}

TEST_F(AddAttachmentWndTest, cardsShowProgressSizeAndFailure)
{
    add({file("季度报告.a.b.c.docx", 2048), file("没有点的名字"), file("进度.pdf"), file("表格.xlsx"),
         file("一个名字非常非常长的演示文稿文件.pptx")});
    // States and percents pair up by card index: finished, failed, running at 37.6, running at
    // 100, and state 10 at 0.
    const std::vector<int> states{1, 12, 11, 11, 10};
    const std::vector<double> percents{100, 0, 37.6, 100, 0};
    for (int i = 0; i < strip.count(); ++i)
        report(strip.items().at(i).fileId, "T", states[i], percents[i]);
    deliver(&strip);
    strip.grab();
    // Selects the fourth card and rests the mouse on the third one's close button, so the picture
    // shows these looks too.
    mouse(&strip, QEvent::MouseButtonPress, body(3), Qt::LeftButton, Qt::LeftButton);
    mouse(&strip, QEvent::MouseButtonRelease, body(3), Qt::LeftButton, Qt::NoButton);
    mouse(&strip, QEvent::MouseMove, strip.items().at(2).closeRect.center(), Qt::NoButton, Qt::NoButton);
    const QImage image = strip.grab().toImage();
    ovtest::saveScreenshot(image, "attachment-upload-cards");
    // The progress bar of the card at 37 % is partly theme blue.
    const AttachmentItem& running = strip.items().at(2);
    // The third card starts at x 350 and its bottom is 58, so the point is (423, 48). The image is
    // in device pixels, hence the factor below: at a ratio of 2 the pixel read is (846, 96).
    const QPoint bar(running.rect.left() + 53 + 20, running.rect.bottom() - 10);
    EXPECT_EQ(image.pixelColor(bar * image.devicePixelRatio()).name(), "#2888e2");
}

} // namespace
} // namespace add_attachment_wnd_test
