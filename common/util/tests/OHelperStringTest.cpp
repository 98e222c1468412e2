/*
 * Checks the text helpers for trimming, case, suffixes, letters, replacing, splitting, random bits
 * and strict number parsing. Trimming and parsing run from tables of cases, where one input is
 * paired with the expected result of each variant. Much of the rest fixes the edges: null and
 * empty arguments, bytes outside ASCII, and numbers that do not fit.
 */
#include "common/util/OHelperString.h"

#include <gtest/gtest.h>

namespace o_helper_string_test {

namespace {

// One input with its expected result for trimming both ends, only the left and only the right.
struct TrimCase {
    const char* name;
    const char* input;
    char ch;
    const char* both;
    const char* left;
    const char* right;
};

class OHelperStringTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(OHelperStringTrimTest, removesOnlyTheGivenCharacterAtTheEnds)
{
    const TrimCase& c = GetParam();
    // The helpers change their argument in place, so each variant needs a copy of its own.
    std::string both(c.input), left(c.input), right(c.input);
    OHelper::Trim(both, c.ch);
    OHelper::TrimLeft(left, c.ch);
    OHelper::TrimRight(right, c.ch);
    EXPECT_EQ(c.both, both);
    EXPECT_EQ(c.left, left);
    EXPECT_EQ(c.right, right);
}

INSTANTIATE_TEST_SUITE_P(OHelperStringTest, OHelperStringTrimTest,
                         ::testing::Values(TrimCase{"spaces", "  a b  ", ' ', "a b", "a b  ", "  a b"},
                                           TrimCase{"onlyTrimmed", "xxxx", 'x', "", "", ""},
                                           TrimCase{"empty", "", 'x', "", "", ""},
                                           TrimCase{"nothingToTrim", "abc", 'x', "abc", "abc", "abc"},
                                           TrimCase{"inner", "/a/b/", '/', "a/b", "a/b/", "/a/b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OHelperStringTest, caseChangesOnlyAsciiLetters)
{
    // C3 84 is one UTF-8 letter. Its bytes must pass through untouched, or the character would be
    // broken.
    EXPECT_EQ("abc-1\xC3\x84z", OHelper::ToLower("AbC-1\xC3\x84Z"));
    EXPECT_EQ("ABC-1\xC3\xA4Z", OHelper::ToUpper("abc-1\xC3\xA4z"));
}

TEST(OHelperStringTest, endsWithHandlesNullAndLongSuffixes)
{
    EXPECT_TRUE(OHelper::EndsWith("photo.png", ".png"));
    EXPECT_TRUE(OHelper::EndsWith("photo.png", ""));
    EXPECT_FALSE(OHelper::EndsWith("photo.png", ".jpg"));
    // The suffix is longer than the text, so the comparison must not begin before the start of the
    // text.
    EXPECT_FALSE(OHelper::EndsWith("png", "a.png"));
    EXPECT_FALSE(OHelper::EndsWith("photo.png", nullptr));
}

TEST(OHelperStringTest, lettersAreAsciiOnly)
{
    EXPECT_TRUE(OHelper::IsLetter('a'));
    EXPECT_TRUE(OHelper::IsLetter('Z'));
    EXPECT_FALSE(OHelper::IsLetter('1'));
    // Bytes above 7F are negative where char is signed, so this guards against a check that relies
    // on the sign.
    EXPECT_FALSE(OHelper::IsLetter('\xC3'));
    // An empty text has no character that is not a letter, so the answer is true.
    EXPECT_TRUE(OHelper::IsAllLetters(""));
    EXPECT_TRUE(OHelper::IsAllLetters("Tom"));
    EXPECT_FALSE(OHelper::IsAllLetters("Tom1"));
    EXPECT_FALSE(OHelper::IsAllLetters("caf\xC3\xA9"));
}

TEST(OHelperStringTest, replaceAllContinuesAfterTheInsertedText)
{
    std::string s = "a.b.c";
    // The replacement contains the searched text. The search has to resume behind what was
    // inserted, or it would find its own output and never end.
    OHelper::ReplaceAll(s, ".", "..");
    EXPECT_EQ("a..b..c", s);
    s = "aaa";
    OHelper::ReplaceAll(s, "a", "ba");
    EXPECT_EQ("bababa", s);
    s = "abc";
    // An empty search text would match everywhere, so it is defined to change nothing.
    OHelper::ReplaceAll(s, "", "x");
    EXPECT_EQ("abc", s);
}

TEST(OHelperStringTest, replaceAllTakesManyMatchesInOnePass)
{
    // A picture source of a received body, as large as a stanza can be.
    const size_t count = (10u << 20) / 5;
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += "&amp;";
    // This makes 2097152 matches in 10 MiB of text. Moving the remaining text at every match would
    // take quadratic time.
    OHelper::ReplaceAll(s, "&amp;", "&");
    EXPECT_EQ(std::string(count, '&'), s);
}

TEST(OHelperStringTest, splitDropsEmptyAndDotParts)
{
    // Each character of the second argument is a separator by itself. Empty parts and "." are
    // dropped, but ".." is kept and not resolved, so a caller that builds paths still has to deal
    // with it.
    const std::vector<std::string> expected{"a", "..", "b", "c"};
    EXPECT_EQ(expected, OHelper::Split("/a/./..\\b//c/", "/\\"));
    EXPECT_TRUE(OHelper::Split("", "/").empty());
    EXPECT_TRUE(OHelper::Split("./.", "/").empty());
}

TEST(OHelperStringTest, randomBitsStaysBelowThePowerOfTwo)
{
    EXPECT_EQ(0u, OHelper::RandomBits(0));
    // A negative count gives 0, just as a count of zero does.
    EXPECT_EQ(0u, OHelper::RandomBits(-3));
    EXPECT_EQ(0u, OHelper::RandomBits(32)); // taken modulo 32: 2^0
    for (int i = 0; i < 200; ++i) {
        EXPECT_LT(OHelper::RandomBits(3), 8u);
        // 35 modulo 32 is 3, so the limit is again 2^3 = 8.
        EXPECT_LT(OHelper::RandomBits(35), 8u);
    }
}

struct StrictCase {
    const char* name;
    const char* text;
    uint32_t u32;
    uint64_t u64;
};

class OHelperStringStrictTest : public ::testing::TestWithParam<StrictCase> {};

TEST_P(OHelperStringStrictTest, acceptsOnlyAnOptionalMinusAndDigits)
{
    // The same text goes through both widths, since the results differ once a value is negative or
    // needs more than 32 bits.
    const StrictCase& c = GetParam();
    EXPECT_EQ(c.u32, OHelper::StrictTextToUInt32(c.text));
    EXPECT_EQ(c.u64, OHelper::StrictTextToUInt64(c.text));
}

// Text of any other form gives 0, including a plus sign or a leading blank. A minus wraps around:
// -42 becomes 2^32 - 42, which is 0xFFFFFFD6. Too large a value keeps its low bits, so 4294967297,
// or 2^32 + 1, becomes 1 in 32 bits.
INSTANTIATE_TEST_SUITE_P(OHelperStringTest, OHelperStringStrictTest,
                         ::testing::Values(StrictCase{"null", nullptr, 0, 0}, StrictCase{"empty", "", 0, 0},
                                           StrictCase{"digits", "42", 42, 42},
                                           StrictCase{"minus", "-42", 0xFFFFFFD6u, 0xFFFFFFFFFFFFFFD6u},
                                           StrictCase{"plus", "+42", 0, 0}, StrictCase{"blank", " 42", 0, 0},
                                           StrictCase{"inner", "4x2", 0, 0},
                                           StrictCase{"wraps", "4294967297", 1, 4294967297u}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace o_helper_string_test
