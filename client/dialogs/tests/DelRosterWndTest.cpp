// The friend removal confirmation over a signed-in account's friend: OK
// sends the removal to the IM server, Cancel sends nothing.
#include "client/dialogs/DelRosterWnd.h"
#include "client/app/AvatarMgr.h"
#include "client/app/AvatarWidget.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace del_roster_wnd_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 57301;

// One sign-in and one set of seeded friends serve all tests of the fixture, so a test that removes
// a friend affects those after it.
class DelRosterWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005703", kMe, "周明"));
        seed = account.seedStandard();
        // Requested before any dialog opens, so the friend's picture is asked for ahead of the
        // comparison with the cache.
        AvatarMgr::instance(true)->requestAvatar(seed.peer, false);
    }
    static void TearDownTestSuite()
    {
        // Holds the user until the function ends, so it is destroyed after the sign-out.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // Runs the dialog and presses the button; its result.
    static int run(DelRosterWnd& wnd, const char* buttonName)
    {
        // The driver has to exist before exec(), which blocks until the dialog closes; the click
        // happens while exec() runs.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [buttonName](QWidget* shown) {
            ovtest::saveScreenshot(shown->grab().toImage(), "delete-friend");
            ovtest::clickOn(shown->findChild<QPushButton*>(buttonName));
        });
        return wnd.exec();
    }
    static size_t removals()
    {
        size_t count = 0;
        for (const auto& element : session->im().received()) {
            // Any received element containing this word counts, so only the difference between two
            // counts means something.
            if (element.xml().find("remove") != std::string::npos)
                ++count;
        }
        return count;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
};

ovtest::ChatAccount DelRosterWndTest::account;
ovtest::ChatAccount::Seed DelRosterWndTest::seed;

TEST_F(DelRosterWndTest, showsTheFriendAndCancelKeepsHim)
{
    DelRosterWnd wnd(seed.peer, nullptr);
    EXPECT_EQ(wnd.windowTitle(), "删除好友");
    EXPECT_EQ(wnd.findChild<QLabel*>("labelName")->text(), "李娜");
    auto* avatar = wnd.findChild<AvatarWidget*>("btnAvatar");
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->isEnabled());
    EXPECT_EQ(avatar->size(), QSize(50, 50));
    // The peer's photo from the avatar cache, not the person picture.
    EXPECT_EQ(avatar->avatar().toImage(),
              QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(seed.peer, QSize())).toImage());
    const size_t before = removals();
    // 0 is the dialog's rejected result; OK gives 1, accepted.
    EXPECT_EQ(run(wnd, "btnCancel"), 0);
    EXPECT_EQ(removals(), before);
}

TEST_F(DelRosterWndTest, okRemovesTheFriend)
{
    const size_t before = removals();
    // Another friend than the one the Cancel test shows, so the two tests work in either order.
    DelRosterWnd wnd(seed.members[1], nullptr);
    EXPECT_EQ(run(wnd, "btnOK"), 1);
    // The removal travels to the server after the dialog has closed, so its arrival is waited for.
    EXPECT_TRUE(ovtest::waitFor([&] { return removals() > before; }, 5000));
}

TEST(AvatarWidgetTest, unreadableFileShowsThePersonAndOfflineIsGrey)
{
    AvatarWidget widget;
    // Without border and background the grabbed pixels come from the picture itself and not from
    // the skin.
    widget.setStyleSheet("AvatarWidget { border: none; border-image: none; background: transparent; }");
    widget.resize(40, 40);
    widget.setAvatarFile("/nonexistent/photo.png");
    EXPECT_EQ(
        widget.avatar().toImage(),
        QPixmap::fromImage(AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, QSize())).toImage());
    ovtest::TempDir folder;
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(QColor("#2888e2"));
    const QString path = QString::fromStdString(folder.file("photo.dat")); // format from the content
    // The file holds PNG data under a .dat name, so loading it by its extension would fail.
    photo.save(path, "PNG");
    widget.setAvatarFile(path);
    widget.setOffline(true);
    const QImage grey = widget.grab().toImage();
    // Half way across and four pixels from the top. Equal red, green and blue there mean a grey
    // picture.
    const QColor centre = grey.pixelColor(20, 4);
    EXPECT_EQ(centre.red(), centre.green());
    EXPECT_EQ(centre.green(), centre.blue());
    widget.setOffline(false);
    const QColor coloured = widget.grab().toImage().pixelColor(20, 4);
    // The photo's red 0x28 and blue 0xe2 lie far apart, so the colour must return once the widget
    // is online again.
    EXPECT_NE(coloured.red(), coloured.blue());
}

} // namespace

} // namespace del_roster_wnd_test
