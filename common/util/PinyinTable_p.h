#pragma once

#include <cstddef>
#include <cstdint>

// The generated pinyin table (see tools/PinyinTableGen.cpp).
namespace OHelper {
namespace detail {

constexpr uint32_t kPinyinFirst = 0x4E00;
constexpr uint32_t kPinyinLast = 0x9FA5;
constexpr size_t kPinyinCount = kPinyinLast - kPinyinFirst + 1;

// Entries one after another, each ended by a zero byte.
extern const char kPinyinText[];
extern const uint32_t kPinyinOffsets[kPinyinCount];

} // namespace detail
} // namespace OHelper
