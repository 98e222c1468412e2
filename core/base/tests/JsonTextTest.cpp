// The core's reader of outside JSON has the SDK reader's limits, counted where
// the reader reads: what a comment seems to hide counts as well.
#include "core/base/JsonText.h"
#include "testing/HostileInput.h"
#include "testing/ResidentPeak.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstddef>
#include <string>

namespace json_text_test {
namespace {

// n zeros in an array: n + 1 values.
std::string zeros(std::size_t n)
{
    std::string text = "[0";
    // Starts at 1 because the first zero is already written: n = 3 gives [0,0,0], and n = 0 still
    // gives [0].
    for (std::size_t i = 1; i < n; ++i)
        text += ",0";
    return text + "]";
}

struct Case {
    const char* name;
    std::string text;
    bool parses;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages, in
// place of the struct's content.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class JsonTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(JsonTextTest, readsWithinTheLimitsOnly)
{
    const Case& c = GetParam();
    Json::Value root;
    EXPECT_EQ(JsonText::Parse(c.text, root), c.parses);
}

// 262144 values, with the array itself counted: kValues - 1 zeros reach the limit exactly and
// pass, while kValues zeros make 262145 and are refused.
const std::size_t kValues = std::size_t(1) << 18;

// In the last case substr(1) drops the opening bracket, because the literal in front supplies its
// own. The quote inside the comment opens no string, so the zeros after it still count.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonTextTest,
    ::testing::Values(Case{"reply", R"({"result":0,"rawdata":{"list":[1,"a",{"b":null}]}})", true},
                      Case{"commentsAsBefore", "// why\n{\"a\": /* one */ 1}", true},
                      Case{"nestedAtTheLimit", ovtest::nestedJson(64), true},
                      Case{"nestedOneOver", ovtest::nestedJson(65), false},
                      Case{"valuesAtTheLimit", zeros(kValues - 1), true},
                      Case{"valuesOneOver", zeros(kValues), false},
                      Case{"valuesBehindACommentEndingInCR", ovtest::behindCommentEndingInCR(zeros(kValues)),
                           false},
                      Case{"nestingBehindACommentEndingInCR",
                           ovtest::behindCommentEndingInCR(ovtest::nestedJson(65)), false},
                      Case{"valuesBetweenQuotedComments", "[/* \" */" + zeros(kValues).substr(1), false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Refused before the reader starts: a few million values cost nothing.
TEST(JsonTextHostileTest, manyValuesAreRefusedWithLittleMemory)
{
    for (const std::string& text :
         {ovtest::jsonOfManyValues(std::size_t(8) << 20),
          ovtest::behindCommentEndingInCR(ovtest::jsonOfManyValues(std::size_t(8) << 20))}) {
        // The texts exist before the probe is created, so the rise covers the parse and not the
        // building of its input.
        ovtest::ResidentPeak peak;
        Json::Value root;
        EXPECT_FALSE(JsonText::Parse(text, root));
        // The refusal is checked on every build, the memory bound only where the figure means
        // something. With 8388608 passed as the number of values, the bound leaves about one byte
        // for each, far too little for a tree of them.
        if (ovtest::kResidentPeakMeaningful) {
            EXPECT_LT(peak.rise(), std::size_t(8) << 20);
        }
    }
}

} // namespace
} // namespace json_text_test
