/*
 * Checks the JSON text of two lists: mentions, with a uid and a name per item, and custom pairs of
 * title and content. Both are built and parsed back, then malformed, incomplete or too deeply
 * nested text must give shorter or empty lists instead of an error. Mentions are parsed into two
 * parallel vectors, so the tests compare both.
 */
#include "core/base/JsonLists.h"

#include <gtest/gtest.h>

namespace json_lists_test {

namespace {

TEST(JsonListsTest, mentionListRoundTrips)
{
    // 4000000000 is above 2147483647, the signed 32-bit maximum, so it comes back intact only if
    // uids stay unsigned; the quote in the second name needs escaping.
    const std::string text = JsonLists::BuildAtList({5, 4000000000u}, {"Ann", "B\"en"});
    EXPECT_EQ(text.back(), '\n');
    // Parsing appends: the entries already present must stay in front of the new ones.
    std::vector<uint32_t> uids{1};
    std::vector<std::string> names{"x"};
    JsonLists::ParseAtList(text, uids, names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{1, 5, 4000000000u}));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "Ann", "B\"en"}));
}

TEST(JsonListsTest, negativeOrUnreadableUidGivesZero)
{
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    // A bad uid keeps its item and gives 0, so uids and names still match by index; "-1" must not
    // wrap to 4294967295.
    JsonLists::ParseAtList("[{\"uid\":\"-1\",\"name\":\"a\"},{\"uid\":\"x\",\"name\":\"b\"}]", uids, names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonListsTest, noMentionsIsNull)
{
    EXPECT_EQ(JsonLists::BuildAtList({}, {}), "null\n");
}

struct AtCase {
    const char* name;
    const char* text;
    size_t count;
};

class JsonListsAtTest : public ::testing::TestWithParam<AtCase> {};

TEST_P(JsonListsAtTest, onlyElementsWithStringUidAndNameCount)
{
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    JsonLists::ParseAtList(GetParam().text, uids, names);
    EXPECT_EQ(uids.size(), GetParam().count);
    EXPECT_EQ(names.size(), GetParam().count);
}

// In "mixed" the first element counts, the second has no name and 5 is no object, which leaves 1.
// A uid written as a bare number does not count either.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonListsAtTest,
    ::testing::Values(AtCase{"empty", "", 0}, AtCase{"notJson", "{{", 0}, AtCase{"null", "null\n", 0},
                      AtCase{"emptyArray", "[]", 0}, AtCase{"object", "{\"uid\":\"1\",\"name\":\"a\"}", 0},
                      AtCase{"numericUid", "[{\"uid\":1,\"name\":\"a\"}]", 0},
                      AtCase{"mixed", "[{\"uid\":\"1\",\"name\":\"a\"},{\"uid\":\"2\"},5]", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonListsTest, customListRoundTripsAndSkipsIncompleteItems)
{
    // An empty list gives compact text without a line break, unlike the styled text of a filled
    // list below.
    EXPECT_EQ(JsonLists::CustomListToJson({}), "{\"CustomList\":[]}");
    const JsonLists::CustomList list{{"a", "1"}, {"b", "2"}};
    const std::string text = JsonLists::CustomListToJson(list);
    EXPECT_EQ(text.rfind("{\n", 0), 0u) << "styled text expected: " << text;
    EXPECT_EQ(JsonLists::ParseCustomList(text), list);
    EXPECT_EQ(JsonLists::ParseCustomList(
                  "{\"CustomList\":[{\"title\":\"a\"},{\"title\":\"t\",\"content\":\"c\"}]}"),
              (JsonLists::CustomList{{"t", "c"}}));
    EXPECT_TRUE(JsonLists::ParseCustomList("[]").empty());
    EXPECT_TRUE(JsonLists::ParseCustomList("").empty());
}

// Past its depth limit the JSON reader throws; these lists read as empty.
TEST(JsonListsTest, listsNestedTooDeepReadAsEmpty)
{
    // The brackets balance, so only the depth of 5000 can make the reader refuse this text.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    JsonLists::ParseAtList(deep, uids, names);
    EXPECT_TRUE(uids.empty());
    EXPECT_TRUE(JsonLists::ParseCustomList("{\"CustomList\":" + deep + "}").empty());
}

} // namespace

} // namespace json_lists_test
