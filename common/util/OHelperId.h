#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Random values and time-based 16-byte identifiers.
namespace OHelper {

// Mixes thread id, monotonic clock and time-stamp counter.
uint64_t RandomSeed();
// count values uniformly in low..high from a freshly seeded MT19937.
std::vector<uint16_t> RandomBytes(size_t count, uint16_t low, uint16_t high);
// 32 upper-case hex digits.
std::string RandomHex16();
std::wstring RandomHex16W();

// The layout of an RFC 4122 identifier, version 1.
struct Uuid {
    uint32_t timeLow = 0;
    uint16_t timeMid = 0;
    uint16_t timeHiAndVersion = 0;
    uint8_t clockSeqHi = 0;
    uint8_t clockSeqLow = 0;
    uint8_t node[6] = {};
};
// Time from the system clock, clock sequence from the time-stamp counter,
// random node bytes.
Uuid NewUuid();
// Style 0: dashed upper-case hex; 1: the same without dashes; 2: Md5Upper of
// the dashed text; others as 0.
std::string UuidToString(const Uuid& id, int style);
// UuidToString(NewUuid(), 1)
std::string NewGuidString();

} // namespace OHelper
