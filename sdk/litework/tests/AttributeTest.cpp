/*
 * Fixes how attributes are turned into JSON, read back from loosely typed input, and kept in
 * AttributeCollections. The first tests convert attributes in both directions; the later ones
 * exercise the three collections, which hold one attribute per id, several per id, or one per id
 * in the custom range. Reference counts are checked along the way, because the collections share
 * ownership of what is put into them. Small helpers parse text, print JSON on one line and build
 * attributes.
 */
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/attribute_collections.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/attribute_json.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace attribute_test {
namespace {

using namespace ov::litework;
using ov::parse_json;

namespace {

// EXPECT_TRUE does not end the test, so after a parse failure the caller goes on with whatever
// value was left.
Json::Value parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(parse_json(text.data(), text.data() + text.size(), value)) << text;
    return value;
}

// An empty indentation puts everything on one line, and jsoncpp keeps object members sorted by
// key, so equal values give equal strings.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// Mind the order: slaveid comes before value here, while make_attribute takes the value and has no
// slaveid. attribute(kAttrMember, 8, 2) means slaveid 8 and value 2.
AttributePtr attribute(int attrid, int64_t slaveid = 0, int64_t value = 0, const char* text = "")
{
    AttributePtr a = make_attribute(attrid, value, text);
    a->set_slaveid(slaveid);
    return a;
}

} // namespace

TEST(AttributeTest, defaultAttributeWritesZerosAndAnEmptyText)
{
    CAttribute plain;
    EXPECT_EQ(
        compact(attribute_to_json(&plain)),
        R"({"attrid":0,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"","value":0})");
    // A null attribute becomes an object without members, not a JSON null.
    EXPECT_EQ(compact(attribute_to_json(nullptr)), "{}");
}

TEST(AttributeTest, writtenAttributeReadsBackUnchanged)
{
    CAttribute a;
    // This is 2^53 + 1; a detour through a double would round it to 9007199254740992.
    a.set_cateid(9007199254740993LL); // beyond a double's exact integers
    a.set_attrid(-2);
    a.set_masterid(-7);
    a.set_slaveid(42);
    a.set_value(INT64_MIN);
    // The quotes, the newline and the three-byte UTF-8 character must all survive escaping and
    // parsing.
    a.set_strval("Zeile \"eins\"\n\xE4\xB8\xAD");
    a.set_ctime(1700000000123LL);
    a.set_mtime(INT64_MAX);
    const std::string text = compact(attribute_to_json(&a));

    CAttribute b;
    read_attribute(parse(text), &b);
    EXPECT_EQ(b.cateid(), a.cateid());
    EXPECT_EQ(b.attrid(), -2) << "the 32-bit id is sign-extended";
    EXPECT_EQ(b.masterid(), a.masterid());
    EXPECT_EQ(b.slaveid(), a.slaveid());
    EXPECT_EQ(b.value(), a.value());
    EXPECT_STREQ(b.strval(), a.strval());
    EXPECT_EQ(b.ctime(), a.ctime());
    EXPECT_EQ(b.mtime(), a.mtime());
    // Writing the copy again must give the same text, which compares all members at once.
    EXPECT_EQ(compact(attribute_to_json(&b)), text);
}

// One JSON literal with the number and the text expected from it. The name becomes part of the
// test's name, so it must be unique and limited to letters, digits and underscores.
struct LenientCase {
    const char* name;
    const char* json; // the member "value" and "strval" both carry it
    int64_t number;
    const char* text;
};

class AttributeLenientTest : public ::testing::TestWithParam<LenientCase> {};

TEST_P(AttributeLenientTest, readsEveryKindOfValue)
{
    const LenientCase& c = GetParam();
    CAttribute a;
    // Starting from 55 and "old" shows that the reader really overwrites both fields: the null
    // case must end with 0 and an empty text.
    a.set_value(55);
    a.set_strval("old");
    // The literal is pasted in as it stands, so the string case brings its own quotes and yields
    // {"value":"101","strval":"101"}.
    read_attribute(parse(std::string(R"({"value":)") + c.json + R"(,"strval":)" + c.json + "}"), &a);
    EXPECT_EQ(a.value(), c.number);
    EXPECT_STREQ(a.strval(), c.text);
}

// The huge integer is 2^64 - 1: its bits read as a signed number give -1, while the text keeps the
// unsigned digits. Reals are cut toward zero, so 1.9 gives 1 and -1.9 gives -1, and 1e300 is
// clamped to INT64_MAX. A string is not converted to a number, so "101" gives 0 but keeps its
// text. Arrays and objects give 0 and an empty text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AttributeLenientTest,
    ::testing::Values(LenientCase{"integer", "12", 12, "12"}, LenientCase{"negative", "-3", -3, "-3"},
                      LenientCase{"huge", "18446744073709551615", -1, "18446744073709551615"},
                      LenientCase{"real", "1.9", 1, "1.9"}, LenientCase{"negativeReal", "-1.9", -1, "-1.9"},
                      LenientCase{"hugeReal", "1e300", INT64_MAX, "1e+300"},
                      LenientCase{"trueValue", "true", 1, "true"},
                      LenientCase{"falseValue", "false", 0, "false"},
                      LenientCase{"string", R"("101")", 0, "101"}, LenientCase{"null", "null", 0, ""},
                      LenientCase{"array", "[1,2]", 0, ""}, LenientCase{"object", R"({"a":1})", 0, ""}),
    [](const ::testing::TestParamInfo<LenientCase>& info) { return std::string(info.param.name); });

TEST(AttributeTest, missingMembersReadAsDefaults)
{
    CAttribute a;
    a.set_cateid(1);
    a.set_attrid(2);
    a.set_strval("x");
    // The attrid is a string here, so it reads as 0 and not as 101, whereas the real and the
    // integer are converted.
    read_attribute(parse(R"({"attrid":"101","value":1.9,"strval":12})"), &a);
    EXPECT_EQ(a.attrid(), 0);
    EXPECT_EQ(a.value(), 1);
    EXPECT_STREQ(a.strval(), "12");
    EXPECT_EQ(a.cateid(), 0) << "a missing member resets the field";

    read_attribute(parse("[3]"), &a); // no object: read as one without members
    EXPECT_EQ(a.value(), 0);
    EXPECT_STREQ(a.strval(), "");
    read_attribute(parse("{}"), nullptr); // nothing to fill
}

TEST(AttributeTest, attributeArrayAppendsOnlyForAFilledArray)
{
    for (const char* nothing : {R"({"attrid":103})", "null", "[]", "7"}) {
        std::vector<AttributePtr> list;
        // One element is already in the list, so a size of 1 proves that the reader neither
        // appended to it nor cleared it.
        list.push_back(attribute(1));
        read_attribute_array(parse(nothing), list);
        EXPECT_EQ(list.size(), 1u) << nothing;
    }
    std::vector<AttributePtr> list;
    read_attribute_array(parse(R"([{"attrid":103,"strval":"a"},null,{"attrid":103,"strval":"b"}])"), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0]->strval(), "a");
    EXPECT_EQ(list[1]->attrid(), 0) << "a null element keeps its place";
    EXPECT_STREQ(list[2]->strval(), "b");
    // A higher count would mean that a reference taken while building the element was never given
    // back, and the attribute would leak.
    EXPECT_EQ(list[0]->use_count(), 1) << "the list holds the only reference";
}

TEST(AttributeTest, uniqueKeepsOneAttributePerIdAndReleasesTheReplaced)
{
    AttributeCollections c;
    AttributePtr first = attribute(kAttrTitle, 0, 0, "first");
    c.put_unique(first.get());
    // One reference belongs to first, the other to the collection.
    EXPECT_EQ(first->use_count(), 2);
    c.put_unique(first.get());
    EXPECT_EQ(first->use_count(), 2) << "the same attribute again changes nothing";

    AttributePtr second = attribute(kAttrTitle, 0, 0, "second");
    c.put_unique(second.get());
    EXPECT_EQ(first->use_count(), 1) << "the replaced attribute is released";
    EXPECT_EQ(c.unique(kAttrTitle), second.get());
    EXPECT_EQ(c.unique(kAttrContent), nullptr);

    c.erase_unique(kAttrTitle);
    // The second erase finds nothing and must not release again; the count of 1 below is the
    // reference held by second.
    c.erase_unique(kAttrTitle);
    EXPECT_EQ(c.unique(kAttrTitle), nullptr);
    EXPECT_EQ(second->use_count(), 1);
}

TEST(AttributeTest, multiKeepsInsertionOrderPerIdAndIdsAscending)
{
    AttributeCollections c;
    // The temporary pointer is gone at the end of the statement, so the collection needs its own
    // reference for the reads below to be valid.
    c.add_multi(attribute(kAttrMember, 5).get());
    c.add_multi(attribute(kAttrAttachment, 0, 0, "a1").get());
    c.add_multi(attribute(kAttrMember, 3).get());
    c.add_multi(attribute(kAttrAttachment, 0, 0, "a2").get());

    EXPECT_EQ(c.multi_count(kAttrMember), 2);
    EXPECT_EQ(c.multi_count(kAttrTitle), 0);
    // Slaveid 5 was added before 3, so position 1 holds 3: within an id the order is that of
    // insertion, not of slaveid.
    EXPECT_EQ(c.multi_at(kAttrMember, 1)->slaveid(), 3);
    EXPECT_EQ(c.multi_at(kAttrMember, 2), nullptr);
    EXPECT_EQ(c.multi_at(kAttrMember, -1), nullptr);
    EXPECT_EQ(c.multi_at(kAttrTitle, 0), nullptr);

    std::vector<std::string> order;
    for (IAttribute* a : c.all_multi()) {
        // Each entry is the id, a colon, the text and the slaveid run together: "103:a10" is id
        // 103, text "a1" and slaveid 0.
        order.push_back(std::to_string(a->attrid()) + ":" + a->strval() + std::to_string(a->slaveid()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"103:a10", "103:a20", "104:5", "104:3"}));
    // Two attachments come first, so index 2 is the first member; the JSON has the same order as
    // all_multi().
    EXPECT_EQ(compact(c.multi_json()[2]["slaveid"]), "5");

    c.remove_multi_at(kAttrMember, 2); // out of range: nothing
    // Slaveid 5 leaves and 3 moves down to position 0.
    c.remove_multi_at(kAttrMember, 0);
    EXPECT_EQ(c.multi_count(kAttrMember), 1);
    EXPECT_EQ(c.multi_at(kAttrMember, 0)->slaveid(), 3);
    c.remove_multi(kAttrAttachment);
    EXPECT_EQ(c.multi_count(kAttrAttachment), 0);
}

TEST(AttributeTest, withdrawingAMemberTakesTheFirstMatchOnly)
{
    AttributeCollections c;
    // The three entries share slaveid 8 and have the values 1, 2 and 2. A withdrawal must match
    // slaveid and value together, so taking (8, 2) once removes position 1 and leaves the values 1
    // and 2.
    c.add_multi(attribute(kAttrMember, 8, 1).get());
    c.add_multi(attribute(kAttrMember, 8, 2).get());
    c.add_multi(attribute(kAttrMember, 8, 2).get());

    EXPECT_FALSE(c.withdraw_multi(kAttrMember, 8, 3)) << "same user, other role";
    EXPECT_FALSE(c.withdraw_multi(kAttrMember, 9, 2)) << "other user, same role";
    EXPECT_TRUE(c.withdraw_multi(kAttrMember, 8, 2));
    EXPECT_EQ(c.multi_count(kAttrMember), 2);
    EXPECT_EQ(c.multi_at(kAttrMember, 1)->value(), 2);
    EXPECT_TRUE(c.withdraw_multi(kAttrMember, 8, 2));
    EXPECT_TRUE(c.withdraw_multi(kAttrMember, 8, 1));
    EXPECT_EQ(c.multi_count(kAttrMember), 0);
    // The same call succeeded just before; with no entry left it reports false.
    EXPECT_FALSE(c.withdraw_multi(kAttrMember, 8, 1));
    EXPECT_EQ(compact(c.multi_json()), "[]") << "the emptied list is dropped";
}

TEST(AttributeTest, customAttributesOnlyForTheirIdRange)
{
    AttributeCollections c;
    // Both ids lie just outside the range and are dropped silently; 2001, used below, is the
    // lowest one accepted.
    c.set_custom_attribute(2000, 1, "low");
    c.set_custom_attribute(3000, 1, "high");
    EXPECT_EQ(c.custom_attribute_count(), 0);

    c.set_custom_attribute(2101, 0, R"({"expires":1})");
    c.set_custom_attribute(2001, 1, "earlier");
    // A second set for the same id replaces the first, so three calls leave two attributes.
    c.set_custom_attribute(2001, 2, "later");
    ASSERT_EQ(c.custom_attribute_count(), 2);
    EXPECT_EQ(c.custom_attribute(2001)->value(), 2);
    EXPECT_STREQ(c.custom_attribute(2001)->strval(), "later");
    EXPECT_EQ(c.custom_attribute_at(0)->attrid(), 2001) << "positions follow ascending ids";
    EXPECT_EQ(c.custom_attribute_at(1)->attrid(), 2101);
    EXPECT_EQ(c.custom_attribute_at(-1), nullptr);
    EXPECT_EQ(c.custom_attribute_at(2), nullptr);
    EXPECT_EQ(c.custom_attribute(2999), nullptr);

    // Putting a ready-made attribute is subject to the same id range as setting one by its values.
    AttributePtr outside = attribute(104);
    c.put_custom_unique(outside.get());
    EXPECT_EQ(c.custom_attribute_count(), 2) << "a non-custom id stays out";

    EXPECT_FALSE(c.remove_custom_attribute_at(-1));
    EXPECT_FALSE(c.remove_custom_attribute_at(2));
    // Position 0 is id 2001. Its removal moves 2101 to the front, and removing 2001 by id then
    // finds nothing.
    EXPECT_TRUE(c.remove_custom_attribute_at(0));
    EXPECT_EQ(c.custom_attribute_at(0)->attrid(), 2101);
    EXPECT_FALSE(c.remove_custom_attribute(2001));
    EXPECT_TRUE(c.remove_custom_attribute(2101));
    EXPECT_EQ(c.custom_attribute_count(), 0);

    c.set_custom_attribute(2100, 5, "");
    c.clear_custom_attributes();
    EXPECT_EQ(c.custom_attribute_count(), 0);
}

TEST(AttributeTest, collectionsWriteArraysEvenWhenEmpty)
{
    AttributeCollections c;
    // An empty collection is written as [], neither null nor left out.
    EXPECT_EQ(compact(c.to_json()), R"({"custom_unique":[],"multi":[],"unique":[]})");

    // The content is put in first, yet the title is written first: the output does not follow the
    // order of the calls.
    c.put_unique(attribute(kAttrContent, 0, 0, "body").get());
    c.put_unique(attribute(kAttrTitle, 0, 0, "head").get());
    c.set_custom_attribute(2100, 7, "");
    const Json::Value written = c.to_json();
    ASSERT_EQ(written["unique"].size(), 2u);
    EXPECT_EQ(written["unique"][0]["strval"].asString(), "head");
    EXPECT_EQ(written["unique"][1]["attrid"].asInt(), kAttrContent);
    EXPECT_EQ(written["custom_unique"][0]["value"].asInt(), 7);

    // After clear() the output is the same as that of a new object.
    c.clear();
    EXPECT_EQ(compact(c.to_json()), R"({"custom_unique":[],"multi":[],"unique":[]})");
}

} // namespace
} // namespace attribute_test
