/*
 * Checks number parsing and formatting through tables of cases, with separate tests for overflow
 * and for the unsigned formatter. One table row drives both the 32-bit and the 64-bit function, so
 * the two widths are held to the same rules.
 */
#include "base/number/number_convert.h"

#include <gtest/gtest.h>

#include <climits>

namespace number_convert_test {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    // Held in 64 bits and cast down for the 32-bit check, so values in this table have to fit
    // int32_t.
    int64_t expected;
};

class NumberConvertParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumberConvertParseTest, parsesLeadingDecimalDigits)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(kqwf::string_to_int64(c.text), c.expected);
    EXPECT_EQ(kqwf::string_to_int(c.text), int32_t(c.expected));
}

// Parsing stops at the first character that is not a digit, so a plus sign or a leading space ends
// it at once with 0. A lone minus negates 0 and gives 0 as well.
INSTANTIATE_TEST_SUITE_P(NumberConvertTest, NumberConvertParseTest,
                         ::testing::Values(ParseCase{"digitsThenLetters", "12abc", 12},
                                           ParseCase{"negative", "-7", -7}, ParseCase{"plusSign", "+7", 0},
                                           ParseCase{"loneMinus", "-", 0}, ParseCase{"empty", "", 0},
                                           ParseCase{"null", nullptr, 0}, ParseCase{"leadingSpace", " 5", 0},
                                           ParseCase{"leadingZeros", "0042", 42},
                                           ParseCase{"int32Max", "2147483647", 2147483647}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    int64_t value;
    int radix;
    // Null skips the 32-bit check for the row.
    const char* int_text;   // int_to_string, for values that fit 32 bits
    const char* int64_text; // int64_to_string
};

class NumberConvertFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberConvertFormatTest, writesDigitsInRadix)
{
    const FormatCase& c = GetParam();
    if (c.int_text) {
        EXPECT_EQ(kqwf::int_to_string(int32_t(c.value), c.radix), c.int_text);
    }
    EXPECT_EQ(kqwf::int64_to_string(c.value, c.radix), c.int64_text);
}

// The minimum values have no positive counterpart in their own type, so they check that the
// magnitude is formed in unsigned arithmetic. Radix 36 with value 35 reaches the last digit, Z,
// while 1 and 37 lie just outside the accepted range and give empty text.
INSTANTIATE_TEST_SUITE_P(
    NumberConvertTest, NumberConvertFormatTest,
    ::testing::Values(FormatCase{"zero", 0, 10, "0", "0"}, FormatCase{"negativeHex", -255, 16, "-FF", "-FF"},
                      FormatCase{"binary", 5, 2, "101", "101"}, FormatCase{"radix36", 35, 36, "Z", "Z"},
                      FormatCase{"int32Min", INT32_MIN, 10, "-2147483648", "-2147483648"},
                      FormatCase{"int64Min", INT64_MIN, 10, nullptr, "-9223372036854775808"},
                      FormatCase{"int64MaxHex", INT64_MAX, 16, nullptr, "7FFFFFFFFFFFFFFF"},
                      FormatCase{"radixOne", 5, 1, "", ""}, FormatCase{"radix37", 5, 37, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// 2147483648 is 0x80000000 in 32 bits, which reads as INT32_MIN when signed. Negating it modulo
// 2^32 gives the same bits, so the text with a minus has the same result. The 64-bit line repeats
// this with 2^63.
TEST(NumberConvertTest, overflowWrapsInTheResultWidth)
{
    EXPECT_EQ(kqwf::string_to_int("2147483648"), INT32_MIN);
    EXPECT_EQ(kqwf::string_to_int("-2147483648"), INT32_MIN);
    EXPECT_EQ(kqwf::string_to_int64("9223372036854775808"), INT64_MIN);
}

// With all 32 bits set, a detour through a signed type would print -1 or -FF-style text instead of
// the full value. Zero is checked in an odd radix because it takes its own branch.
TEST(NumberConvertTest, unsignedMaximumKeepsAllDigits)
{
    EXPECT_EQ(kqwf::uint_to_string(4294967295u, 10), "4294967295");
    EXPECT_EQ(kqwf::uint_to_string(4294967295u, 16), "FFFFFFFF");
    EXPECT_EQ(kqwf::uint_to_string(0, 7), "0");
}

} // namespace
} // namespace number_convert_test
