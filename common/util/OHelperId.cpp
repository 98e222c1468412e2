/*
 * Produces random values and 16-byte identifiers and prints them as upper-case hex. The clocks and
 * the time-stamp counter feed both RandomSeed and NewUuid; RandomBytes draws from one generator
 * per thread, so concurrent calls share no state and need no lock. NewGuidString chains NewUuid
 * and UuidToString.
 */
#include "common/util/OHelperId.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperSystem.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace OHelper {
namespace {

// The unit differs by processor: counter ticks on x86, nanoseconds elsewhere. Use it only as a
// changing value, not as a duration.
uint64_t timeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
#endif
}

// Upper-case hex of value, digits long.
void appendHex(std::string& text, uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Goes from the highest digit down, which keeps leading zeros: 0x0B with two digits gives 0 at
    // shift 4, then B at shift 0. Bits above the given width are dropped.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
}

void appendDash(std::string& text, bool dashes)
{
    if (dashes)
        text += '-';
}

} // namespace

// The unsigned sums and products may wrap around; only the mixing matters.
uint64_t RandomSeed()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return GetThreadId() * 61631u + uint64_t(ts.tv_sec) * 64997u + uint64_t(ts.tv_nsec) * 111857u +
           timeStampCounter() * 61837u;
}

// low must not exceed high, as the distribution requires. Both ends can be drawn.
std::vector<uint16_t> RandomBytes(size_t count, uint16_t low, uint16_t high)
{
    std::vector<uint16_t> values;
    if (count == 0)
        return values;
    // Seeded once per thread: seeding the whole state costs more than the draws.
    thread_local std::mt19937 engine(static_cast<uint32_t>(RandomSeed()));
    std::uniform_int_distribution<int> distribution(low, high);
    values.reserve(count);
    for (size_t i = 0; i < count; ++i)
        values.push_back(static_cast<uint16_t>(distribution(engine)));
    return values;
}

std::string RandomHex16()
{
    std::string hex;
    char digits[8];
    for (uint16_t value : RandomBytes(16, 0, 255)) {
        // Two digits for each value, zero-padded, keep the length at 32: 10 is written as 0A.
        std::snprintf(digits, sizeof digits, "%02X", value);
        hex += digits;
    }
    return hex;
}

std::wstring RandomHex16W()
{
    const std::string hex = RandomHex16();
    // Widening character by character is enough because hex digits are ASCII.
    return std::wstring(hex.begin(), hex.end());
}

Uuid NewUuid()
{
    const uint64_t tsc = timeStampCounter();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Counted in steps of 100 nanoseconds and then multiplied by 100, so t is in nanoseconds since
    // the system clock's epoch.
    const uint64_t t =
        static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(now)
                .count()) *
        100;
    Uuid id;
    id.timeLow = static_cast<uint32_t>(t);
    id.timeMid = static_cast<uint16_t>(t >> 32);
    // The top four bits give way to the version number 1, so this group always prints with a
    // leading 1.
    id.timeHiAndVersion = static_cast<uint16_t>(((t >> 48) & 0x0FFF) | 0x1000);
    // Six counter bits below the fixed variant bits 10, so the byte lies between 80 and BF in hex.
    id.clockSeqHi = static_cast<uint8_t>(((tsc >> 8) & 0x3F) | 0x80);
    id.clockSeqLow = static_cast<uint8_t>(tsc & 0xFF);
    const std::vector<uint16_t> node = RandomBytes(6, 0, 255);
    for (size_t i = 0; i < 6; ++i)
        id.node[i] = static_cast<uint8_t>(node[i]);
    return id;
}

std::string UuidToString(const Uuid& id, int style)
{
    // Every message id is made here: digit by digit, not through a formatted print.
    const bool dashes = style != 1;
    std::string text;
    // 32 digits and four dashes.
    text.reserve(36);
    appendHex(text, id.timeLow, 8);
    appendDash(text, dashes);
    appendHex(text, id.timeMid, 4);
    appendDash(text, dashes);
    appendHex(text, id.timeHiAndVersion, 4);
    appendDash(text, dashes);
    appendHex(text, id.clockSeqHi, 2);
    appendHex(text, id.clockSeqLow, 2);
    appendDash(text, dashes);
    for (const uint8_t byte : id.node)
        appendHex(text, byte, 2);
    // Style 2 hashes the dashed form, since only style 1 turns the dashes off.
    return style == 2 ? Md5Upper(text) : text;
}

std::string NewGuidString()
{
    return UuidToString(NewUuid(), 1);
}

} // namespace OHelper
