#include "setup/platform/CEvent.h"

#include <gtest/gtest.h>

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
