// A program whose web library is missing: the organisation pages' window
// shows the notice where the page would be, and nothing was changed for the
// engine, nor its proxy set. This program does not link Qt WebEngine, which makes a shared
// OpenGL context of its own when it is linked.
#include "client/app/User.h"
#include "client/dialogs/ManageOrgWindow.h"
#include "client/framework/Skin.h"
#include "client/framework/WebViews.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

namespace web_library_missing_test {
namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install("http://127.0.0.1:9");

TEST(WebLibraryMissingTest, theWindowShowsTheNoticeAndNothingIsChangedForTheEngine)
{
    Skin::instance(true)->init();
    ASSERT_TRUE(session->signIn("13900000042", 42, "赵敏"));
    User::instance(true)->init();
    setWebLibraryFile("libOrvanWebMissing.so");
    ManageOrgWindow* window = ManageOrgWindow::instance(true);
    window->show();
    ASSERT_TRUE(ovtest::waitExposed(window));
    EXPECT_EQ(nullptr, window->view());
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("网页组件无法加载，请重新安装Orvan。");
    }));
    // Windows stay raster-only, and no OpenGL context was made for the engine.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    EXPECT_EQ(nullptr, QOpenGLContext::globalShareContext());
    // The pages' proxy, which Qt Network sets, comes with the library: it is
    // not set, and Qt Network was not loaded for it.
    EXPECT_FALSE(setWebPageProxy(WebPageProxy{true, "127.0.0.1", 1080, "me", "secret"}));
    EXPECT_EQ(nullptr, dlopen("libQt5Network.so.5", RTLD_NOW | RTLD_NOLOAD));
    ovtest::saveScreenshot(window->grab().toImage(), "web-library-missing");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace web_library_missing_test
