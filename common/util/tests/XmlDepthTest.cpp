/*
 * Runs xmlNestsWithin over a table of small XML texts, each with a depth limit and the expected
 * verdict. The deep texts come from nested, which puts depth elements around a single "x"; the
 * others are written out and probe siblings, quoting, comments, CDATA and unclosed tags.
 */
#include "common/util/XmlDepth.h"
#include "testing/HostileInput.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_depth_test {

namespace {

std::string nested(size_t depth)
{
    return ovtest::nested("<e a=\"1\">", "</e>", depth, "x");
}

struct Case {
    const char* name;
    std::string text;
    int maxDepth;
    bool within;
};

// googletest finds this by argument-dependent lookup. It prints the name alone, so a failing
// hundredThousandDeep does not dump its huge text into the log.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class XmlDepthTest : public ::testing::TestWithParam<Case> {};

TEST_P(XmlDepthTest, countsOnlyTheElementsThatNest)
{
    const Case& c = GetParam();
    EXPECT_EQ(xmlNestsWithin(c.text.data(), c.text.size(), c.maxDepth), c.within);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlDepthTest,
    ::testing::Values(
        Case{"atTheLimit", "<?xml version=\"1.0\"?>" + nested(64), 64, true},
        Case{"oneOver", nested(65), 64, false},
        Case{"siblingsDoNotAdd", "<r><a/><b></b><c>t</c><d x='>'/></r>", 2, true},
        Case{"selfClosingDoesNotNest", "<r>" + std::string(200, ' ') + "<a/><a /><a b=\"/\"/></r>", 1, true},
        Case{"markupInCommentsAndCdata", "<r><!-- <a><b><c> --><![CDATA[<a><b><c>]]></r>", 1, true},
        Case{"quotedGreaterThanKeepsTheTag", "<r a=\"x>y\"><s/></r>", 1, true},
        Case{"doctypeWithSubset", "<!DOCTYPE r [<!ELEMENT r ANY>]><r><s></s></r>", 2, true},
        Case{"unclosedCountsAsOpen", "<a><b><c>", 2, false},
        Case{"strayLessThanCountsAsOpen", "<a>< b>< c>", 2, false},
        Case{"hundredThousandDeep", nested(100000), 64, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

} // namespace xml_depth_test
