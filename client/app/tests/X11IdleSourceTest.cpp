// Idle time from a real X server: the test runs on a virtual X server of its own.
#include "client/app/X11IdleSource.h"
#include "testing/gui/Waits.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace x11_idle_source_test {

namespace {

TEST(X11IdleSourceTest, onX11TheProcessAsksTheScreenSaverExtensionAndTheTimeGrows)
{
    ASSERT_EQ(QLatin1String("xcb"), QGuiApplication::platformName());
    IdleSource& source = idleSource();
    EXPECT_NE(nullptr, dynamic_cast<X11IdleSource*>(&source));
    const uint32_t first = source.idleMs();
    EXPECT_TRUE(ovtest::waitFor([&] { return source.idleMs() >= first + 200; }, 10000));
}

TEST(X11IdleSourceTest, aDisplayThatCannotBeOpenedGivesNoSource)
{
    EXPECT_NE(nullptr, X11IdleSource::open(nullptr));
    EXPECT_EQ(nullptr, X11IdleSource::open(":64999"));
}

} // namespace

} // namespace x11_idle_source_test
