/*
 * Checks the conversion of UTF-8 Chinese text to pinyin from the table lookup up to whole texts. A
 * text is split into pieces, a piece found in the table becomes its reading, and other pieces pass
 * through unchanged. Characters are written as byte escapes, so the tests do not depend on the
 * source encoding.
 */
#include "common/util/OHelperPinyin.h"

#include <gtest/gtest.h>

namespace o_helper_pinyin_test {

namespace {

struct PinyinCase {
    const char* name;
    std::string text;
    std::string full;
    std::string initials;
};

class OHelperPinyinConvertTest : public ::testing::TestWithParam<PinyinCase> {};

TEST_P(OHelperPinyinConvertTest, fullPinyinAndInitials)
{
    const PinyinCase& c = GetParam();
    // GetPinyin appends to its output, so the prefix must remain in front.
    std::string full = "prefix:";
    OHelper::GetPinyin(c.text, full);
    EXPECT_EQ("prefix:" + c.full, full);
    // GetPinyinInitials replaces its output, unlike GetPinyin, so the old text must be gone.
    std::string initials = "stale";
    OHelper::GetPinyinInitials(c.text, initials);
    EXPECT_EQ(c.initials, initials);
}

// Initials take the first byte of each piece. In the mixed case the pieces read zhang, Tom and
// san, which gives "zTs". An unconverted multi-byte character therefore leaves just its lead byte,
// such as F0 for the emoji.
INSTANTIATE_TEST_SUITE_P(
    OHelperPinyinTest, OHelperPinyinConvertTest,
    ::testing::Values(PinyinCase{"name", "\xE5\xBC\xA0\xE4\xB8\x89", "zhangsan", "zs"}, // U+5F20 U+4E09
                      PinyinCase{"mixedWithAsciiWord", "\xE5\xBC\xA0Tom\xE4\xB8\x89", "zhangTomsan", "zTs"},
                      PinyinCase{"severalReadingsUseTheFirst", "\xE9\x87\x8D", "zhong", "z"}, // U+91CD
                      PinyinCase{"umlautReading", "\xE5\xA5\xB3", "nu:", "n"},                // U+5973
                      PinyinCase{"emojiStaysUnchanged", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0"},
                      PinyinCase{"extensionAStaysUnchanged", "\xE3\x90\x80\xE4\xB8\x80", // U+3400 U+4E00
                                 "\xE3\x90\x80yi", "\xE3y"},
                      PinyinCase{"latinLetterWithAccent", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9",
                                 "\xC3t\xC3"},
                      PinyinCase{"empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The table keeps the tone as a final digit, which GetPinyin leaves out: "nu:3" here becomes "nu:"
// there. The last three checks fix the range at U+4E00 to U+9FA5, with empty texts just outside
// it.
TEST(OHelperPinyinTest, tableEntriesKeepTheToneDigit)
{
    EXPECT_EQ("yi1", OHelper::PinyinTableEntry(0x4E00));
    EXPECT_EQ("ding1", OHelper::PinyinTableEntry(0x4E01));
    EXPECT_EQ("zhong1", OHelper::PinyinTableEntry(0x4E2D));
    EXPECT_EQ("le5", OHelper::PinyinTableEntry(0x4E86));
    EXPECT_EQ("nu:3", OHelper::PinyinTableEntry(0x5973));
    EXPECT_EQ("zhong4", OHelper::PinyinTableEntry(0x91CD));
    EXPECT_EQ("", OHelper::PinyinTableEntry(0x4DFF));
    EXPECT_EQ("", OHelper::PinyinTableEntry(0x9FA6));
    EXPECT_NE("", OHelper::PinyinTableEntry(0x9FA5));
}

TEST(OHelperPinyinTest, almostEveryCharacterOfTheBlockHasAReading)
{
    // The range has 20902 characters, so the limit below lets at most 101 of them go without a
    // reading.
    int withReading = 0;
    for (uint32_t cp = 0x4E00; cp <= 0x9FA5; ++cp) {
        const std::string reading = OHelper::PinyinTableEntry(cp);
        if (reading.empty())
            continue;
        ++withReading;
        // Code that strips the tone relies on each reading ending in a digit.
        ASSERT_GE(reading.back(), '0') << cp;
        ASSERT_LE(reading.back(), '5') << cp;
    }
    EXPECT_GT(withReading, 20800);
}

TEST(OHelperPinyinTest, pinyinOfCharSetsTheFlagOnlyForTableCharacters)
{
    bool converted = false;
    EXPECT_EQ("zhang1", OHelper::PinyinOfChar("\xE5\xBC\xA0", converted));
    EXPECT_TRUE(converted);
    // The flag is still true from the call before, so this shows that it is also cleared.
    EXPECT_EQ("Tom", OHelper::PinyinOfChar("Tom", converted));
    EXPECT_FALSE(converted);
    // A sequence that lacks its last byte comes back as it is and does not count as converted.
    EXPECT_EQ("\xE5\xBC", OHelper::PinyinOfChar("\xE5\xBC", converted));
    EXPECT_FALSE(converted);
}

TEST(OHelperPinyinTest, splitKeepsAsciiRunsAndCutsAtTheEnd)
{
    using Pieces = std::vector<std::string>;
    // A run of ASCII, blanks included, stays one piece, while each multi-byte character is a piece
    // of its own. The literal is broken before the 1 because a hex escape would otherwise take it
    // in as a further digit.
    EXPECT_EQ((Pieces{"ab c", "\xE5\xBC\xA0", "1", "\xC3\xA9"}), OHelper::SplitUtf8Chars("ab c\xE5\xBC\xA0"
                                                                                         "1\xC3\xA9"));
    // A character cut off by the end of the text is kept as a shorter piece, without reading past
    // the end.
    EXPECT_EQ((Pieces{"a", "\xE5\xBC"}), OHelper::SplitUtf8Chars("a\xE5\xBC"));
    // FE and FF cannot start a UTF-8 character. They are dropped, but still separate the text on
    // either side.
    EXPECT_EQ((Pieces{"x", "y"}), OHelper::SplitUtf8Chars("x\xFE\xFFy"));
    EXPECT_TRUE(OHelper::SplitUtf8Chars("").empty());
}

} // namespace

} // namespace o_helper_pinyin_test
