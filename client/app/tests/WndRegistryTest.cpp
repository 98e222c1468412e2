// The window registries: one window per id, the cascade of new windows, the
// size that a closed window leaves to the next, and the lookups that do not
// create a registry.
#include "client/app/BulletinWndRegistry.h"
#include "client/app/ChatWndRegistry.h"
#include "testing/FreshProcess.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace wnd_registry_test {

namespace {

using Window = std::unique_ptr<QWidget>;

// The registry as windows use it: added when opened, removed when destroyed.
// Frameless, as the program's windows are.
Window openIn(WndRegistry& registry, const std::string& id, const QSize& size = QSize(300, 200))
{
    Window wnd = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    wnd->resize(size);
    // The resize comes before the add, so that a default size held by the registry can replace the
    // requested one.
    registry.add(id, wnd.get());
    wnd->show();
    return wnd;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(WndRegistryTest, lookupsBeforeAnyRegistrationCreateNoRegistry)
{
    // The two instances are shared by the whole process, so an earlier test could already have
    // created them. The checks below run only where inFreshProcess gives true.
    if (!ovtest::inFreshProcess())
        return;
    EXPECT_EQ(nullptr, findChatWnd("a@room"));
    EXPECT_EQ(nullptr, findBulletinWnd("b1"));
    EXPECT_EQ(nullptr, ChatWndRegistry::instance(false));
    EXPECT_EQ(nullptr, BulletinWndRegistry::instance(false));

    QWidget chat, bulletin;
    registerChatWnd("a@room", &chat);
    registerBulletinWnd("b1", &bulletin);
    // Chat and bulletin windows are looked up separately: an id registered for one kind is unknown
    // to the other.
    EXPECT_EQ(&chat, findChatWnd("a@room"));
    EXPECT_EQ(nullptr, findChatWnd("b1"));
    EXPECT_EQ(&bulletin, findBulletinWnd("b1"));
    EXPECT_EQ(nullptr, findBulletinWnd("a@room"));
    // The widgets are locals of this test, so their entries are taken out while they still exist.
    EXPECT_TRUE(ChatWndRegistry::instance(false)->remove("a@room"));
    EXPECT_TRUE(BulletinWndRegistry::instance(false)->remove("b1"));
}

TEST(WndRegistryTest, removeAndRenameTakeTheFirstEntryOfTheIdAndSayWhetherThereWasOne)
{
    ChatWndRegistry& registry = *ChatWndRegistry::instance(true);
    QWidget first, second;
    registry.add("key-1", &first);
    registry.add("key-1", &second);
    EXPECT_EQ(&first, registry.find("key-1"));
    // Only the first of the two entries under key-1 is renamed, so the second one now answers to
    // the old id.
    EXPECT_TRUE(registry.rename("key-1", "room@conference"));
    EXPECT_EQ(&first, registry.find("room@conference"));
    EXPECT_EQ(&second, registry.find("key-1"));
    EXPECT_FALSE(registry.rename("none", "other"));
    EXPECT_TRUE(registry.remove("room@conference"));
    EXPECT_TRUE(registry.remove("key-1"));
    EXPECT_FALSE(registry.remove("key-1"));
    // Holds only if no other test leaves an entry behind in this shared registry.
    EXPECT_EQ(0u, registry.count());
}

TEST(WndRegistryTest, newWindowsStepRightAndDownFromTheNewestKeepingTheirSize)
{
    WndRegistry registry;
    Window first = openIn(registry, "r1");
    first->move(40, 30);
    Window second = openIn(registry, "r2", QSize(320, 240));
    Window third = openIn(registry, "r3", QSize(280, 210));
    // One step is 20 right and 35 down from the newest window: 40 + 20 and 30 + 35 give (60, 65),
    // and the next step gives (80, 100).
    EXPECT_EQ(QRect(60, 65, 320, 240), second->geometry());
    EXPECT_EQ(QRect(80, 100, 280, 210), third->geometry());
    EXPECT_EQ(second.get(), registry.find("r2"));
}

// With a window 200 high and an available area whose bottom() is 767, low moves to 767 - 200 + 1 -
// 35 + 1 = 534. Its lower edge 734 plus 35 is 769, one past the area's end at 768.
TEST(WndRegistryTest, cascadeRestartsAtTheTopLeftWhenTheNextStepPassesTheScreensBottom)
{
    WndRegistry registry;
    Window low = openIn(registry, "r1");
    // Its bottom plus 35 lies one pixel below the available area.
    low->move(100, available().bottom() - low->height() + 1 - 35 + 1);
    Window next = openIn(registry, "r2");
    // The restart lies one step from the corner (0, 0), and the cascade goes on from there.
    EXPECT_EQ(QPoint(20, 35), next->pos());
    Window fits = openIn(registry, "r3");
    EXPECT_EQ(QPoint(40, 70), fits->pos());
}

TEST(WndRegistryTest, aWindowOpenedAfterAllClosedTakesTheSizeOfTheLastOneClosed)
{
    WndRegistry registry;
    Window first = openIn(registry, "r1");
    Window second = openIn(registry, "r2");
    second->resize(410, 330);
    // r1 goes while r2 is still open, so the size kept at the end has to come from r2.
    EXPECT_TRUE(registry.remove("r1"));
    first.reset();
    // The entry is removed while its window still exists, so the window's size can still be read.
    EXPECT_TRUE(registry.remove("r2"));
    second.reset();
    EXPECT_EQ(QSize(410, 330), registry.defaultSize());

    Window reopened = openIn(registry, "r3", QSize(100, 100));
    EXPECT_EQ(QSize(410, 330), reopened->size());
    // With a default size, the next window takes the newest one's rectangle one step on.
    reopened->setGeometry(50, 60, 400, 320);
    Window stepped = openIn(registry, "r4", QSize(100, 100));
    // 50 + 20 and 60 + 35 give the position. The size is the newest window's 400 x 320, not the
    // 410 x 330 left by r2 or the 100 x 100 asked for.
    EXPECT_EQ(QRect(70, 95, 400, 320), stepped->geometry());
}

TEST(WndRegistryTest, theDefaultSizeFromTheSettingsSizesTheFirstWindow)
{
    WndRegistry registry;
    // No window has closed yet, so the size comes from this call alone and beats the 100 x 100
    // asked for.
    registry.setDefaultSize(QSize(520, 480));
    Window first = openIn(registry, "r1", QSize(100, 100));
    EXPECT_EQ(QSize(520, 480), first->size());
}

} // namespace

} // namespace wnd_registry_test
