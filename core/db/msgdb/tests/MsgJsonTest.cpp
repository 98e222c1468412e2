/*
 * Checks the JSON helpers behind message fields: the mention list, the custom list and numbers
 * read from the start of a string. Lists are built and parsed back, then the parsers get malformed
 * text, which must yield fewer or no items.
 */
#include "core/db/msgdb/MsgJson_p.h"

#include <gtest/gtest.h>

namespace {

TEST(MsgJsonTest, mentionListRoundTrips)
{
    // 4000000000 is above the signed 32-bit limit of 2147483647, so a signed step would spoil it.
    // The quote in the second name needs escaping.
    const std::string text = MsgJson::BuildAtList({5, 4000000000u}, {"Ann", "B\"en"});
    EXPECT_EQ(text.back(), '\n');
    // The lists start with one entry each to show that parsing appends and does not clear.
    std::vector<uint32_t> uids{1};
    std::vector<std::string> names{"x"};
    MsgJson::ParseAtList(text, uids, names);
    EXPECT_EQ(uids, (std::vector<uint32_t>{1, 5, 4000000000u}));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "Ann", "B\"en"}));
}

TEST(MsgJsonTest, noMentionsIsNull)
{
    EXPECT_EQ(MsgJson::BuildAtList({}, {}), "null\n");
}

struct AtCase {
    const char* name;
    const char* text;
    size_t count;
};

class MsgJsonAtTest : public ::testing::TestWithParam<AtCase> {};

TEST_P(MsgJsonAtTest, onlyElementsWithStringUidAndNameCount)
{
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    MsgJson::ParseAtList(GetParam().text, uids, names);
    EXPECT_EQ(uids.size(), GetParam().count);
    EXPECT_EQ(names.size(), GetParam().count);
}

// In "mixed" the second element has no name and the third is not an object, so one counts.
INSTANTIATE_TEST_SUITE_P(
    Texts, MsgJsonAtTest,
    ::testing::Values(AtCase{"empty", "", 0}, AtCase{"notJson", "{{", 0}, AtCase{"null", "null\n", 0},
                      AtCase{"emptyArray", "[]", 0}, AtCase{"object", "{\"uid\":\"1\",\"name\":\"a\"}", 0},
                      AtCase{"numericUid", "[{\"uid\":1,\"name\":\"a\"}]", 0},
                      AtCase{"mixed", "[{\"uid\":\"1\",\"name\":\"a\"},{\"uid\":\"2\"},5]", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MsgJsonTest, customListRoundTripsAndSkipsIncompleteItems)
{
    EXPECT_EQ(MsgJson::CustomListToJson({}), "{\"CustomList\":[]}");
    const MsgJson::CustomList list{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(MsgJson::ParseCustomList(MsgJson::CustomListToJson(list)), list);
    // The first item lacks "content" and is dropped.
    EXPECT_EQ(
        MsgJson::ParseCustomList("{\"CustomList\":[{\"title\":\"a\"},{\"title\":\"t\",\"content\":\"c\"}]}"),
        (MsgJson::CustomList{{"t", "c"}}));
    EXPECT_TRUE(MsgJson::ParseCustomList("[]").empty());
    EXPECT_TRUE(MsgJson::ParseCustomList("").empty());
}

TEST(MsgJsonTest, leadingNumbers)
{
    // Reading stops at the first character that is not part of the number.
    EXPECT_EQ(MsgJson::Str2UInt("123@im"), 123u);
    EXPECT_EQ(MsgJson::Str2UInt(" 9"), 9u);
    EXPECT_EQ(MsgJson::Str2UInt("x1"), 0u);
    EXPECT_EQ(MsgJson::Str2UInt(""), 0u);
    EXPECT_EQ(MsgJson::Str2Int64("-4x"), -4);
}

} // namespace
