#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqwf {

// 32 upper-case hexadecimal digits from 16 bytes of the kernel's
// cryptographic generator.
std::string random_hex_id();

// count values drawn uniformly from [low, high]; the bounds are swapped when
// low is greater than high.
std::vector<uint16_t> random_values(size_t count, uint16_t low, uint16_t high);

}  // namespace kqwf
