#include "core/base/TextNumber.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    uint32_t uint32;
    int64_t int64;
};

class TextNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextNumberTest, readsTheLeadingDecimalNumber)
{
    EXPECT_EQ(TextNumber::ToUInt32(GetParam().text), GetParam().uint32);
    EXPECT_EQ(TextNumber::ToInt64(GetParam().text), GetParam().int64);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextNumberTest,
    ::testing::Values(NumberCase{"jid", "123@im", 123u, 123}, NumberCase{"leadingBlank", " 9", 9u, 9},
                      NumberCase{"noDigits", "x1", 0u, 0}, NumberCase{"empty", "", 0u, 0},
                      NumberCase{"tooLargeFor32Bits", "4294967296", 0u, 4294967296LL},
                      NumberCase{"largest32Bits", "4294967295", 4294967295u, 4294967295LL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextNumberTest, negativeSixtyFourBitNumber)
{
    EXPECT_EQ(TextNumber::ToInt64("-4x"), -4);
}

} // namespace
