/*
 * Checks the shape and uniqueness of hex ids and the range of drawn values. The draws are not
 * seeded by the tests, so they assert properties that hold with overwhelming probability.
 */
#include "base/random/random_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace random_id_test {
namespace {

TEST(RandomIdTest, hexIdHas32UpperCaseHexDigits)
{
    for (int i = 0; i < 50; ++i) {
        const std::string id = kqwf::random_hex_id();
        ASSERT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}"))) << id;
    }
}

TEST(RandomIdTest, consecutiveIdsDiffer)
{
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i)
        ids.insert(kqwf::random_hex_id());
    EXPECT_EQ(ids.size(), 200u);
}

// With 2000 draws from five values, missing one is practically impossible, so the set must show
// both ends included.
TEST(RandomIdTest, valuesStayInClosedRange)
{
    const auto values = kqwf::random_values(2000, 5, 9);
    ASSERT_EQ(values.size(), 2000u);
    std::set<uint16_t> seen(values.begin(), values.end());
    EXPECT_EQ(seen, (std::set<uint16_t>{5, 6, 7, 8, 9}));
}

// The reversed bounds must still cover 0..255; 5000 draws make values near both ends all but
// certain.
TEST(RandomIdTest, swappedBoundsDrawFromWholeRange)
{
    const auto values = kqwf::random_values(5000, 255, 0);
    uint16_t low = 255, high = 0;
    for (uint16_t v : values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LE(high, 255);
    EXPECT_LT(low, 10);
    EXPECT_GT(high, 245);
}

TEST(RandomIdTest, equalBoundsGiveThatValue)
{
    for (uint16_t v : kqwf::random_values(10, 7, 7))
        EXPECT_EQ(v, 7);
    // A count of 0 gives an empty vector.
    EXPECT_TRUE(kqwf::random_values(0, 0, 10).empty());
}

}  // namespace

} // namespace random_id_test
