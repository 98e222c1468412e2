/*
 * Produces two kinds of random output by separate routes. Number sequences come from a Mersenne
 * Twister seeded afresh for each call, and hex ids come straight from the kernel through
 * getrandom. The seed helpers serve only the number sequences.
 */
#include "base/random/random_id.h"

#include "base/clock/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kqwf {
namespace {

// Reads the processor's time stamp counter on x86 and falls back to the raw monotonic clock in
// nanoseconds elsewhere.
uint64_t cycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
#endif
}

uint64_t makeSeed()
{
    const uint64_t t = static_cast<uint64_t>(now_ns());
    const uint64_t s = t / 1000000000u;
    const uint64_t id = static_cast<uint64_t>(gettid());
    const uint64_t k = cycleCounter();
    // The products and sums wrap modulo 2^64. The thread id separates threads that seed at the
    // same moment.
    return id * 61631u + s * 64997u + t * 111857u + k * 61837u;
}

}  // namespace

std::vector<uint16_t> random_values(size_t count, uint16_t low, uint16_t high)
{
    if (low > high)
        std::swap(low, high);
    // Only the low 32 bits of the seed are used.
    std::mt19937 generator(static_cast<uint32_t>(makeSeed()));
    std::uniform_int_distribution<unsigned> distribution(low, high);
    std::vector<uint16_t> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i)
        values.push_back(static_cast<uint16_t>(distribution(generator)));
    return values;
}

std::string random_hex_id()
{
    // Ids name transfers and files to servers: they come from the kernel's
    // cryptographic generator, not from a seeded one.
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // requests just the missing part until all 16 are there.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0)
            filled += static_cast<size_t>(n);
        else if (errno != EINTR)
            std::abort(); // a kernel without its generator: no id may be guessable
    }
    std::string id;
    id.reserve(32);
    char piece[3];
    for (unsigned char value : bytes) {
        // Two digits per byte, zero-padded, keep the length at 32: 0x0A becomes "0A". The third
        // char of piece is for the terminator.
        std::snprintf(piece, sizeof(piece), "%02X", static_cast<unsigned>(value));
        id += piece;
    }
    return id;
}

}  // namespace kqwf
