/*
 * Checks splitText and compareVersions through two tables of cases, each run by one parameterised
 * test. A row holds the inputs and the expected outcome, and the test body only fetches its row
 * with GetParam and compares. The lambda at the end of each table turns the row's name into the
 * test's name, so a failure points to its row.
 */
#include "client/app/VersionText.h"

#include <gtest/gtest.h>

namespace version_text_test {

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    // Must be unique within its table and made of letters, digits or underscores, since gtest
    // builds the test's name from it.
    const char* name;
    const char* text;
    const char* separator;
    bool trim;
    Pieces pieces;
};

class VersionTextSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(VersionTextSplitTest, keepsTheNonEmptyPieces)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(c.pieces, splitText(c.text, c.separator, c.trim));
}

// Trimming comes before the check for emptiness, so "2. .7" loses its blank middle piece. An empty
// separator gives no pieces at all, not the whole text.
INSTANTIATE_TEST_SUITE_P(
    VersionTextTest, VersionTextSplitTest,
    ::testing::Values(SplitCase{"threeParts", "2.7.2", ".", true, {"2", "7", "2"}},
                      SplitCase{"emptyPieceDropped", "2..7", ".", true, {"2", "7"}},
                      SplitCase{"trimmed", " 2 .\t7\r\n. 2", ".", true, {"2", "7", "2"}},
                      SplitCase{"untrimmed", " 2 .7", ".", false, {" 2 ", "7"}},
                      SplitCase{"blankPieceDroppedWhenTrimmed", "2. .7", ".", true, {"2", "7"}},
                      SplitCase{"longSeparator", "a::b::", "::", true, {"a", "b"}},
                      SplitCase{"emptyText", "", ".", true, {}},
                      SplitCase{"emptySeparator", "2.7", "", true, {}},
                      SplitCase{"twoParts", "2.7", ".", true, {"2", "7"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    // True only when a is strictly newer, so equal versions expect false.
    bool newer;
};

class VersionTextCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VersionTextCompareTest, comparesMajorThenMinorThenPatch)
{
    EXPECT_EQ(GetParam().newer, compareVersions(GetParam().a, GetParam().b));
}

// Parts compare as numbers: 2.10.0 beats 2.9.0 although "1" sorts before "9". An absent part
// counts as zero, so 2.7 is not newer than 2.7.0's equal but 2.7.1 is newer than 2.7.
INSTANTIATE_TEST_SUITE_P(VersionTextTest, VersionTextCompareTest,
                         ::testing::Values(CompareCase{"patch", "2.7.3", "2.7.2", true},
                                           CompareCase{"equal", "2.7.2", "2.7.2", false},
                                           CompareCase{"older", "2.7.1", "2.7.2", false},
                                           CompareCase{"minorBeatsPatch", "2.8.0", "2.7.9", true},
                                           CompareCase{"majorBeatsMinor", "3.0.0", "2.99.99", true},
                                           CompareCase{"numbersNotText", "2.10.0", "2.9.0", true},
                                           CompareCase{"missingPartIsZero", "2.7", "2.7.0", false},
                                           CompareCase{"missingPartAgainstOne", "2.7.1", "2.7", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace version_text_test
