/*
 * Checks the two ways GramPostings gives the slots that may hold a query: Candidates, which fills
 * a list, and VisitCandidates, which hands them over one by one and can be stopped. Texts fills
 * the postings and keeps the latest text of each slot, so that the answers can be held against a
 * plain search. Each test runs for both gram lengths.
 */
#include "core/db/GramPostings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace gram_postings_test {

namespace {

// Candidates may give a slot twice or out of order, so the list is brought into the form a visit
// must have by itself.
std::vector<uint32_t> candidatesOnce(const GramPostings& postings, const std::string& query)
{
    std::vector<uint32_t> all;
    postings.Candidates(query, all);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// The visitor returns false once it has seen most slots, so with most = 1 it stops after the
// first. The default never stops it.
std::vector<uint32_t> visited(const GramPostings& postings, const std::string& query, size_t most = SIZE_MAX)
{
    std::vector<uint32_t> seen;
    postings.VisitCandidates(query, [&](uint32_t slot) {
        seen.push_back(slot);
        return seen.size() < most;
    });
    return seen;
}

// Mobile numbers as a large company's run, so that grams are shared by
// every slot and long lists are merged; some slots get a second text later,
// which leaves lists that are not ascending.
struct Texts {
    explicit Texts(unsigned length) : postings(length)
    {
        std::mt19937 random(7);
        // Slots 0 to 2999 get the numbers 15100000000 to 15100020993, so each holds "1510".
        for (uint32_t slot = 0; slot < 3000; ++slot)
            put(slot, "15" + std::to_string(100000000 + slot * 7));
        for (uint32_t slot = 0; slot < 3000; slot += 37)
            put(slot, "199" + std::to_string(random() % 1000));
    }
    void put(uint32_t slot, const std::string& text)
    {
        postings.Add(slot, text);
        texts.resize(std::max<size_t>(texts.size(), slot + 1));
        texts[slot] = text;
    }
    GramPostings postings;
    std::vector<std::string> texts;
};

class GramPostingsVisitTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(GramPostingsVisitTest, visitsWhatCandidatesGivesAscendingAndOnceAndEveryHolder)
{
    const Texts data(GetParam());
    for (const std::string query : {"1",  "15",  "151",  "1510", "5", "51",    "0", "00", "000", "0000",
                                    "19", "199", "1991", "99",   "9", "12345", "7", "",   "x",   "151x"}) {
        const std::vector<uint32_t> seen = visited(data.postings, query);
        EXPECT_EQ(candidatesOnce(data.postings, query), seen) << query;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << query;
        EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end())) << query;
        // Where the postings cannot answer a query, the two ways must still agree, but holders
        // need not be found.
        if (!data.postings.Answers(query))
            continue;
        // Checked in one direction only: each text with the query must be visited, while a visited
        // slot need not hold it.
        for (uint32_t slot = 0; slot < data.texts.size(); ++slot) {
            if (data.texts[slot].find(query) != std::string::npos) {
                EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), slot)) << query << " " << slot;
            }
        }
    }
}

// A visit that says stop is the last: what was visited is the start of the
// whole answer.
TEST_P(GramPostingsVisitTest, aStoppedVisitIsTheStartOfTheWholeAnswer)
{
    const Texts data(GetParam());
    for (const std::string query : {"151", "1510", "00", "000", "199", "1"}) {
        if (!data.postings.Answers(query))
            continue;
        const std::vector<uint32_t> whole = visited(data.postings, query);
        // More than three slots make the half at least 2, so all four limits are at least 1 and
        // within the whole.
        ASSERT_GT(whole.size(), 3u) << query;
        for (const size_t most : {size_t{1}, size_t{2}, whole.size() / 2, whole.size()}) {
            const std::vector<uint32_t> cut = visited(data.postings, query, most);
            EXPECT_EQ(std::vector<uint32_t>(whole.begin(), whole.begin() + static_cast<long>(most)), cut)
                << query << " " << most;
        }
    }
}

// The value goes through Texts to the constructor of GramPostings.
INSTANTIATE_TEST_SUITE_P(PairsAndTriples, GramPostingsVisitTest, ::testing::Values(2u, 3u));

} // namespace

} // namespace gram_postings_test
