/*
 * Checks which picture the tray icon shows and that the application frame keeps a single icon. The
 * picture follows the user session's login flag and state when updateStatusIcon is called, while
 * setIdleIcon can change it in between. The tests compare the icon's resource path, so no visible
 * tray is needed.
 */
#include "client/app/TrayIcon.h"

#include "client/app/AppMainFrame.h"
#include "client/app/User.h"
#include "testing/FreshProcess.h"

#include <QIcon>

#include <gtest/gtest.h>

#include <memory>

namespace tray_icon_test {

namespace {

const char kGrey[] = ":/Res/TrayIcon/ICON_16_Hui.png";
const char kOnline[] = ":/Res/TrayIcon/ICON_16.png";
const char kAway[] = ":/Res/TrayIcon/ICON_16_LEAVE.png";

TEST(TrayIconTest, theFrameMakesOneIconThatStartsGreyAndEachPictureIsPacked)
{
    // No frame made a tray icon before.
    if (!ovtest::inFreshProcess())
        return;
    EXPECT_EQ(nullptr, appTrayIcon());
    AppMainFrame* frame = AppMainFrame::instance(true);
    TrayIcon* tray = frame->showTrayIcon();
    ASSERT_NE(nullptr, tray);
    // Asking again must return the same icon, not add a second one to the tray.
    EXPECT_EQ(tray, frame->showTrayIcon());
    EXPECT_EQ(tray, appTrayIcon());
    EXPECT_EQ(kGrey, tray->iconPath());
    // A path missing from the compiled-in resources still makes a QIcon, but one whose pixmap is
    // null; the path comparisons alone would not notice that.
    for (const char* picture : {kGrey, kOnline, kAway})
        EXPECT_FALSE(QIcon(picture).pixmap(16, 16).isNull()) << picture;
}

// When hasUser is false no user is made, and loggedIn and state are not used.
struct StatusCase {
    const char* name;
    bool hasUser;
    bool loggedIn;
    User::State state;
    const char* picture;
};

class TrayIconStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(TrayIconStatusTest, showsTheSessionsState)
{
    const StatusCase& c = GetParam();
    TrayIcon tray(nullptr);
    // The test owns the user and deletes it when the case ends, so a session is not carried into
    // the next case.
    std::unique_ptr<User> user(c.hasUser ? User::instance(true) : nullptr);
    if (user) {
        user->loggedIn = c.loggedIn;
        user->state = c.state;
    }
    tray.updateStatusIcon();
    EXPECT_EQ(c.picture, tray.iconPath());
}

// Grey covers no user, a user not logged in even if the state is Online, and a logged-in user who
// is Offline. Quitting and SwitchingAccount share the away picture.
INSTANTIATE_TEST_SUITE_P(TrayIconTest, TrayIconStatusTest,
                         ::testing::Values(StatusCase{"noSession", false, false, User::Online, kGrey},
                                           StatusCase{"loggedOut", true, false, User::Online, kGrey},
                                           StatusCase{"offline", true, true, User::Offline, kGrey},
                                           StatusCase{"online", true, true, User::Online, kOnline},
                                           StatusCase{"away", true, true, User::Away, kAway},
                                           StatusCase{"quitting", true, true, User::Quitting, kAway},
                                           StatusCase{"switching", true, true, User::SwitchingAccount,
                                                      kAway}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrayIconTest, theIdlePictureIgnoresTheLoginUntilTheNextStatusUpdate)
{
    TrayIcon tray(nullptr);
    std::unique_ptr<User> user(User::instance(true));
    // The idle picture appears although the user has not been logged in; the status update then
    // looks at the session and returns to grey.
    tray.setIdleIcon(true);
    EXPECT_EQ(kAway, tray.iconPath());
    tray.updateStatusIcon();
    EXPECT_EQ(kGrey, tray.iconPath());
    user->loggedIn = true;
    // Leaving idle is enough to show the online picture after the login, with no further
    // updateStatusIcon call.
    tray.setIdleIcon(false);
    EXPECT_EQ(kOnline, tray.iconPath());
}

} // namespace

} // namespace tray_icon_test
