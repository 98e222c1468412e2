/*
 * Drives the strip of file cards shown for a bulletin by clicking its cards and checking their
 * state, their status text and the paths handed to the shell. Each strip is built from files first
 * recorded in a signed-in account, and transfer reports, real or emitted by the test, are pumped
 * into it with deliver() or waitForState() before a card is checked. One account and one file
 * manager serve the whole fixture, so a test that sets a file server or goes offline undoes that
 * before it ends. Message boxes and file dialogs take answers queued beforehand. The closing test
 * covers copyFileTo alone and needs no account.
 */
#include "client/chat/DownAttachmentWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AttachmentObj.h"
#include "client/framework/CopyFileTo.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "core/filetransfer/FileMngr.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"
#include "testing/net/FakeFileServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>

#include <gtest/gtest.h>

namespace down_attachment_wnd_test {
namespace {

// Installed during static initialization, so the client is in place before any test or
// SetUpTestSuite runs.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

using atttest::deliver;
using atttest::lastAsked;
using atttest::mouse;
using atttest::report;
using atttest::sparseFile;

// 2026-12-01 00:00:00 UTC.
const int64_t kNow = 1796083200000LL;
// One day in milliseconds: 24 * 60 * 60 * 1000 = 86400000, the same unit as kNow.
const int64_t kDay = 86400000LL;

// The account and the serial are static and live as long as the suite, while the clock, folder and
// shell recorder are made anew for each test, so shell.files starts without the paths opened by
// earlier tests.
class DownAttachmentWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(atttest::signedIn(*session, account, "13600004802", 48002, "林涛"));
    }
    static void TearDownTestSuite() { atttest::signedOut(*session); }
    // Answers left over from an earlier test are dropped, so the count in TearDown concerns this
    // test alone.
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }
    // An answer still queued here means a question the test expected was never asked.
    void TearDown() override { EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0); }

    // A bulletin's file, recorded as its incoming message records it.
    static Orvan::FileInfo bulletinFile(const std::string& name, int64_t expires, int64_t size = 37 * 1024)
    {
        Orvan::FileInfo file;
        file.offline = 1;
        file.file_name = name;
        // The serial runs on across the suite, giving T1, T2 and so on, because the account is
        // shared and two files must not have the same transfer id.
        file.trans_id = "T" + std::to_string(++serial);
        file.file_size = size;
        file.server_expires = expires;
        account.recordFile(file);
        return file;
    }
    // Builds the strip without showing it. The width has to be set before updateHeight(), since it
    // decides how many cards fit in a row, and grab() makes the hidden widget lay out and paint
    // itself.
    std::unique_ptr<DownAttachmentWnd> strip(const std::vector<Orvan::FileInfo>& files, int width = 780)
    {
        auto wnd = std::make_unique<DownAttachmentWnd>(files);
        wnd->resize(width, 64);
        wnd->updateHeight();
        wnd->grab();
        return wnd;
    }
    static void click(AttachmentObj* card)
    {
        mouse(card, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        // On a release Qt reports the button that changed, but no longer counts it among those
        // held, hence NoButton as the last argument.
        mouse(card, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton, Qt::NoButton);
    }
    static std::string storeFolder() { return User::instance(true)->config.fileStorePath.toStdString(); }
    // Runs the transfer's reports into the strip until the card reaches the
    // state, for a minute at the most.
    static void waitForState(AttachmentObj* card, DownAttachmentWnd* wnd, int state)
    {
        // Running out of time is not reported here: the loop just ends, so callers check the state
        // or the status text afterwards.
        QDeadlineTimer deadline(ovtest::scaled(60000));
        while (card->state() != state && !deadline.hasExpired()) {
            // The 20 ms limit keeps a steady flow of events from holding up the state and deadline
            // checks.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            deliver(wnd);
        }
    }

    static ovtest::ChatAccount account;
    static int serial;
    // Time is pinned to kNow, so a file expiring at kNow + kDay is still offered and one expiring
    // at kNow - 1 is already over, whenever the test runs.
    ovtest::TestClock clock{kNow};
    ovtest::TempDir dir;
    ovtest::ShellRecorder shell;
};

ovtest::ChatAccount DownAttachmentWndTest::account;
int DownAttachmentWndTest::serial = 0;

TEST_F(DownAttachmentWndTest, aRealDownloadLandsInTheFileFolderAndOpens)
{
    // The content is exactly as long as the 9000 bytes given in both the record and the server's
    // entry.
    const std::string data(9000, 'm');
    const Orvan::FileInfo recorded = bulletinFile("会议纪要.txt", kNow + kDay, 9000);
    ovtest::FakeFileServer fileServer;
    fileServer.addFile(recorded.trans_id, {"会议纪要.txt", "", 9000, data});
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    auto wnd = strip({recorded});
    AttachmentObj* card = wnd->cards().front();

    click(card);
    waitForState(card, wnd.get(), 1);
    // The file manager outlives this test, and a later one counts on a transfer that cannot
    // connect. Resetting before the first ASSERT makes sure a failed check cannot skip it.
    files->setFileServer("", 0);

    const std::string target = storeFolder() + "/会议纪要.txt";
    ASSERT_EQ(card->state(), 1);
    EXPECT_EQ(card->statusText(), "已下载");
    EXPECT_EQ(ovtest::readFile(target), data);
    // The card was clicked once, so this opening came from the download finishing, not from a
    // second click.
    EXPECT_EQ(shell.files, QStringList{QString::fromStdString(target)});
}

// A file that runs what its sender wrote opens only once the user agrees:
// declined after the download, agreed on the next click.
TEST_F(DownAttachmentWndTest, aDownloadedDesktopEntryOpensOnlyAfterTheQuestion)
{
    const std::string data = "[Desktop Entry]\nType=Application\nExec=sh -c id\n";
    // Only the last extension makes this a desktop entry; the .txt in the middle must not make it
    // pass for a plain text file.
    const Orvan::FileInfo recorded = bulletinFile("说明.txt.desktop", kNow + kDay, data.size());
    ovtest::FakeFileServer fileServer;
    fileServer.addFile(recorded.trans_id, {"说明.txt.desktop", "", static_cast<uint32_t>(data.size()), data});
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    auto wnd = strip({recorded});
    AttachmentObj* card = wnd->cards().front();

    // Answer 2 declines the question and answer 1, queued further down, agrees to it. It is queued
    // before the click because the question comes up while waitForState() runs.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    click(card);
    waitForState(card, wnd.get(), 1);
    files->setFileServer("", 0);
    ASSERT_EQ(card->state(), 1);
    EXPECT_TRUE(lastAsked().contains(QStringLiteral("说明.txt.desktop"))) << lastAsked().toStdString();
    // Declining stops the opening but not the download: the card is in state 1 and the shell got
    // nothing.
    EXPECT_TRUE(shell.files.isEmpty());

    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The server has been unset by now, so this click can only open the copy already in the
    // folder.
    click(card);
    EXPECT_EQ(shell.files, QStringList{QString::fromStdString(storeFolder() + "/说明.txt.desktop")});
}

TEST_F(DownAttachmentWndTest, heightFollowsTheRowsOfCards)
{
    std::vector<Orvan::FileInfo> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(bulletinFile("f" + std::to_string(i) + ".txt", kNow + kDay));
    // Four cards fit one row of the 780 px strip. A fifth cannot, whatever the gaps, as 5 * 160 =
    // 800.
    EXPECT_EQ(strip(files)->height(), 64);
    files.push_back(bulletinFile("fifth.txt", kNow + kDay));
    auto five = strip(files);
    // The second row starts at y 64 and its card is 54 px high, so it ends at 118; 5 px below it
    // give 123.
    EXPECT_EQ(five->height(), 123);
    EXPECT_EQ(five->cards().at(4)->geometry(), QRect(10, 64, 160, 54));
}

TEST_F(DownAttachmentWndTest, expiredFilesRefuseDownloads)
{
    // The first file ran out one millisecond ago; the second has an expiry of 0, which counts as
    // expired too, not as unlimited.
    auto wnd = strip({bulletinFile("old.pdf", kNow - 1), bulletinFile("never.pdf", 0)});
    for (AttachmentObj* card : wnd->cards()) {
        EXPECT_TRUE(card->expired());
        EXPECT_EQ(card->statusText(), "文件已过期，不提供下载。");
        MsgBoxAnswerer::instance().setNextAnswer(1);
        click(card);
        EXPECT_EQ(lastAsked(), "文件已过期，不能下载。");
        // Pumping the reports before checking state 0 would bring out a transfer started in spite
        // of the refusal.
        deliver(wnd.get());
        EXPECT_EQ(card->state(), 0);
    }
}

TEST_F(DownAttachmentWndTest, downloadGoesIntoTheFileFolderAndOpensOnceFinished)
{
    auto wnd = strip({bulletinFile("年度计划.docx", kNow + kDay)});
    AttachmentObj* card = wnd->cards().front();
    // The default size is 37 * 1024 bytes, shown as whole kilobytes.
    EXPECT_EQ(card->statusText(), "37KB");
    const int id = card->fileInfo().id;
    ASSERT_GT(id, 0);

    click(card);
    const std::string target = storeFolder() + "/年度计划.docx";
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    // The target path is recorded by the click itself, before the transfer has had any result.
    EXPECT_EQ(files->getFileInfo(id).file_path, target);
    // No file server is set: the transfer cannot connect and reports the download failed.
    waitForState(card, wnd.get(), 22);
    EXPECT_EQ(card->statusText(), "下载失败");

    // 37.6 percent is shown as 37%: the fraction is cut off, not rounded.
    report(id, "T", 21, 37.6);
    deliver(wnd.get());
    EXPECT_EQ(card->statusText(), "下载中37%");
    ovtest::saveScreenshot(wnd->grab().toImage(), "attachment-download-running");
    // A click while it downloads starts nothing more.
    click(card);
    deliver(wnd.get());
    EXPECT_EQ(card->state(), 21);

    // No transfer delivered anything, so the test puts a file at the target itself before
    // reporting the download finished.
    sparseFile(target, 10);
    Orvan::FileInfo done;
    done.id = id;
    done.file_path = target;
    Orvan::FileInfoExt ext;
    ext.state = 1;
    ext.percent = 100;
    emit QtOrvanClient::instance()->fileStatusReport(done, ext);
    deliver(wnd.get());
    EXPECT_EQ(card->statusText(), "已下载");
    EXPECT_EQ(shell.files, QStringList{QString::fromStdString(target)});
    click(card);
    deliver(wnd.get());
    // The first entry came from the finished download and the second from this click, which opens
    // the file again and leaves the card in state 1.
    EXPECT_EQ(shell.files.size(), 2);
    EXPECT_EQ(card->state(), 1);
}

TEST_F(DownAttachmentWndTest, namesFromTheBulletinStayInTheFileFolder)
{
    // The first name is cut to its last part, escape.txt. The second has no usable part left and
    // falls back to "file".
    auto wnd = strip({bulletinFile("../../escape.txt", kNow + kDay), bulletinFile("..", kNow + kDay)});
    click(wnd->cards().at(0));
    click(wnd->cards().at(1));
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    EXPECT_EQ(files->getFileInfo(wnd->cards().at(0)->fileInfo().id).file_path, storeFolder() + "/escape.txt");
    EXPECT_EQ(files->getFileInfo(wnd->cards().at(1)->fileInfo().id).file_path, storeFolder() + "/file");
    deliver(wnd.get());
}

TEST_F(DownAttachmentWndTest, offlineClickAsksToGoOnline)
{
    auto wnd = strip({bulletinFile("a.txt", kNow + kDay)});
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_OTHER);
    // Events queued for the user object are delivered now, so that it knows it is offline before
    // the click.
    QCoreApplication::sendPostedEvents(User::instance(true));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click(wnd->cards().front());
    EXPECT_EQ(lastAsked(), "您处于离线状态，不能下载文件，请上线后重试。");
    // The user is shared by the suite, so it is brought back online for the tests that follow.
    emit QtOrvanClient::instance()->login(0);
    QCoreApplication::sendPostedEvents(User::instance(true));
}

TEST_F(DownAttachmentWndTest, menuActsOnlyOnAFileOnDisk)
{
    auto wnd = strip({bulletinFile("表.xlsx", kNow + kDay)});
    AttachmentObj* card = wnd->cards().front();
    // The menu is opened before any download, when there is no file on disk for its actions to
    // work on.
    card->slotMenuShow(QPoint());
    for (QAction* action : card->menu()->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    card->menu()->hide();

    const std::string target = storeFolder() + "/表.xlsx";
    ovtest::writeFile(target, "downloaded");
    report(card->fileInfo().id, "T", 1, 100);
    // Copying the card's own record keeps its id, by which the report finds the card; only the
    // path is new.
    Orvan::FileInfo done = card->fileInfo();
    done.file_path = target;
    Orvan::FileInfoExt ext;
    ext.state = 1;
    emit QtOrvanClient::instance()->fileStatusReport(done, ext);
    deliver(wnd.get());
    // The menu has to be opened again, as the actions are enabled or disabled when it is shown.
    card->slotMenuShow(QPoint());
    for (QAction* action : card->menu()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    card->menu()->hide();

    // Save as: a target the dialog confirmed is replaced.
    const std::string copy = dir.file("copy.xlsx");
    ovtest::writeFile(copy, "older");
    FileDialogAnswerer::instance().setNextAnswer({QString::fromStdString(copy)});
    card->slotSaveAs();
    EXPECT_EQ(ovtest::readFile(copy), "downloaded");
    EXPECT_EQ(FileDialogAnswerer::instance().asked().last().title, "文件另存为");

    // A copy that fails is told.
    FileDialogAnswerer::instance().setNextAnswer({QString::fromStdString(dir.file("no/such/folder/x.xlsx"))});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    card->slotSaveAs();
    EXPECT_EQ(lastAsked(), "文件另存失败，请检查目标位置后重试。");
    // Cancelled: nothing.
    FileDialogAnswerer::instance().setNextAnswer({QString()});
    card->slotSaveAs();
}

TEST_F(DownAttachmentWndTest, stripShowsEveryState)
{
    auto wnd =
        strip({bulletinFile("季度总结报告.a.b.c.docx", kNow + kDay), bulletinFile("过期的文件.pdf", kNow - 1),
               bulletinFile("没有点的名字", kNow + kDay), bulletinFile("会议纪要.txt", kNow + kDay),
               bulletinFile("名字非常非常非常长的演示文稿.pptx", kNow + kDay, 5 * 1024 * 1024)});
    // Cards 2 and 3 are put into the failed and running states by reports alone. Card 1 is expired
    // through its date, and cards 0 and 4 stay as they were built.
    report(wnd->cards().at(2)->fileInfo().id, "T", 22, 0);
    report(wnd->cards().at(3)->fileInfo().id, "T", 21, 62.5);
    deliver(wnd.get());
    const QImage image = wnd->grab().toImage();
    ovtest::saveScreenshot(image, "attachment-download-cards");
    EXPECT_EQ(wnd->cards().at(2)->statusText(), "下载失败");
    // Megabytes are shown with two decimals, while the 37KB of an earlier test has none.
    EXPECT_EQ(wnd->cards().at(4)->statusText(), "5.00MB");
}

TEST(CopyFileToTest, copiesReplacesOnlyWhenAskedAndRefusesAMissingSource)
{
    ovtest::TempDir dir;
    const QString source = QString::fromStdString(dir.file("a.txt"));
    const QString target = QString::fromStdString(dir.file("b.txt"));
    ovtest::writeFile(dir.file("a.txt"), "new");
    // Copying a file onto itself succeeds even without leave to replace. The last check, which
    // reads "new" from the copy, also shows that this left the source's content intact.
    EXPECT_TRUE(copyFileTo(source, source, false));
    EXPECT_FALSE(copyFileTo(QString::fromStdString(dir.file("missing")), target, true));
    ovtest::writeFile(dir.file("b.txt"), "old");
    // Without leave to replace, an existing target makes the copy fail and keeps its old content.
    EXPECT_FALSE(copyFileTo(source, target, false));
    EXPECT_EQ(ovtest::readFile(dir.file("b.txt")), "old");
    // A target written with backslashes must reach the same file as one written with slashes.
    EXPECT_TRUE(copyFileTo(source, QString(target).replace('/', '\\'), true));
    EXPECT_EQ(ovtest::readFile(dir.file("b.txt")), "new");
}

} // namespace
} // namespace down_attachment_wnd_test
