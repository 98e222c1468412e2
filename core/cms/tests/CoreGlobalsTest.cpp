/*
 * Checks the process-wide identity values, the stored application version, and the shared registry
 * and mutex, which must be the same objects on each call.
 */
#include "core/cms/CoreGlobals.h"
#include "common/util/OHelperSystem.h"

#include <gtest/gtest.h>

namespace core_globals_test {
namespace {

TEST(CoreGlobalsTest, hardwareIdentifierIsFixedWireValue)
{
    EXPECT_EQ(GetHardwareIdentifier(), "PC|Windows");
}

TEST(CoreGlobalsTest, identityValuesComeFromTheSystemOnce)
{
    EXPECT_EQ(GetOSIdentifier(), GetOSVersionString());
    EXPECT_EQ(GetOSIdentifier().rfind("PC|", 0), 0u);
    EXPECT_EQ(GetDeviceId(), OHelper::GetMacAddress());
    // Comparing addresses, not texts, shows that one stored object is handed out.
    EXPECT_EQ(&GetDeviceId(), &GetDeviceId());
}

TEST(CoreGlobalsTest, appVersionIsStoredAndFormatted)
{
    SetAppVersionGlobals(3, 14, 159);
    EXPECT_EQ(GetAppVersionString(), "3.14.159");
    EXPECT_EQ(GetAppVersionGlobals().minor, 14);
    // The version is global and outlasts the test, so zeros are left behind.
    SetAppVersionGlobals(0, 0, 0);
    EXPECT_EQ(GetAppVersionString(), "0.0.0");
}

TEST(CoreGlobalsTest, processWideLocksAreSingletons)
{
    EXPECT_EQ(&GetTransferStopRegistry(), &GetTransferStopRegistry());
    EXPECT_EQ(&GetLwHandlerMutex(), &GetLwHandlerMutex());
    std::atomic<bool> stop{false};
    {
        std::lock_guard<std::mutex> lock(GetTransferStopRegistry().mutex);
        GetTransferStopRegistry().flags["t1"] = &stop;
    }
    GetTransferStopRegistry().flags["t1"]->store(true);
    EXPECT_TRUE(stop.load());
    // The registry holds a plain pointer to the local flag; the entry must go before the function
    // returns, or it would dangle.
    GetTransferStopRegistry().flags.erase("t1");
}

} // namespace
} // namespace core_globals_test
