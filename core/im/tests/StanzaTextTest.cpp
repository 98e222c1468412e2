#include "core/im/StanzaText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct TextCase {
    const char* label;
    std::string input;
    std::string expected;
};

class StanzaTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StanzaTextTest, toXmlTextWrapsOnlyMarkupAndSplitsTerminators)
{
    EXPECT_EQ(ToXmlText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StanzaTextTest,
    ::testing::Values(TextCase{"plain", "hello", "hello"}, TextCase{"empty", "", ""},
                      TextCase{"gt", "x>y", "<![CDATA[x>y]]>"}, TextCase{"lt", "a<b", "<![CDATA[a<b]]>"},
                      TextCase{"quote", "say \"hi\"", "<![CDATA[say \"hi\"]]>"},
                      TextCase{"terminator", "]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
                      TextCase{"inner", "a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
                      TextCase{"two", "a]]>b]]>c", "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>c]]>"},
                      TextCase{"utf8", "中文<", "<![CDATA[中文<]]>"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

TEST(StanzaTextFunctions, xmlEscapeReplacesTheFiveMarkupCharacters)
{
    EXPECT_EQ(XmlEscape("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
    EXPECT_EQ(XmlEscape(""), "");
    EXPECT_EQ(XmlEscape("中文"), "中文");
}

TEST(StanzaTextFunctions, needsCDataStopsAtTheFirstNul)
{
    EXPECT_FALSE(NeedsCData(std::string("ab\0<", 4)));
    EXPECT_TRUE(NeedsCData("'"));
    EXPECT_FALSE(NeedsCData("plain text"));
}

TEST(StanzaTextFunctions, numberReadersStopAtTheFirstNonDigit)
{
    EXPECT_EQ(StringToUInt64("1700000000000"), 1700000000000ULL);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(StringToUInt64(""), 0u);
    EXPECT_EQ(StringToUInt64("abc"), 0u);
    EXPECT_EQ(StringToUInt64("-5"), 0u);
    EXPECT_EQ(StringToUInt64("123abc"), 123u);
    EXPECT_EQ(StringToInt64(" -5"), -5);
    EXPECT_EQ(StringToInt64("x1"), 0);
    EXPECT_EQ(Str2Int("42 rest"), 42);
    EXPECT_EQ(Str2Int(""), 0);
    EXPECT_EQ(Str2UInt("10086@im.orvan.com"), 10086u);
    EXPECT_EQ(Str2UInt("-1"), 0u);
}

TEST(StanzaTextFunctions, numberWritersUseDecimalText)
{
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UInt64ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(Int2Str(-100), "-100");
    EXPECT_EQ(IntToString(4294967295u), "4294967295");
}

TEST(StanzaTextFunctions, firstTokenAndFlags)
{
    EXPECT_EQ(FirstToken("a b"), "a");
    EXPECT_EQ(FirstToken("   "), "");
    EXPECT_EQ(FirstToken(""), "");
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
    EXPECT_TRUE(TextIsTrue("true"));
    EXPECT_FALSE(TextIsTrue("True"));
    EXPECT_FALSE(TextIsTrue(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(TextIsTrue("1"));
}

} // namespace
