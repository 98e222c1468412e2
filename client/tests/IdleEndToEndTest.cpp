// A signed-in client that nobody uses, on a virtual X display against the
// development server: once a chat opened from the session list has been
// closed with Escape, the program is idle, neither in the seconds right after
// (nothing repaints while nothing changes) nor over a minute. Its window
// thread sleeps: the times it is woken do not depend on the machine. Its
// processor time does: on a quiet machine an idle client takes about 0.35 % of
// a core (the core's 50 ms poll loops), under the stress runs' load three
// times that for the same work; the bound here is what a loop that spins or
// repaints without pause takes.
#include "client/tests/EndToEndSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace idle_end_to_end_test {
namespace {

using namespace e2e;

// The main window's first session row (午餐小分队).
const QPoint kFirstSession(140, 222);
// A twentieth of a core.
const qint64 kBusyMsPerSecond = 50;
// An idle window thread wakes about 4 times a second (its timers); a repaint
// or an animation left running, 25 or more.
const qint64 kGuiWakeupsPerSecond = 10;

struct Use {
    qint64 cpuMs = 0;
    qint64 guiWakeups = 0;
};

// What the program uses while the test waits seconds.
Use useOver(const Client& client, int seconds)
{
    const Use before{client.cpuMs(), client.guiWakeups()};
    QTest::qSleep(seconds * 1000);
    return {client.cpuMs() - before.cpuMs, client.guiWakeups() - before.guiWakeups};
}

// Waits until the program has gone quiet (the sign-in's loading done): a
// second in which it kept under the bounds; false after the time-out.
bool quietened(const Client& client)
{
    return poll(
        [&] {
            const Use second = useOver(client, 1);
            return second.guiWakeups < kGuiWakeupsPerSecond && second.cpuMs < kBusyMsPerSecond;
        },
        1);
}

class IdleEndToEndTest : public EndToEndTest {};

TEST_F(IdleEndToEndTest, anIdleSignedInClientSleepsAfterAChatClosed)
{
    Client zhang(m_program);
    DesktopWindow main;
    ASSERT_NO_FATAL_FAILURE(signInAlone(zhang, "13800000001", main));
    ASSERT_NO_FATAL_FAILURE(closeFirstSignInWindows(main));
    settledGrab(main);

    // A chat opened from the session list and closed with Escape; the pointer
    // stays over the list.
    ASSERT_TRUE(DesktopDriver::doubleClick(main, kFirstSession));
    const DesktopWindow chat = DesktopDriver::waitForWindow(
        QStringLiteral("午餐小分队"), [](const DesktopWindow&) { return true; }, kWaitMs);
    ASSERT_TRUE(chat.valid()) << "no group chat";
    settledGrab(chat);
    ASSERT_TRUE(DesktopDriver::waitForKeyboard(chat, kWaitMs)) << "the chat has no keyboard";
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    ASSERT_TRUE(DesktopDriver::waitUntilGone(chat, kWaitMs)) << "Escape left the chat open";
    EXPECT_TRUE(quietened(zhang)) << "the program never went quiet after the chat closed";

    const Use afterClose = useOver(zhang, 5);
    EXPECT_LT(afterClose.guiWakeups, 5 * kGuiWakeupsPerSecond) << "window thread wakeups in the 5 s after the close";
    EXPECT_LT(afterClose.cpuMs, 5 * kBusyMsPerSecond) << "ms of processor time in the 5 s after the close";
    const Use minute = useOver(zhang, 60);
    EXPECT_LT(minute.guiWakeups, 60 * kGuiWakeupsPerSecond) << "window thread wakeups in a minute of idling";
    EXPECT_LT(minute.cpuMs, 60 * kBusyMsPerSecond) << "ms of processor time in a minute of idling";
    EXPECT_TRUE(zhang.running());
}

} // namespace
} // namespace idle_end_to_end_test
