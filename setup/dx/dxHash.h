#pragma once

#include <cstddef>
#include <cstdint>

// The 31-bit name hash by which the toolkit recognises element, attribute and
// style type names: h = h * 131 + b over the bytes taken as signed, wrapping at
// 32 bits, bit 31 cleared.
constexpr uint32_t dxHash(const char* text, size_t length)
{
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return h & 0x7FFFFFFFu;
}

constexpr uint32_t dxHash(const char* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return dxHash(text, length);
}

constexpr uint32_t operator""_dxh(const char* text, size_t length)
{
    return dxHash(text, length);
}

static_assert("Canvas"_dxh == 154027168u, "name hash");
