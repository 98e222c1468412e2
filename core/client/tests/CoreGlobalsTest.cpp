/*
 * Checks the identity strings and process-wide objects that the client core shares. The pure
 * helpers of SystemIdentity are tested with fixed input, while values that depend on the machine
 * are checked for their form and against those helpers. Version and stop registry are global state
 * that outlives a test, so the tests that change them also tidy up.
 */
#include "core/client/CoreGlobals.h"
#include "core/client/SystemIdentity_p.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(CoreGlobalsTest, hardwareIdentifierIsFixedWireValue)
{
    // Unlike the OS identifier below, this text does not follow the running system.
    EXPECT_EQ(GetHardwareIdentifier(), "PC|Windows");
}

TEST(CoreGlobalsTest, macBytesBecomeLowerCaseHexWithoutSeparators)
{
    const unsigned char mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Each byte gives two digits, so 0x00 becomes "00" and 0x1A becomes "1a"; a dropped zero would
    // shorten the text.
    EXPECT_EQ(SystemIdentity::HexBytes(mac, 6), "001a2b3c4d5e");
    EXPECT_EQ(SystemIdentity::HexBytes(mac, 0), "");
}

struct OsCase {
    const char* release;
    const char* identifier;
};

class CoreGlobalsOsTest : public ::testing::TestWithParam<OsCase> {};

TEST_P(CoreGlobalsOsTest, osIdentifierTakesThreeNumbersOfRelease)
{
    EXPECT_EQ(SystemIdentity::MakeOSIdentifier(GetParam().release), GetParam().identifier);
}

// Text after the third number is cut, be it "-18-amd64" or a fourth number. Missing numbers become
// 0, so "6.8" gives 6.8.0 and an empty release 0.0.0.
INSTANTIATE_TEST_SUITE_P(Releases, CoreGlobalsOsTest,
                         ::testing::Values(OsCase{"6.1.0-18-amd64", "PC|6.1.0"},
                                           OsCase{"5.15.90.1", "PC|5.15.90"}, OsCase{"6.8", "PC|6.8.0"},
                                           OsCase{"", "PC|0.0.0"}));

TEST(CoreGlobalsTest, osIdentifierOfThisMachineHasThePcPrefix)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(GetOSIdentifier().rfind("PC|", 0), 0u);
    EXPECT_EQ(GetOSIdentifier(), SystemIdentity::MakeOSIdentifier(SystemIdentity::KernelRelease()));
}

// Must also pass on a machine without a usable network address: an empty id has even length 0 and
// skips the loop.
TEST(CoreGlobalsTest, deviceIdIsEvenLowerCaseHexOrEmpty)
{
    const std::string& id = GetDeviceId();
    EXPECT_EQ(id.size() % 2, 0u);
    for (char c : id)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) &&
                    !std::isupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(id, SystemIdentity::FirstMacAddress());
}

TEST(CoreGlobalsTest, appVersionIsStoredAndFormatted)
{
    SetAppVersionGlobals(3, 14, 159);
    EXPECT_EQ(GetAppVersionString(), "3.14.159");
    EXPECT_EQ(GetAppVersionGlobals().minor, 14);
    // The version is global, so 3.14.159 would otherwise stay set for tests that run later in this
    // process.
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
        // The registry holds only a pointer to this local flag, so a store through the registry is
        // seen in stop itself.
        GetTransferStopRegistry().flags["t1"] = &stop;
    }
    GetTransferStopRegistry().flags["t1"]->store(true);
    EXPECT_TRUE(stop.load());
    // The entry has to go before stop leaves scope, or the registry would keep a dangling pointer.
    GetTransferStopRegistry().flags.erase("t1");
}
