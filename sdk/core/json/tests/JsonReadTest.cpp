/*
 * Checks the path readers against one fixed document. Each row of the table holds a path and what
 * json_int, json_uint and json_text give for it; 99 and "d" are the defaults, so they mark a value
 * that was refused or not found.
 */
#include "sdk/core/json/json_read.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace json_read_test {

namespace {

Json::Value parse(const char* text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// "uploaded" is the largest 32-bit value and "big" the next one, so json_uint takes the first and
// refuses the second.
const Json::Value kDoc = parse(R"({"status":-4,"uploaded":4294967295,"big":4294967296,"neg":-1,"str":"7",
                                   "half":1.5,"yes":true,"arr":[1],"obj":{"code":3,"msg":"m"}})");

struct Case {
    const char* path;
    int32_t asInt;
    uint32_t asUInt;
    std::string asText;
};

class JsonReadTest : public ::testing::TestWithParam<Case> {};

TEST_P(JsonReadTest, givesTheValueOrTheDefault)
{
    const Case& c = GetParam();
    EXPECT_EQ(ov::json_int(kDoc, c.path, 99), c.asInt) << c.path;
    EXPECT_EQ(ov::json_uint(kDoc, c.path, 99), c.asUInt) << c.path;
    EXPECT_EQ(ov::json_text(kDoc, c.path, "d"), c.asText) << c.path;
}

// "arr" and "obj" expect "" and not "d", because the member exists. "status.code" tries to step
// through a number.
INSTANTIATE_TEST_SUITE_P(
    Members, JsonReadTest,
    ::testing::Values(Case{"status", -4, 99, "-4"}, Case{"uploaded", 99, 4294967295u, "4294967295"},
                      Case{"big", 99, 99, "4294967296"}, Case{"neg", -1, 99, "-1"}, Case{"str", 99, 99, "7"},
                      Case{"half", 99, 99, "1.5"}, Case{"yes", 99, 99, "true"}, Case{"arr", 99, 99, ""},
                      Case{"obj", 99, 99, ""}, Case{"obj.code", 3, 3, "3"}, Case{"obj.msg", 99, 99, "m"},
                      Case{"missing", 99, 99, "d"}, Case{"status.code", 99, 99, "d"}));

TEST(JsonReadTest, aDocumentThatIsNoObjectHasNoMembers)
{
    // "0" is looked up as a member name, not as an index.
    EXPECT_EQ(ov::json_member(parse("[1,2]"), "0"), nullptr);
    EXPECT_EQ(ov::json_int(Json::Value("text"), "status", 5), 5);
}

} // namespace

} // namespace json_read_test
