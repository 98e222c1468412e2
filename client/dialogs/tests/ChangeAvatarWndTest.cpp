// The avatar change window of a signed-in account: the picture chosen through
// the file dialog, turned and cut, uploaded to the allocation's file server
// from a private temporary folder.
#include "client/dialogs/ChangeAvatarWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/PixmapLabel.h"
#include "client/dialogs/SelectViewWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

namespace change_avatar_wnd_test {

namespace {

// The pointer is set during static initialization, before any test runs. The fixture signs in and
// out through it and does not delete it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The expected upload target spells this number out as uid=57101, so the two must change together.
const uint32_t kMe = 57101;

// What the temporary folder held while the file server received the upload.
struct SeenAtUpload {
    // Guards the plain fields below, which the server's handler and the test body both use. The
    // handler gives it up while it waits, which is what lets the test in.
    std::mutex lock;
    QStringList folders;
    QStringList files;
    // Stays false unless exactly one folder matched and its mode could be read as 0700.
    bool privateFolder = false;
    // The upload came; the test lets its answer go.
    std::condition_variable released;
    // The handshake runs in this order: the handler sets arrived, the test sets open, the handler
    // sets answered. Answered also becomes true when the handler's wait times out, so it tells
    // that the reply was let go, not that the test allowed it.
    bool arrived = false;
    bool open = false;
    bool answered = false;
};

// All tests share one signed-in account and one temporary folder, so each must leave the user
// online and no window behind.
class ChangeAvatarWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The program's temporary folder, ours alone.
        tmp = new ovtest::TempDir();
        // TMPDIR is redirected before the skin and the sign-in run, so temporary files made from
        // then on land in the folder the upload test lists.
        tmpEnv = new ovtest::ScopedEnv();
        tmpEnv->set("TMPDIR", tmp->path());
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005701", kMe, "周明"));
    }
    static void TearDownTestSuite()
    {
        // The user object is held until the closing brace, so it is destroyed after the sign-out
        // and after the temporary folder has gone.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
        // TMPDIR back before its folder goes (a next round makes folders).
        delete tmpEnv;
        delete tmp;
    }
    void TearDown() override
    {
        // A window that has already closed itself leaves a null instance here, and deleting null
        // does nothing. The clears below keep an unused answer from reaching the next test.
        delete ChangeAvatarWnd::instance(false);
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
    }

    // Writes a single-coloured PNG of the given size and returns its path. It goes to the pictures
    // folder, not to TMPDIR, so it cannot disturb the listing of upload folders.
    static QString picture(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor("#2888e2"));
        const QString path = QString::fromStdString(pictures.file(name.toStdString()));
        image.save(path, "PNG");
        return path;
    }
    // Shown, with the form laid out as the event loop does it.
    static void open(ChangeAvatarWnd* wnd)
    {
        wnd->show();
        // The rectangles the tests compare hold only for the final layout, so nothing is measured
        // before the window has reached its size hint.
        EXPECT_TRUE(ovtest::waitFor([wnd] { return wnd->size() == wnd->sizeHint(); }, 5000));
    }
    static QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(name);
    }
    static std::vector<ovtest::RecordedRequest> uploads()
    {
        std::vector<ovtest::RecordedRequest> list;
        for (const auto& r : session->files().requests()) {
            // rfind with position 0 matches only at the start, so this is a prefix test and the
            // query string may differ. Callers compare against a count taken beforehand, because
            // the list covers the whole session.
            if (r.target.rfind("/upload/upload.do", 0) == 0)
                list.push_back(r);
        }
        return list;
    }

    // These two are pointers so that the suite's teardown decides when they go: the environment
    // first, then the folder. The two objects below live until the program ends.
    static ovtest::TempDir* tmp;
    static ovtest::ScopedEnv* tmpEnv;
    static ovtest::TempDir pictures;
    static ovtest::ChatAccount account;
};

ovtest::TempDir* ChangeAvatarWndTest::tmp = nullptr;
ovtest::ScopedEnv* ChangeAvatarWndTest::tmpEnv = nullptr;
ovtest::TempDir ChangeAvatarWndTest::pictures;
ovtest::ChatAccount ChangeAvatarWndTest::account;

TEST_F(ChangeAvatarWndTest, opensOnTheOwnPhotoHoldingItsSelection)
{
    // The photo has to be on disk before the window is created, since the window opens on it.
    const std::string photo = account.writePhoto(kMe, QColor("#e26b28"), 64);
    ChangeAvatarWnd* wnd = ChangeAvatarWnd::instance(true);
    EXPECT_EQ(ChangeAvatarWnd::instance(true), wnd);
    open(wnd);
    EXPECT_EQ(wnd->windowTitle(), "更换头像");
    EXPECT_EQ(wnd->currentPath().toStdString(), photo);
    const SelectViewWnd* view = wnd->selectView();
    EXPECT_EQ(view->size(), QSize(443, 300));
    // A picture smaller than the view is centred, not enlarged: (443 - 64) / 2 gives 189 after
    // rounding down, and (300 - 64) / 2 gives 118.
    EXPECT_EQ(view->imageRect(), QRect(189, 118, 64, 64));
    // The first cut is the window's result, the previews show the whole photo.
    ASSERT_FALSE(wnd->result().isNull());
    EXPECT_EQ(wnd->result().size(), view->selection().size());
    EXPECT_EQ(wnd->preview60()->size(), QSize(60, 60));
    EXPECT_EQ(wnd->preview100()->size(), QSize(100, 100));
    EXPECT_EQ(wnd->preview100()->picture().size(), QSize(64, 64));
    ovtest::saveScreenshot(wnd->grab().toImage(), "change-avatar-own-photo");
}

TEST_F(ChangeAvatarWndTest, uploadsTheTurnedSelectionAsASquarePngFromAPrivateFolder)
{
    // The handler stays installed after this test returns, so it shares ownership of the record
    // and takes its own copy of the path instead of referring to locals.
    auto seen = std::make_shared<SeenAtUpload>();
    const std::string tmpPath = tmp->path();
    session->files().setHandler([seen, tmpPath](const ovtest::RecordedRequest&) {
        std::unique_lock<std::mutex> hold(seen->lock);
        QDir folder(QString::fromStdString(tmpPath));
        seen->folders = folder.entryList({"orvan_avatar_*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
        // With no match or several, the other fields keep their defaults and the size check at the
        // end of the test reports it.
        if (seen->folders.size() == 1) {
            const QString inner = folder.filePath(seen->folders.front());
            struct stat info {};
            seen->privateFolder =
                ::stat(inner.toUtf8().constData(), &info) == 0 && (info.st_mode & 0777) == 0700;
            seen->files = QDir(inner).entryList(QDir::Files);
        }
        // The window does not wait for the file server: the answer waits for the test.
        seen->arrived = true;
        seen->released.notify_all();
        // Waiting releases the lock, so the test can look at the record meanwhile. The time limit
        // keeps a failed test from blocking the server for good.
        seen->released.wait_for(hold, ovtest::scaled(std::chrono::seconds(10)), [&] { return seen->open; });
        seen->answered = true;
        ovtest::HttpReply reply;
        reply.body = "http://files.test/avatar/57101.png";
        return reply;
    });
    const size_t before = uploads().size();

    QPointer<ChangeAvatarWnd> wnd = ChangeAvatarWnd::instance(true);
    open(wnd);
    // The answer is queued before the click, because the click itself opens the file dialog.
    FileDialogAnswerer::instance().setNextAnswer({picture("wide.png", 886, 600)});
    ovtest::clickOn(button(wnd, "btnLocalAvatar"));
    // 886x600 is halved to 443x300, which fills the view exactly.
    EXPECT_EQ(wnd->selectView()->imageRect(), QRect(0, 0, 443, 300));
    EXPECT_EQ(wnd->preview60()->picture().size(), QSize(886, 600));
    ovtest::clickOn(button(wnd, "btnRotateRight"));
    // Turned, the picture is 600x886. Fitting the height scales it by 300/886, so the width
    // becomes 203 and the left edge (443 - 203) / 2 = 120.
    EXPECT_EQ(wnd->selectView()->imageRect(), QRect(120, 0, 203, 300));
    const QSize side = wnd->selectView()->selection().size();
    EXPECT_EQ(wnd->result().size(), side);
    // Before the turn the preview held the whole picture; now it holds the cut selection, the same
    // size as the result.
    EXPECT_EQ(wnd->preview60()->picture().size(), side);
    ovtest::saveScreenshot(wnd->grab().toImage(), "change-avatar-turned");

    QSignalSpy changed(wnd.data(), &ChangeAvatarWnd::avatarChanged);
    ovtest::clickOn(button(wnd, "btnOK"));
    // No wait is needed: the signal is expected during the click, while the server still holds
    // back its answer.
    EXPECT_EQ(changed.count(), 1);
    // The pointer turns null when the window is destroyed. Open is still false here, so a window
    // that waited for the reply would not be gone in time.
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000));
    {
        std::unique_lock<std::mutex> hold(seen->lock);
        EXPECT_FALSE(seen->answered) << "the window did not wait for the upload";
        // The predicate also covers an upload that arrived before this line, whose notification
        // would otherwise be missed.
        EXPECT_TRUE(seen->released.wait_for(hold, ovtest::scaled(std::chrono::seconds(10)),
                                            [&] { return seen->arrived; }));
        seen->open = true;
        seen->released.notify_all();
    }
    // The upload has reported, and its folder has gone, once the core's
    // photo holds the picture.
    const QString photo =
        QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(kMe, false));
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            // A missing or unreadable file loads as an empty image, whose size does not equal
            // side, so the wait simply tries again.
            return QImage(photo, "PNG").size() == side && QDir(QString::fromStdString(tmpPath))
                                                              .entryList({"orvan_avatar_*"}, QDir::AllEntries)
                                                              .isEmpty();
        },
        10000));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().target, "/upload/upload.do?type=avatar&uid=57101");
    {
        std::lock_guard<std::mutex> hold(seen->lock);
        // Asserted, not expected, because front() on an empty list is invalid.
        ASSERT_EQ(seen->folders.size(), 1);
        EXPECT_TRUE(seen->folders.front().startsWith("orvan_avatar_"));
        EXPECT_TRUE(seen->privateFolder);
        ASSERT_EQ(seen->files.size(), 1);
        EXPECT_TRUE(seen->files.front().startsWith("orvan_avatar_"));
        EXPECT_TRUE(seen->files.front().endsWith(".png"));
    }
    EXPECT_EQ(ChangeAvatarWnd::instance(false), nullptr);
}

TEST_F(ChangeAvatarWndTest, anUnreadablePictureUploadsNothing)
{
    const std::string broken = pictures.file("truncated.png");
    const QString whole = picture("whole.png", 200, 100);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Half of a valid PNG begins as a real one but ends early, so the failure comes from decoding
    // and not from a wrong file type.
    ovtest::writeFile(broken, file.read(file.size() / 2).toStdString());
    const size_t before = uploads().size();

    QPointer<ChangeAvatarWnd> wnd = ChangeAvatarWnd::instance(true);
    open(wnd);
    FileDialogAnswerer::instance().setNextAnswer({QString::fromStdString(broken)});
    ovtest::clickOn(button(wnd, "btnLocalAvatar"));
    // The null result replaces the own photo's cut, so OK has nothing to upload, yet it still
    // closes the window.
    EXPECT_TRUE(wnd->result().isNull());
    ovtest::clickOn(button(wnd, "btnOK"));
    EXPECT_EQ(uploads().size(), before);
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000));
}

TEST_F(ChangeAvatarWndTest, cancelAndOfflineSaveNothing)
{
    const size_t before = uploads().size();
    QPointer<ChangeAvatarWnd> wnd = ChangeAvatarWnd::instance(true);
    open(wnd);
    ovtest::clickOn(button(wnd, "btnCancel"));
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000));

    User::instance(false)->offline();
    wnd = ChangeAvatarWnd::instance(true);
    open(wnd);
    // The notice is answered from this queue; without an answer ready the click would have no
    // reply to go on with.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(button(wnd, "btnOK"));
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, "提示");
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text, "您的Orvan处于离线状态，请登录后再使用。");
    EXPECT_FALSE(wnd.isNull());
    EXPECT_EQ(uploads().size(), before);
    // The user is shared by the suite, so the test brings it back online and waits for the login
    // to finish before another test or the teardown uses it.
    User::instance(false)->online();
    EXPECT_TRUE(ovtest::waitFor([] { return User::instance(false)->loggedIn; }, 15000));
}

} // namespace

} // namespace change_avatar_wnd_test
