/*
 * Feeds the same text to the four TextNumber conversions and compares each result with its own
 * column. The table fixes the shared rules: leading blanks and a sign are accepted, reading stops
 * at the first other character, and a text without digits gives 0.
 */
#include "core/base/TextNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace text_number_test {

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    uint32_t uint32;
    uint64_t uint64;
    int32_t int32;
    int64_t int64;
};

class TextNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextNumberTest, readsTheLeadingDecimalNumber)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(TextNumber::ToUInt32(c.text), c.uint32);
    EXPECT_EQ(TextNumber::ToUInt64(c.text), c.uint64);
    EXPECT_EQ(TextNumber::ToInt32(c.text), c.int32);
    EXPECT_EQ(TextNumber::ToInt64(c.text), c.int64);
}

// A value outside the target type gives 0 instead of being clamped or wrapped. "4294967295" fits
// uint32 and int64 but gives 0 as int32; "4294967296" gives 0 for both 32-bit types; "-1" gives 0
// for the unsigned ones. The 64-bit maximum survives in uint64 alone.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextNumberTest,
    ::testing::Values(
        NumberCase{"jid", "123@im", 123u, 123u, 123, 123}, NumberCase{"leadingBlank", " 9", 9u, 9u, 9, 9},
        NumberCase{"leadingTabAndNewline", "\t\n12", 12u, 12u, 12, 12},
        NumberCase{"plusSign", "+5", 5u, 5u, 5, 5}, NumberCase{"noDigits", "x1", 0u, 0u, 0, 0},
        NumberCase{"empty", "", 0u, 0u, 0, 0}, NumberCase{"blankOnly", "  ", 0u, 0u, 0, 0},
        NumberCase{"signOnly", "-", 0u, 0u, 0, 0}, NumberCase{"minusOne", "-1", 0u, 0u, -1, -1},
        NumberCase{"negativeAfterBlank", " -7x", 0u, 0u, -7, -7}, NumberCase{"minusZero", "-0", 0u, 0u, 0, 0},
        NumberCase{"largest32Bits", "4294967295", 4294967295u, 4294967295u, 0, 4294967295LL},
        NumberCase{"tooLargeFor32Bits", "4294967296", 0u, 4294967296u, 0, 4294967296LL},
        NumberCase{"largestInt32", "2147483647", 2147483647u, 2147483647u, 2147483647, 2147483647},
        NumberCase{"smallestInt32", "-2147483648", 0u, 0u, INT32_MIN, INT32_MIN},
        NumberCase{"largest64Bits", "18446744073709551615", 0u, UINT64_MAX, 0, 0},
        NumberCase{"tooLargeFor64Bits", "18446744073709551616", 0u, 0u, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace text_number_test
