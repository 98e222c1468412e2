/*
 * Idle time is checked against a clock that the tests move by hand: input to a window must bring
 * the count back to 0, and other events must not. The process-wide source behind idleSource() is
 * judged by its concrete type, both at the start and after a replacement was taken back.
 */
#include "client/app/InputEventIdleSource.h"

#include "client/app/IdleSource.h"
#include "testing/gui/TestClock.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace input_event_idle_source_test {

namespace {

TEST(InputEventIdleSourceTest, offscreenTheProcessUsesTheInputFilter)
{
    ASSERT_EQ(QLatin1String("offscreen"), QGuiApplication::platformName());
    EXPECT_NE(nullptr, dynamic_cast<InputEventIdleSource*>(&idleSource()));
}

TEST(InputEventIdleSourceTest, countsFromTheLastKeyOrMouseInputToAnyWindow)
{
    ovtest::TestClock clock(1700000000000);
    InputEventIdleSource source;
    EXPECT_EQ(0u, source.idleMs());
    clock.advance(90000);
    EXPECT_EQ(90000u, source.idleMs());
    QWidget window;
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(0u, source.idleMs());
    // A source that noticed keys alone would answer 1500 below, not 0.
    clock.advance(1500);
    QTest::mouseMove(&window, QPoint(5, 5));
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(0u, source.idleMs());
    clock.advance(700);
    window.setWindowTitle("no input");
    EXPECT_EQ(700u, source.idleMs());
}

struct FixedIdle : IdleSource {
    uint32_t idleMs() override { return 4321; }
};

TEST(InputEventIdleSourceTest, testsReplaceTheSourceAndGetTheChoiceBack)
{
    setIdleSource(std::make_unique<FixedIdle>());
    EXPECT_EQ(4321u, idleSource().idleMs());
    // Null restores the built-in choice; otherwise FixedIdle would stay for later tests.
    setIdleSource(nullptr);
    EXPECT_NE(nullptr, dynamic_cast<InputEventIdleSource*>(&idleSource()));
}

} // namespace

} // namespace input_event_idle_source_test
