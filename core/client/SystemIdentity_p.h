#pragma once

#include <string>

// Linux layer for the device identity values.
namespace SystemIdentity {

// MAC of the first non-loopback interface with a hardware address; empty when none.
std::string FirstMacAddress();

// "PC|major.minor.build" from the kernel release; missing numbers are 0.
std::string MakeOSIdentifier(const std::string& release);

// The running kernel's release text.
std::string KernelRelease();

// Bytes as two lower-case hex digits each, no separators.
std::string HexBytes(const unsigned char* bytes, int count);

} // namespace SystemIdentity
