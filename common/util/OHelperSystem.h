#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Small system queries of the utility library (Linux layer).
namespace OHelper {

void SleepMs(uint32_t ms);
// Negative values do not sleep.
void SleepMsSigned(int64_t ms);
void SleepSeconds(uint32_t s);
void SleepUs(uint64_t us);

// The kernel's id of the calling thread.
uint64_t GetThreadId();

// First IPv4 address of the name as dotted text; "" when it does not resolve.
std::string GetHostIp(const std::string& hostName);

// One network interface as the adapter queries see it.
struct NetAdapter {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;     // an IPv4 or IPv6 address is assigned
    std::string hardwareAddress; // raw bytes, empty when none
};
using NetAdapterSource = std::function<bool(std::vector<NetAdapter>&)>;
// Replaces the adapter list (getifaddrs) for tests; an empty function restores it.
void SetNetAdapterSource(NetAdapterSource source);
// False when the list cannot be read.
bool ReadNetAdapters(std::vector<NetAdapter>& adapters);

// True when an interface other than loopback is up, running and addressed.
bool IsNetworkAlive();

// Hardware address of the first adapter (loopback excluded) that has one, as
// lower-case hex without separators; "" when the list cannot be read.
std::string GetMacAddress();

// The per-user data folder (XDG data home); "" when enabled is false or
// neither XDG_DATA_HOME nor HOME is set.
std::string GetAppDataPath(bool enabled);

} // namespace OHelper

// "PC|major.minor.build" of the running kernel.
std::string GetOSVersionString();
