/*
 * Checks the helpers that turn values into stanza text and back: CDATA wrapping, entity escaping,
 * number reading and writing, first tokens and booleans. Two tables of cases are each run through
 * one parameterized test body, and the remaining tests call the helpers directly. The cases share
 * no state, so they can run in any order.
 */
#include "core/im/StanzaText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace stanza_text_test {

namespace {

// The label becomes the suffix of the generated test's name, so it must be unique in its table and
// hold only letters, digits and underscores.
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

// A terminator is cut between "]]" and ">": "a]]>b" becomes one section holding "a]]" and a second
// holding ">b", so neither section's content closes it early. Text without markup, the empty text
// included, comes back unwrapped.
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
    // The explicit length 4 keeps the NUL and the "<" behind it in the string; built from the bare
    // literal it would end at "ab" and the case would prove nothing.
    EXPECT_FALSE(NeedsCData(std::string("ab\0<", 4)));
    EXPECT_TRUE(NeedsCData("'"));
    EXPECT_FALSE(NeedsCData("plain text"));
}

// One text with the result expected from each of the four readers, so that a row shows where their
// ranges and sign rules differ.
struct ReaderCase {
    const char* name;
    const char* text;
    uint32_t uint32;
    uint64_t uint64;
    int32_t int32;
    int64_t int64;
};

class StanzaTextReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(StanzaTextReaderTest, numberReadersStopAtTheFirstNonDigitAndRefuseSignsWhenUnsigned)
{
    const ReaderCase& c = GetParam();
    EXPECT_EQ(Str2UInt(c.text), c.uint32);
    EXPECT_EQ(StringToUInt64(c.text), c.uint64);
    EXPECT_EQ(Str2Int(c.text), c.int32);
    EXPECT_EQ(StringToInt64(c.text), c.int64);
}

// A value outside a reader's range gives 0, not a truncated number: 1700000000000 is read by the
// 64-bit readers only, and the largest unsigned 64-bit value by StringToUInt64 alone.
INSTANTIATE_TEST_SUITE_P(
    Texts, StanzaTextReaderTest,
    ::testing::Values(ReaderCase{"jid", "10086@im.orvan.com", 10086u, 10086u, 10086, 10086},
                      ReaderCase{"trailingText", "42 rest", 42u, 42u, 42, 42},
                      ReaderCase{"empty", "", 0u, 0u, 0, 0}, ReaderCase{"letters", "abc", 0u, 0u, 0, 0},
                      ReaderCase{"minusOne", "-1", 0u, 0u, -1, -1},
                      ReaderCase{"negativeAfterBlank", " -5", 0u, 0u, -5, -5},
                      ReaderCase{"millis", "1700000000000", 0u, 1700000000000ULL, 0, 1700000000000LL},
                      ReaderCase{"largest64Bits", "18446744073709551615", 0u, std::numeric_limits<uint64_t>::max(),
                                 0, 0}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(StanzaTextFunctions, numberWritersUseDecimalText)
{
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UInt64ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(Int2Str(-100), "-100");
    // This is the largest unsigned 32-bit value; a detour through a signed 32-bit integer would
    // print -1.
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
    // The cast gives the null the type of a C string; such a text must read as false.
    EXPECT_FALSE(TextIsTrue(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(TextIsTrue("1"));
}

} // namespace

} // namespace stanza_text_test
