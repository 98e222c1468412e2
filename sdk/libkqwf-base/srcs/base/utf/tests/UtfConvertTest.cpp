/*
 * Checks both conversion directions with tables of named cases, then a round trip. Ill-formed
 * input is expected to yield the text converted before the first bad sequence, not an error or a
 * replacement character.
 */
#include "base/utf/utf_convert.h"

#include <gtest/gtest.h>

namespace utf_convert_test {
namespace {

struct Utf8Case {
    const char* name;
    std::string input;
    std::u16string expected;
};

class UtfConvertTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(UtfConvertTest, convertsUtf8ToUtf16UpToFirstBadSequence)
{
    EXPECT_EQ(kqwf::utf8_to_utf16(GetParam().input), GetParam().expected);
}

// The bad cases mostly put a good "a" before and a "z" after the fault, so the result shows that
// conversion stopped there and did not resume. ED A0 80 would decode to the surrogate 0xD800, F4
// 90 80 80 to 0x110000, one above the maximum, and E0 80 AF to 0x2F, which needs one byte only.
INSTANTIATE_TEST_SUITE_P(
    Utf8, UtfConvertTest,
    ::testing::Values(
        Utf8Case{"empty", "", u""},
        Utf8Case{"ascii", "abc", u"abc"},
        Utf8Case{"twoByte", "\xC3\xA9", u"\u00E9"},
        Utf8Case{"threeByte", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
        Utf8Case{"fourByteMakesPair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Utf8Case{"twoByteThenIllFormed", "\xC3\xA9\xFF", u"\u00E9"},
        Utf8Case{"incompleteAtEnd", "a\xE4\xB8", u"a"},
        Utf8Case{"strayContinuation", "a\x80z", u"a"},
        Utf8Case{"overlongSlash", "a\xC0\xAFz", u"a"},
        Utf8Case{"overlongThreeByte", "a\xE0\x80\xAFz", u"a"},
        Utf8Case{"encodedSurrogate", "a\xED\xA0\x80z", u"a"},
        Utf8Case{"beyondMaximum", "a\xF4\x90\x80\x80z", u"a"},
        Utf8Case{"badTrailByte", "a\xE4\x41\xADz", u"a"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16Case {
    const char* name;
    std::u16string input;
    std::string expected;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Test, convertsUtf16ToUtf8UpToFirstBadUnit)
{
    EXPECT_EQ(kqwf::utf16_to_utf8(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Utf16, Utf16ToUtf8Test,
    ::testing::Values(
        Utf16Case{"empty", u"", ""},
        Utf16Case{"ascii", u"xyz", "xyz"},
        Utf16Case{"bmp", u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
        Utf16Case{"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        Utf16Case{"loneLow", std::u16string{u'a', char16_t(0xDC00), u'b'}, "a"},
        Utf16Case{"highThenNonLow", std::u16string{u'a', char16_t(0xD800), u'b'}, "a"},
        Utf16Case{"highAtEnd", std::u16string{u'a', char16_t(0xD800)}, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UtfConvertRoundTrip, keepsEveryScalarValueClass)
{
    // Holds characters of one, two, three and four bytes, then U+FFFF, the last code point that
    // fits one UTF-16 unit.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBF";
    EXPECT_EQ(kqwf::utf16_to_utf8(kqwf::utf8_to_utf16(text)), text);
}

}  // namespace

} // namespace utf_convert_test
