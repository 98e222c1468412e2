/*
 * Checks the size text that formatByteSize writes into a caller's buffer, and the font element
 * that fontTagged builds around its values. Each size row is one case with its own capacity,
 * separate from the buffer's real length, so cutting and zero room can be tried.
 */
#include "client/framework/TextFormat.h"

#include <gtest/gtest.h>

namespace text_format_test {

namespace {

struct SizeCase {
    const char* name;
    uint64_t bytes;
    size_t capacity;
    const char* text;
};

class ByteSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ByteSizeTest, formatsInTheLargestUnitUpToGigabytes)
{
    // Filled beforehand so that capacity 0 can be seen to write nothing, not even a terminator.
    char buffer[32] = "untouched";
    formatByteSize(GetParam().bytes, buffer, GetParam().capacity);
    EXPECT_STREQ(GetParam().text, buffer);
}

// Kilobytes drop the fraction (1536 gives 1KB), while megabytes round to two decimals: 2093056 /
// 1048576 = 1.996 gives 2.00MB.
INSTANTIATE_TEST_SUITE_P(
    TextFormatTest, ByteSizeTest,
    ::testing::Values(SizeCase{"zero", 0, 32, "0B"}, SizeCase{"bytes", 1023, 32, "1023B"},
                      SizeCase{"oneKilobyte", 1024, 32, "1KB"}, SizeCase{"kilobytesCut", 1536, 32, "1KB"},
                      SizeCase{"lastKilobytes", 1048575, 32, "1023KB"},
                      SizeCase{"oneMegabyte", 1048576, 32, "1.00MB"},
                      SizeCase{"megabytesRounded", 2093056, 32, "2.00MB"},
                      SizeCase{"gigabytes", 3221225472ull, 32, "3.00GB"},
                      SizeCase{"gigabytesAtMost", 1ull << 50, 32, "1048576.00GB"},
                      SizeCase{"largest", UINT64_MAX, 32, "17179869184.00GB"},
                      SizeCase{"cutToTheBuffer", 1023, 3, "10"}, SizeCase{"noRoom", 1023, 0, "untouched"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFormatTest, fontTaggedPutsTheValuesInUnchanged)
{
    EXPECT_EQ("<font color=\"#ff0000\" size=\"3\">a</font>", fontTagged("a", "3", "#ff0000"));
    EXPECT_EQ("<font color=\"\" size=\"\"></font>", fontTagged("", "", ""));
    // Markup in the text is not escaped.
    EXPECT_EQ("<font color=\"red\" size=\"+1\"><b>张伟</b></font>", fontTagged("<b>张伟</b>", "+1", "red"));
}

} // namespace

} // namespace text_format_test
