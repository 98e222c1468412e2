/*
 * Checks the conversions between integers and text with two tables of cases. The first gives a
 * value and a radix with the text int64ToString must write, and rows that fit in 32 bits go
 * through int32ToString too. The second gives parseInt a text and the number it must yield,
 * including for text it does not accept. Each row also names its test, so names must be unique
 * within a table and use only letters and digits.
 */
#include "client/framework/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace number_text_test {

namespace {

struct ToTextCase {
    const char* name;
    int64_t value;
    int radix;
    const char* text;
};

class NumberTextToStringTest : public ::testing::TestWithParam<ToTextCase> {};

TEST_P(NumberTextToStringTest, writesDigitsOfTheMagnitudeAfterTheSign)
{
    const ToTextCase& c = GetParam();
    EXPECT_EQ(c.text, int64ToString(c.value, c.radix));
    // Only values that survive the cast unchanged are tried with the 32-bit function. The lowest
    // int32 value takes part, the lowest int64 value does not.
    if (c.value >= std::numeric_limits<int32_t>::min() && c.value <= std::numeric_limits<int32_t>::max()) {
        EXPECT_EQ(c.text, int32ToString(static_cast<int32_t>(c.value), c.radix));
    }
}

const int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// 255 in base 36 is 7 * 36 + 3, hence "73". The lowest values matter because their magnitude, such
// as 2 to the 63rd, does not fit the signed type itself. Radix 1 and 37 lie just outside 2 to 36
// and give an empty text.
INSTANTIATE_TEST_SUITE_P(
    NumberTextTest, NumberTextToStringTest,
    ::testing::Values(ToTextCase{"minus255Hex", -255, 16, "-FF"}, ToTextCase{"zeroBinary", 0, 2, "0"},
                      ToTextCase{"base36", 255, 36, "73"}, ToTextCase{"decimal", 1234567, 10, "1234567"},
                      ToTextCase{"int32MinDecimal", std::numeric_limits<int32_t>::min(), 10, "-2147483648"},
                      ToTextCase{"int32MinHex", std::numeric_limits<int32_t>::min(), 16, "-80000000"},
                      ToTextCase{"int32MaxBinary", std::numeric_limits<int32_t>::max(), 2,
                                 "1111111111111111111111111111111"},
                      ToTextCase{"int64MaxBinary", std::numeric_limits<int64_t>::max(), 2,
                                 "111111111111111111111111111111111111111111111111111111111111111"},
                      ToTextCase{"int64MinBinary", kInt64Min, 2,
                                 "-1000000000000000000000000000000000000000000000000000000000000000"},
                      ToTextCase{"int64MinDecimal", kInt64Min, 10, "-9223372036854775808"},
                      ToTextCase{"radixOne", 5, 1, ""}, ToTextCase{"radix37", 5, 37, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    const char* text;
    // Also 0 for refused text, so the result alone does not tell a refusal from a real zero.
    int32_t value;
};

class NumberTextParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumberTextParseTest, acceptsOnlyAnOptionalMinusAndDecimalDigits)
{
    EXPECT_EQ(GetParam().value, parseInt(GetParam().text));
}

// A stray character voids the whole text: "4x2" gives 0, not 4. Overflow is no refusal, though:
// 4294967297 is 2 to the 32nd plus 1 and wraps to 1.
INSTANTIATE_TEST_SUITE_P(NumberTextTest, NumberTextParseTest,
                         ::testing::Values(ParseCase{"negative", "-42", -42}, ParseCase{"plus", "+42", 0},
                                           ParseCase{"leadingBlank", " 42", 0}, ParseCase{"inner", "4x2", 0},
                                           ParseCase{"empty", "", 0}, ParseCase{"null", nullptr, 0},
                                           ParseCase{"wrapsIn32Bits", "4294967297", 1},
                                           ParseCase{"version", "7", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace number_text_test
