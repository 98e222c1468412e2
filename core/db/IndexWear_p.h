#pragma once

#include <cstddef>

// A text index is built again once this many of its entries were replaced or
// erased, and more than it holds.
inline constexpr size_t kWornFrom = 256;
