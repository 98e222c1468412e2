/*
 * Checks that the scan in json_within_limits and the parse in parse_json give the expected
 * verdicts on the same text and limits. Small helpers build texts of a chosen depth or value
 * count, and the table sets limits right at or just below what each text needs, so an error of one
 * in the counting shows. A last test feeds huge texts and watches resident memory to show that the
 * refusal comes before the reader runs.
 */
#include "base/json/json_limits.h"

#include "testing/ResidentPeak.h"

#include <gtest/gtest.h>

#include <string>

namespace json_limits_test {

namespace {

std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// Objects nested depth deep: {"a":{"a":...1...}}.
std::string nestedObjects(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

// An array of n zeros: n values in 2n bytes.
std::string zeros(std::size_t n)
{
    // The scan counts n + 1 for this text: 10 zeros give 1 to start with, 1 for the bracket and 9
    // for the commas, 11 in all.
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i)
        text += i == 0 ? "0" : ",0";
    return text + "]";
}

// within is the verdict of the scan, parses that of the whole parse. A text can be within the
// limits and still be no JSON, but never the reverse, since parse_json scans first.
struct Case {
    const char* name;
    std::string text;
    kqwf::JsonLimits limits;
    bool within;
    bool parses;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Both arguments have the same type, so a swapped order would compile unnoticed: depth comes
// first.
kqwf::JsonLimits limits(std::size_t depth, std::size_t values)
{
    kqwf::JsonLimits l;
    l.depth = depth;
    l.values = values;
    return l;
}

class JsonLimitsTest : public ::testing::TestWithParam<Case> {};

TEST_P(JsonLimitsTest, scanAndParseAgreeOnTheLimits)
{
    const Case& c = GetParam();
    const char* begin = c.text.data();
    EXPECT_EQ(kqwf::json_within_limits(begin, begin + c.text.size(), c.limits), c.within);
    Json::Value value;
    EXPECT_EQ(kqwf::parse_json(begin, begin + c.text.size(), value, c.limits), c.parses);
}

// MembersCountTheirNames reaches 5 against a limit of 4: 1 at the start, the brace, two colons and
// a comma. In the quote-in-comment cases a scan that took the quote for a string start would miss
// the commas and accept the text, where the right count is 4 against 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonLimitsTest,
    ::testing::Values(
        Case{"ObjectWithinDefaults", R"({"status":0,"list":[1,2,{"a":"b"}]})", {}, true, true},
        Case{"DepthAtTheLimit", nested(64), {}, true, true},
        Case{"DepthOneOver", nested(65), {}, false, false},
        Case{"ObjectsAtTheLimit", nestedObjects(64), {}, true, true},
        Case{"ObjectsOneOver", nestedObjects(65), {}, false, false},
        Case{"ValuesAtTheLimit", zeros(10), limits(64, 11), true, true},
        Case{"ValuesOneOver", zeros(11), limits(64, 11), false, false},
        Case{"MembersCountTheirNames", R"({"a":1,"b":2})", limits(64, 4), false, false},
        Case{"BracketsInAStringAreText", R"(["[[[[,,,,::::\"]]]]"])", limits(1, 2), true, true},
        Case{"EscapedQuoteKeepsTheString", R"(["\"[[[[", 1])", limits(1, 3), true, true},
        Case{"BracketsInCommentsAreSkipped", "// [[[[,,,\n[1 /* ,,,[[[ */]", limits(1, 2), true, true},
        Case{"CommentsDoNotHideRealNesting", "/* x */[[[1]]]", limits(2, 100), false, false},
        // The reader ends a "//" comment at a carriage return too.
        Case{"LineCommentEndsAtCarriageReturn", "// x\r[0,0,0]", limits(64, 3), false, false},
        Case{"LineCommentEndsAtCarriageReturnOnly", "// x\r[[0]]", limits(1, 100), false, false},
        Case{"CarriageReturnAndLineFeed", "// x\r\n[0,0]", limits(64, 3), true, true},
        Case{"QuoteInABlockCommentIsNoString", "[/* \" */0,0,0/* \" */]", limits(64, 3), false, false},
        Case{"QuoteInALineCommentIsNoString", "[// \"\r0,0,0]", limits(64, 3), false, false},
        Case{"StringLeftOpenIsNoJson", "[\"abc", {}, true, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A million levels and a million values are refused by the scan alone: the
// reader never starts, so nothing close to the text's cost in values is spent.
TEST(JsonLimitsTest, hostileTextsAreRefusedBeforeTheReaderAllocates)
{
    // The last two put a comment or a quote inside a comment ahead of the zeros, so that a scan
    // misled by them would let the text through.
    const std::string texts[] = {nested(1000000), zeros(4000000), "{\"k\":" + std::string(1000000, '[') + "}",
                                 "// a comment up to a carriage return\r" + zeros(4000000),
                                 "[/* \" */" + zeros(4000000) + "/* \" */]"};
    for (const std::string& text : texts) {
        // Created after the texts, so their own memory is not part of the rise.
        ovtest::ResidentPeak peak;
        Json::Value value;
        EXPECT_FALSE(kqwf::parse_json(text.data(), text.data() + text.size(), value));
        EXPECT_TRUE(value.isNull());
        // At about a hundred bytes a value, parsing four million zeros would take some 400 MB, far
        // above this mark.
        EXPECT_LT(peak.rise(), std::size_t(8) << 20);
    }
}

} // namespace

} // namespace json_limits_test
