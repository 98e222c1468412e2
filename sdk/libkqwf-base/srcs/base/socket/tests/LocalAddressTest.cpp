/*
 * Checks the address classes and the choice of the preferred LAN address without depending on the
 * real network. FakeNetworkInfo supplies the adapters, the host name and its addresses, and
 * PreferredLanTest captures what the selection prints so that tests can see which adapters were
 * reached. One last test runs against the real SystemNetworkInfo and relies only on the loopback
 * interface and a host name being present.
 */
#include "base/socket/local_address.h"
#include "base/socket/network_info.h"

#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace local_address_test {
namespace {

using namespace kqwf;

// Both flags are given because they are not opposites: the broadcast address and malformed text
// are neither LAN nor WAN.
struct AddressCase {
    const char* name;
    const char* text;
    bool lan;
    bool wan;
};

class LocalAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LocalAddressTest, classifiesAddress)
{
    EXPECT_EQ(is_lan_ipv4(GetParam().text), GetParam().lan);
    EXPECT_EQ(is_lan_ipv4(std::string(GetParam().text)), GetParam().lan);
    EXPECT_EQ(is_wan_ipv4(GetParam().text), GetParam().wan);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalAddressTest,
    ::testing::Values(AddressCase{"private192", "192.168.3.4", true, false},
                      AddressCase{"private172low", "172.16.0.1", true, false},
                      AddressCase{"private172high", "172.31.255.254", true, false},
                      AddressCase{"ten", "10.20.30.40", true, false},
                      AddressCase{"zeroNet", "0.1.2.3", true, false},
                      AddressCase{"allZero", "0.0.0.0", true, false},
                      AddressCase{"loopback", "127.0.0.1", true, false},
                      AddressCase{"public172", "172.32.0.1", false, true},
                      AddressCase{"public172below", "172.15.255.255", false, true},
                      AddressCase{"public192below", "192.167.255.255", false, true},
                      AddressCase{"public192", "192.169.0.1", false, true},
                      AddressCase{"publicNine", "9.9.9.9", false, true},
                      AddressCase{"broadcast", "255.255.255.255", false, false},
                      AddressCase{"letters", "abc", false, false},
                      AddressCase{"tooBig", "300.1.1.1", false, false},
                      AddressCase{"empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands in for the machine. Tests fill the public fields before the call; left alone, it lists no
// adapters successfully and has a host name that does not resolve.
class FakeNetworkInfo : public INetworkInfo {
public:
    bool adapters(std::vector<AdapterInfo>& out) override
    {
        // The list is handed over even when listOk is false, so the caller has to heed the result
        // and not the vector.
        out = list;
        return listOk;
    }
    bool host_name(std::string& out) override
    {
        out = name;
        return true;
    }
    bool resolve_ipv4(const std::string& host, std::vector<std::string>& out) override
    {
        // An unknown host fails without touching out, as a failed lookup does in
        // SystemNetworkInfo.
        const auto found = hosts.find(host);
        if (found == hosts.end())
            return false;
        out.insert(out.end(), found->second.begin(), found->second.end());
        return true;
    }

    std::vector<AdapterInfo> list;
    bool listOk = true;
    std::string name = "box";
    std::map<std::string, std::vector<std::string>> hosts;
};

// Builds an adapter whose type, address and gateway decide the selection; the remaining values are
// fixed so that the printed text can be compared exactly.
AdapterInfo adapter(const std::string& name, int type, const std::string& address, const std::string& gateway)
{
    AdapterInfo a;
    a.name = name;
    a.description = name + " card";
    a.type = type;
    a.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    a.address = address;
    a.mask = "255.255.255.0";
    a.gateway = gateway;
    return a;
}

class PreferredLanTest : public ::testing::Test {
protected:
    // Runs the selection under capture and keeps the output in m_printed, which each call
    // overwrites.
    std::string preferred()
    {
        ovtest::StdoutCapture capture;
        const std::string result = preferred_lan_ipv4(m_info);
        m_printed = capture.take();
        return result;
    }
    FakeNetworkInfo m_info;
    std::string m_printed;
};

TEST_F(PreferredLanTest, firstQualifyingAdapterWins)
{
    // Each entry before wlan0 fails a different check: wan0 is not LAN, lo and tun0 have the wrong
    // type, and eth1 has no gateway. eth2 would qualify but comes too late.
    m_info.list = {adapter("wan0", AdapterInfo::ethernet, "9.9.9.9", "9.9.9.1"),
                   adapter("lo", AdapterInfo::loopback, "127.0.0.1", "0.0.0.0"),
                   adapter("tun0", AdapterInfo::other, "10.8.0.2", "10.8.0.1"),
                   adapter("eth1", AdapterInfo::ethernet, "192.168.1.5", "0.0.0.0"),
                   adapter("wlan0", AdapterInfo::wireless, "192.168.2.7", "192.168.2.1"),
                   adapter("eth2", AdapterInfo::ethernet, "10.0.0.9", "10.0.0.1")};
    EXPECT_EQ(preferred(), "192.168.2.7");
    // wan0 is dropped before printing, tun0 only after it, and eth2 is never reached because the
    // search has returned.
    EXPECT_EQ(m_printed.find("wan0"), std::string::npos);
    EXPECT_NE(m_printed.find("\tAdapter Name: \ttun0\n"), std::string::npos);
    EXPECT_EQ(m_printed.find("eth2"), std::string::npos);
}

TEST_F(PreferredLanTest, printsAdapterDetails)
{
    m_info.list = {adapter("eth0", AdapterInfo::ethernet, "192.168.1.5", "192.168.1.1")};
    EXPECT_EQ(preferred(), "192.168.1.5");
    EXPECT_EQ(m_printed,
              "\n>>>************\n\tAdapter Name: \teth0\n\tAdapter Desc: \teth0 card\n"
              "\tAdapterType : 6  , dhcpEnabled=0\n\tAdapter Mac Addr: \t00-1A-2B-3C-4D-5E\n"
              "\tIP Address: \t192.168.1.5\n\tIP Mask: \t255.255.255.0\n\tGateway: \t192.168.1.1\n");
}

TEST_F(PreferredLanTest, fallsBackToHostNamePreferringNonGatewayAddress)
{
    m_info.hosts["box"] = {"127.0.0.1", "192.168.1.1", "8.8.8.8", "192.168.1.23"};
    EXPECT_EQ(preferred(), "192.168.1.23");
    // The message goes through the logger, and the test expects it in the captured standard output
    // too.
    EXPECT_NE(m_printed.find("Cant get lan ip by GetAdaptersInfo(...), try to get ip by hostname"),
              std::string::npos);
}

// The addresses the host name resolves to, in resolver order, and the one that should be chosen.
struct FallbackCase {
    const char* name;
    std::vector<std::string> addresses;
    const char* expected;
};

class PreferredFallbackTest : public PreferredLanTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PreferredFallbackTest, picksFromHostAddresses)
{
    // Here the adapter listing itself fails, unlike the test above where it succeeds with an empty
    // list; both must lead to the host name.
    m_info.listOk = false;
    m_info.hosts["box"] = GetParam().addresses;
    EXPECT_EQ(preferred(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PreferredFallbackTest,
    ::testing::Values(FallbackCase{"none", {}, "0.0.0.0"},
                      FallbackCase{"loopbackOnly", {"127.0.0.1"}, "0.0.0.0"},
                      FallbackCase{"onlyEndingInOne", {"10.0.0.1"}, "10.0.0.1"},
                      FallbackCase{"laterEndingInOneKeepsFirst", {"10.0.0.5", "10.0.0.1"}, "10.0.0.5"},
                      FallbackCase{"laterOtherReplaces", {"10.0.0.5", "172.16.0.9"}, "172.16.0.9"},
                      FallbackCase{"wanIgnored", {"9.9.9.9"}, "0.0.0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostAddressesTest, appendsResolvedAddressesInOrder)
{
    FakeNetworkInfo info;
    info.hosts["box"] = {"192.168.0.2", "9.9.9.9"};
    // The entry already present shows that results are appended and the vector is not cleared.
    std::vector<std::string> all{"kept"};
    host_ipv4_addresses(all, info);
    EXPECT_EQ(all, (std::vector<std::string>{"kept", "192.168.0.2", "9.9.9.9"}));
    std::vector<std::string> local;
    local_ipv4_addresses(local, info);
    EXPECT_EQ(local, std::vector<std::string>{"192.168.0.2"});
}

TEST(HostAddressesTest, overlongHostNameAppendsNothing)
{
    FakeNetworkInfo info;
    // Both names resolve in the fake, so only the length limit can explain the different results:
    // 81 characters are refused and 80 accepted.
    info.name = std::string(81, 'h');
    info.hosts[info.name] = {"10.0.0.2"};
    std::vector<std::string> out;
    host_ipv4_addresses(out, info);
    EXPECT_TRUE(out.empty());
    info.name = std::string(80, 'h');
    info.hosts[info.name] = {"10.0.0.2"};
    // out is still empty from the refused call, so a size of 1 comes from this call alone.
    host_ipv4_addresses(out, info);
    EXPECT_EQ(out.size(), 1u);
}

TEST(SystemNetworkInfoTest, listsLoopbackAdapter)
{
    SystemNetworkInfo system;
    std::vector<AdapterInfo> adapters;
    ASSERT_TRUE(system.adapters(adapters));
    bool loopback = false;
    for (const AdapterInfo& a : adapters) {
        if (a.address == "127.0.0.1") {
            loopback = true;
            EXPECT_EQ(a.type, AdapterInfo::loopback);
            EXPECT_EQ(a.mask, "255.0.0.0");
        }
        EXPECT_FALSE(a.gateway.empty());
    }
    EXPECT_TRUE(loopback);
    std::string name;
    EXPECT_TRUE(system.host_name(name));
    EXPECT_FALSE(name.empty());
}

}  // namespace

} // namespace local_address_test
