/*
 * Checks that a signal set before anyone waits is kept, and that the first wait uses it up.
 */
#include "setup/platform/CEvent.h"

#include <gtest/gtest.h>

namespace c_event_test {

namespace {

TEST(CEventTest, oneSignalReleasesOneWait)
{
    CEvent event;
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(0)));
    event.Set();
    EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(0)));
}

} // namespace

} // namespace c_event_test
