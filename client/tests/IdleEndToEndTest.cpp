// A signed-in client that nobody uses, on a virtual X display against the
// development server: once a chat opened from the session list has been
// closed with Escape, the program uses next to no processor time, neither in
// the seconds right after (nothing repaints while nothing changes) nor over a
// minute. Processor time is the program's own, whatever else loads the
// machine.
#include "client/tests/EndToEndSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace idle_end_to_end_test {
namespace {

using namespace e2e;

// The main window's first session row (午餐小分队).
const QPoint kFirstSession(140, 222);
// Under 1 % of a core: 10 ms of processor time per second.
const qint64 kIdleMsPerSecond = 10;

// Waits until the program has gone quiet (the sign-in's loading done): a
// second in which it used under the idle share; false after the time-out.
bool quietened(const Client& client)
{
    return poll(
        [&] {
            const qint64 before = client.cpuMs();
            QTest::qSleep(1000);
            return client.cpuMs() - before < kIdleMsPerSecond;
        },
        1);
}

// The processor time (ms) the program uses while the test waits seconds.
qint64 cpuMsOver(const Client& client, int seconds)
{
    const qint64 before = client.cpuMs();
    QTest::qSleep(seconds * 1000);
    return client.cpuMs() - before;
}

class IdleEndToEndTest : public EndToEndTest {};

TEST_F(IdleEndToEndTest, anIdleSignedInClientUsesUnderOnePercentOfACoreAfterAChatClosed)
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
    ASSERT_TRUE(DesktopDriver::key("Escape"));
    ASSERT_TRUE(DesktopDriver::waitUntilGone(chat, kWaitMs)) << "Escape left the chat open";
    EXPECT_TRUE(quietened(zhang)) << "the program never went quiet after the chat closed";

    const qint64 afterClose = cpuMsOver(zhang, 5);
    EXPECT_LT(afterClose, 5 * kIdleMsPerSecond) << "ms of processor time in the 5 s after the chat closed";
    const qint64 minute = cpuMsOver(zhang, 60);
    EXPECT_LT(minute, 60 * kIdleMsPerSecond) << "ms of processor time in a minute of idling";
    EXPECT_TRUE(zhang.running());
}

} // namespace
} // namespace idle_end_to_end_test
