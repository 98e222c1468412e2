#include "base/random/random_id.h"

#include "base/clock/clock.h"

#include <cstdio>
#include <random>
#include <time.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kqwf {
namespace {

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
    return id * 61631u + s * 64997u + t * 111857u + k * 61837u;
}

}  // namespace

std::vector<uint16_t> random_values(size_t count, uint16_t low, uint16_t high)
{
    if (low > high)
        std::swap(low, high);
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
    std::string id;
    id.reserve(32);
    char piece[3];
    for (uint16_t value : random_values(16, 0, 255)) {
        std::snprintf(piece, sizeof(piece), "%02X", static_cast<unsigned>(value & 0xFF));
        id += piece;
    }
    return id;
}

}  // namespace kqwf
