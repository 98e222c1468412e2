/*
 * Checks a scanner that walks JSON text through pointers, with JsonText::Parse as the reference
 * for what is valid. A table of texts goes through both, and they must agree on accepting or
 * rejecting each one. Further tests subclass the walk to take over chosen values in its Enter
 * hook, let that hook fail, and decode a single string on its own.
 */
#include "core/base/JsonScan.h"
#include "core/base/JsonText.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>

namespace json_scan_test {

namespace {

// Texts at the edges of the reader's grammar: the scan must accept exactly
// what the reader accepts.
class JsonScanAgreesTest : public testing::TestWithParam<std::string> {};

// The table holds no expected results: the reader's answer is the expectation, so a change in what
// the reader accepts shows up here as a disagreement.
TEST_P(JsonScanAgreesTest, acceptsWhatTheReaderAccepts)
{
    const std::string& text = GetParam();
    Json::Value root;
    const bool reader = JsonText::Parse(text, root);
    JsonScan::Walk walk;
    EXPECT_EQ(walk.Document(text.data(), text.data() + text.size()), reader) << text;
}

// Texts with an embedded NUL are built with an explicit length, as a plain literal would end at
// the NUL. The nested ones surround the depth limit: an object, 63 arrays and an inner object make
// 65 levels, while 64 arrays around a 1 show whether a plain number counts as a level.
INSTANTIATE_TEST_SUITE_P(
    Grammar, JsonScanAgreesTest,
    testing::Values(
        // Containers, trailing commas and separators.
        "{}", "[]", "[ ]", "{ }", "[1,]", "[1, ]", "{\"a\":1,}", "{\"a\":1 , }", "[,]", "{,}", "[1,,2]",
        "{\"a\":1,,\"b\":2}", "[1 2]", "{\"a\" 1}", "{\"a\":}", "{1:2}", "{'a':1}", "[1]]", "  [1", "[",
        "{\"a\":[{\"b\":[]},{}],\"c\":{\"d\":null}}",
        // Comments.
        "/*c*/[1]//x\n", "[1/*x*/,2]", "[/*c*/]", "[1,/*c*/]", "[/*c*/1]", "{/*c*/\"a\"/*d*/:/*e*/1/*f*/}",
        "{/*c*/\"a\" :/*e*/1/*f*/}", "[1//x\n,2]", "[1//x\r,2]", "[1 /*open]", "[1 / 2]", "[1/2]",
        "[1]/*after",
        // Numbers in the reader's forms.
        "[01]", "[1.]", "[-]", "[+1]", "[+]", "[1e]", "[1e5]", "[1E+3]", "[1.5e-3]", "[-0]", "[.5]", "[-.5]",
        "[+.5]", "[1.e5]", "[-1.]", "[99999999999999999999999]", "[-Infinity]", "[Infinity]", "[NaN]", "[1a]",
        "[1e400]", "[-1e400]", "[1.5.5]", "[1-2]",
        // Literals.
        "[true]", "[tru]", "[true1]", "[nul]", "[false,null]", "[True]",
        // Strings and their escapes.
        "[\"a\"]", "[\"\\u00e9\"]", "[\"\\u00\"]", "[\"\\ud800\"]", "[\"\\ud800\\udc00\"]", "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]", "[\"\\ud800xxxxxx\"]", "[\"\\q\"]", "[\"\\/\\b\\f\\n\\r\\t\\\\\\\"\"]",
        "[\"a\nb\"]", std::string("[\"a\0b\"]", 7), "[\"open]", "[\"\\\"]", "[\"\\\"\"]", "{\"\\u0061\":1}",
        // The root: mark, space and what follows it.
        "\xEF\xBB\xBF[1]", "[1] garbage", "", "   ", "1", "\"text\"", "null", std::string("\0[1]", 4),
        std::string(63, '[') + std::string(63, ']'), std::string(64, '[') + std::string(64, ']'),
        std::string(65, '[') + std::string(65, ']'), std::string(64, '[') + "1" + std::string(64, ']'),
        "{\"a\":" + std::string(63, '[') + "{}" + std::string(63, ']') + "}",
        "{\"a\":" + std::string(64, '[') + "{}" + std::string(64, ']') + "}",
        std::string(1001, '[') + std::string(1001, ']')));

// A walk that takes over the arrays named "cut" and records their text.
class CuttingWalk : public JsonScan::Walk {
public:
    std::vector<std::string> cuts;

protected:
    // A value may come without a key, so the null check has to precede the comparison. kAnywhere
    // lets the walk continue into the value; kTaken says that the hook has read it and that the
    // walk resumes at *after. A null *after, left by a failed SkipValue, makes Document return
    // false.
    int Enter(int, const std::string* key, const char* p, const char* end, int depth,
              const char** after) override
    {
        if (!key || *key != "cut")
            return kAnywhere;
        *after = JsonScan::SkipValue(p, end, depth);
        // Copies exactly the value's own characters, from its first one up to *after, without the
        // comma or space that follows.
        if (*after)
            cuts.emplace_back(p, *after);
        return kTaken;
    }
};

TEST(JsonScanTest, walkHandsTheNamedValuesToItsHookWithDecodedKeys)
{
    const std::string text = "{\"cut\": [1, {\"cut\": 2}], \"c\\u0075t\" : \"x\", \"other\": {\"cut\": []}}";
    CuttingWalk walk;
    ASSERT_TRUE(walk.Document(text.data(), text.data() + text.size()));
    // The hook read the first value itself, so its inner "cut" was not visited.
    EXPECT_EQ(walk.cuts, (std::vector<std::string>{"[1, {\"cut\": 2}]", "\"x\"", "[]"}));
}

TEST(JsonScanTest, aHookThatFailsRejectsTheDocument)
{
    // The doubled comma lies inside the value that the hook takes over, so the failure has to
    // travel from SkipValue through the hook to the walk.
    const std::string text = "{\"cut\": [1,, 2]}";
    CuttingWalk walk;
    EXPECT_FALSE(walk.Document(text.data(), text.data() + text.size()));
}

TEST(JsonScanTest, readStringDecodesEscapesToUtf8)
{
    const std::string text = "\"a\\u00e9\\ud83d\\ude00\\n\" tail";
    std::string decoded;
    const char* after = JsonScan::ReadString(text.data(), text.data() + text.size(), &decoded);
    ASSERT_NE(after, nullptr);
    // The returned pointer stands just past the closing quote, and the string's own terminator
    // ends the tail.
    EXPECT_EQ(std::string(after), " tail");
    EXPECT_EQ(decoded, "a\xC3\xA9\xF0\x9F\x98\x80\n");
}

} // namespace

} // namespace json_scan_test
