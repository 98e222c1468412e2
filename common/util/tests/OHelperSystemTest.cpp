/*
 * Checks the helpers that ask the system about adapters, version, host names, threads, data
 * folders and sleeping. Adapter rules are tested with made-up lists, which the fixture installs as
 * the source and takes away after each test. Other cases compare with what the running system
 * reports, so they allow for machines that differ. Environment variables are changed under guards
 * that restore them.
 */
#include "common/util/OHelperSystem.h"
#include "testing/TestTime.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <sys/utsname.h>
#include <thread>

namespace o_helper_system_test {

namespace {

// The running flag simply follows up, so no case here covers an adapter for which the two differ.
OHelper::NetAdapter adapter(const std::string& name, bool up, bool loopback, bool hasAddress,
                            const std::string& mac)
{
    OHelper::NetAdapter a;
    a.name = name;
    a.up = up;
    a.running = up;
    a.loopback = loopback;
    a.hasAddress = hasAddress;
    a.hardwareAddress = mac;
    return a;
}

class OHelperSystemTest : public ::testing::Test {
protected:
    // The source is shared by the whole process, so a list left behind would reach later tests
    // that expect the real adapters.
    void TearDown() override { OHelper::SetNetAdapterSource({}); }

    void useAdapters(std::vector<OHelper::NetAdapter> list, bool readable = true)
    {
        // The list is captured by copy because the source is called after this function has
        // returned.
        OHelper::SetNetAdapterSource([list, readable](std::vector<OHelper::NetAdapter>& out) {
            out = list;
            return readable;
        });
    }
};

// The length is given explicitly because the first byte is zero, which would otherwise end the
// text at once.
const std::string kMac("\x00\x1A\x2B\xFC\x0D\x5E", 6);
const std::string kZeroMac(6, '\0');

TEST_F(OHelperSystemTest, macAddressOfTheFirstAdapterThatHasOne)
{
    // The address of all zeros and the empty one are passed over. eth0 is then taken although it
    // is down, because the state does not matter for this, and eth1 is not reached.
    useAdapters({adapter("lo", true, true, true, kZeroMac), adapter("tun0", true, false, true, ""),
                 adapter("eth0", false, false, false, kMac),
                 adapter("eth1", true, false, true, std::string("\x01\x02\x03\x04\x05\x06", 6))});
    EXPECT_EQ("001a2bfc0d5e", OHelper::GetMacAddress());
}

TEST_F(OHelperSystemTest, macAddressIsEmptyWhenTheListCannotBeRead)
{
    // The adapter itself would satisfy both helpers, so the empty and false answers come from the
    // failed read alone.
    useAdapters({adapter("eth0", true, false, true, kMac)}, false);
    EXPECT_EQ("", OHelper::GetMacAddress());
    EXPECT_FALSE(OHelper::IsNetworkAlive());
}

TEST_F(OHelperSystemTest, networkIsAliveWithAnAddressedInterfaceBesidesLoopback)
{
    // Each of the first three lists lacks one condition: an adapter besides loopback, one that is
    // up, and one with an address. Only the last list meets them all.
    useAdapters({adapter("lo", true, true, true, kZeroMac)});
    EXPECT_FALSE(OHelper::IsNetworkAlive());
    useAdapters({adapter("lo", true, true, true, kZeroMac), adapter("eth0", false, false, true, kMac)});
    EXPECT_FALSE(OHelper::IsNetworkAlive());
    useAdapters({adapter("lo", true, true, true, kZeroMac), adapter("eth0", true, false, false, kMac)});
    EXPECT_FALSE(OHelper::IsNetworkAlive());
    useAdapters({adapter("lo", true, true, true, kZeroMac), adapter("wlan0", true, false, true, kMac)});
    EXPECT_TRUE(OHelper::IsNetworkAlive());
}

TEST_F(OHelperSystemTest, systemAdapterListHasTheLoopbackInterface)
{
    std::vector<OHelper::NetAdapter> adapters;
    ASSERT_TRUE(OHelper::ReadNetAdapters(adapters));
    bool loopbackSeen = false;
    for (const auto& a : adapters)
        loopbackSeen = loopbackSeen || (a.loopback && a.up);
    EXPECT_TRUE(loopbackSeen);
    const std::string mac = OHelper::GetMacAddress();
    // A machine may have no usable hardware address, so empty is accepted. Longer texts are
    // allowed because some hardware addresses have more than six bytes.
    EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("[0-9a-f]{12,}"))) << mac;
}

TEST_F(OHelperSystemTest, osVersionComesFromTheKernelRelease)
{
    utsname name{};
    ASSERT_EQ(0, ::uname(&name));
    // Numbers that the release text does not contain stay 0, so the expected text still has three
    // parts.
    int major = 0, minor = 0, build = 0;
    std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
    const std::string expected =
        "PC|" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
    EXPECT_EQ(expected, GetOSVersionString());
    EXPECT_TRUE(std::regex_match(GetOSVersionString(), std::regex(R"(PC\|\d+\.\d+\.\d+)")));
}

TEST_F(OHelperSystemTest, hostIpResolvesLocalNames)
{
    EXPECT_EQ("127.0.0.1", OHelper::GetHostIp("localhost"));
    // A numeric address comes back as it is.
    EXPECT_EQ("127.0.0.5", OHelper::GetHostIp("127.0.0.5"));
    EXPECT_EQ("", OHelper::GetHostIp(""));
}

TEST_F(OHelperSystemTest, threadIdsDifferBetweenThreads)
{
    const uint64_t mine = OHelper::GetThreadId();
    uint64_t other = 0;
    // The join comes before other is read, so its value is complete and there is no race.
    std::thread([&] { other = OHelper::GetThreadId(); }).join();
    EXPECT_NE(0u, mine);
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, OHelper::GetThreadId());
}

// Sets back an environment variable as it was when the guard was made.
class EnvGuard {
public:
    // Only the pointer is stored, so the name must outlive the guard, as a literal does. The value
    // is copied, because later changes to the environment may invalidate the text from getenv.
    explicit EnvGuard(const char* name) : m_name(name)
    {
        const char* value = std::getenv(name);
        // Unset and empty are different states, so a flag records which one to restore.
        m_set = value != nullptr;
        if (m_set)
            m_value = value;
    }
    ~EnvGuard()
    {
        if (m_set)
            ::setenv(m_name, m_value.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after it was changed again.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    bool m_set = false;
    std::string m_value;
};

TEST_F(OHelperSystemTest, appDataPathFollowsXdgDataHome)
{
    // Both guards must exist before the first change, so that they record the original values.
    const EnvGuard home("HOME");
    const EnvGuard dataHome("XDG_DATA_HOME");
    // With false the answer is empty whatever the environment holds.
    EXPECT_EQ("", OHelper::GetAppDataPath(false));
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/someone", 1);
    // Both variables are set, and XDG_DATA_HOME takes precedence. HOME is used only once the other
    // is gone, with "/.local/share" added to it.
    EXPECT_EQ("/data/home", OHelper::GetAppDataPath(true));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ("/home/someone/.local/share", OHelper::GetAppDataPath(true));
    ::unsetenv("HOME");
    EXPECT_EQ("", OHelper::GetAppDataPath(true));
}

TEST_F(OHelperSystemTest, negativeSignedSleepReturnsAtOnce)
{
    // Read as a magnitude or as unsigned, -3600000 would sleep an hour or for
    // ages; the calls run on a thread of their own, which a failed case leaves.
    const auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread([returned] {
        OHelper::SleepMsSigned(-3600000);
        OHelper::SleepMsSigned(0);
        OHelper::SleepMs(0);
        OHelper::SleepUs(0);
        *returned = true;
    }).detach();
    // Waiting for the flag instead of joining lets a wrong sleep fail the test without hanging it.
    EXPECT_TRUE(ovtest::eventually([&returned] { return returned->load(); }));
}

} // namespace

} // namespace o_helper_system_test
