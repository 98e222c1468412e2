/*
 * Checks the identifier and random value helpers. Text formatting is compared exactly, using a
 * fixed id, while generated values are checked by their properties: version and variant bits,
 * closeness to the current time, allowed characters, range and uniqueness.
 */
#include "common/util/OHelperId.h"

#include "common/util/CSMd5.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace o_helper_id_test {

namespace {

OHelper::Uuid sampleId()
{
    OHelper::Uuid id;
    id.timeLow = 0x01234567;
    id.timeMid = 0x89AB;
    id.timeHiAndVersion = 0x1CDE;
    // 0x80 | 0x12 is 0x92, which appears as "92" at the start of the fourth group of the text.
    id.clockSeqHi = 0x80 | 0x12;
    id.clockSeqLow = 0x34;
    const uint8_t node[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
    std::memcpy(id.node, node, 6);
    return id;
}

TEST(OHelperIdTest, uuidTextStyles)
{
    const OHelper::Uuid id = sampleId();
    const std::string dashed = "01234567-89AB-1CDE-9234-A0B1C2D3E4F5";
    EXPECT_EQ(dashed, OHelper::UuidToString(id, 0));
    EXPECT_EQ("0123456789AB1CDE9234A0B1C2D3E4F5", OHelper::UuidToString(id, 1));
    // Style 2 hashes the dashed text, so the dashes are part of the MD5 input.
    EXPECT_EQ(OHelper::Md5Upper(dashed), OHelper::UuidToString(id, 2));
    // A style without a format of its own falls back to the dashed form.
    EXPECT_EQ(dashed, OHelper::UuidToString(id, 5));
}

TEST(OHelperIdTest, newUuidCarriesTimeAndVersion)
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // The clock is read in ticks of 100 ns and multiplied by 100, so the value is in nanoseconds.
    // It is taken before the id is made, which keeps it a lower bound.
    const uint64_t before =
        static_cast<uint64_t>(
            std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count()) *
        100;
    const OHelper::Uuid id = OHelper::NewUuid();
    // The top four bits hold version 1, and the lower twelve are left for the time.
    EXPECT_EQ(0x1000, id.timeHiAndVersion & 0xF000);
    EXPECT_EQ(0x80, id.clockSeqHi & 0xC0);
    // The low 32 bits of the time lie in timeLow and the next 16 in timeMid. Bits 48 to 59 are
    // compared separately below.
    const uint64_t low48 = (uint64_t(id.timeMid) << 32) | id.timeLow;
    const uint64_t t48 = before & 0xFFFFFFFFFFFFull;
    // The id's time is at or just after the time read before it (within 1 s).
    EXPECT_LT((low48 - t48) & 0xFFFFFFFFFFFFull, 1'000'000'000ull);
    EXPECT_EQ((before >> 48) & 0x0FFF, id.timeHiAndVersion & 0x0FFFu);
}

TEST(OHelperIdTest, consecutiveIdsDifferInTheirNodeBytes)
{
    const OHelper::Uuid a = OHelper::NewUuid();
    const OHelper::Uuid b = OHelper::NewUuid();
    EXPECT_NE(0, std::memcmp(a.node, b.node, 6));
}

TEST(OHelperIdTest, guidStringsAreUpperHexAndUnique)
{
    // A set drops duplicates, so its size reaches 1000 only if every text was different.
    std::set<std::string> seen;
    const std::regex form("[0-9A-F]{32}");
    for (int i = 0; i < 1000; ++i) {
        const std::string guid = OHelper::NewGuidString();
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(1000u, seen.size());
}

TEST(OHelperIdTest, randomBytesStayInRange)
{
    EXPECT_TRUE(OHelper::RandomBytes(0, 0, 255).empty());
    const auto values = OHelper::RandomBytes(500, 10, 20);
    ASSERT_EQ(500u, values.size());
    std::set<uint16_t> distinct(values.begin(), values.end());
    // Both bounds are inclusive: 10 to 20 are 11 values, and 500 draws make it practically certain
    // that each turns up.
    EXPECT_EQ(10u, *distinct.begin());
    EXPECT_EQ(20u, *distinct.rbegin());
    EXPECT_EQ(11u, distinct.size());
}

TEST(OHelperIdTest, randomHexTexts)
{
    const std::string hex = OHelper::RandomHex16();
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{32}"))) << hex;
    EXPECT_NE(hex, OHelper::RandomHex16());
    EXPECT_EQ(32u, OHelper::RandomHex16W().size());
    EXPECT_NE(OHelper::RandomSeed(), OHelper::RandomSeed());
}

} // namespace

} // namespace o_helper_id_test
