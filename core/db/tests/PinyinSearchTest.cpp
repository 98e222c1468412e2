/*
 * Checks the ids, and the order of ids, that PinyinSearch returns for Chinese and ASCII names. A
 * query is first looked for in the names themselves, then, if it consists of letters only, in
 * lower-cased pinyin keys: initials, and for two letters or more the full spelling. Fixed cases
 * pin single rules, and one test drives the underlying PinyinKeyIndex directly. Two randomised
 * tests compare the index with a plain model and cut answers with whole ones.
 */
#include "core/db/PinyinSearch.h"

#include "core/db/tests/PinyinSearchModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace pinyin_search_test {

namespace {

// 张三, 李张, 张三丰
const char* kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";
const char* kLiZhang = "\xE6\x9D\x8E\xE5\xBC\xA0";
const char* kZhangSanFeng = "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0";
const char* kZhang = "\xE5\xBC\xA0";
const char* kWang = "\xE7\x8E\x8B";

// The label becomes part of the test's name, so it has to be unique and made of characters gtest
// accepts there.
struct SearchCase {
    const char* label;
    std::string query;
    std::vector<unsigned> expected;
};

class PinyinSearchQueryTest : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        index.Add(1, kZhangSan);
        index.Add(2, kLiZhang);
        index.Add(3, kZhangSanFeng);
    }
    PinyinSearch index;
};

TEST_P(PinyinSearchQueryTest, findsIdsInRankedOrder)
{
    EXPECT_EQ(index.Search(GetParam().query), GetParam().expected);
}

// Hits are ordered by position, then by pinyin. For "z" the initials "zs" and "zsf" match at 0 and
// "lz" at 1, which gives 1, 3, 2. The empty query matches each name at 0, so pinyin alone decides
// and "li" puts id 2 first.
INSTANTIATE_TEST_SUITE_P(Names, PinyinSearchQueryTest,
                         ::testing::Values(SearchCase{"chineseTextByNameThenPosition", kZhang, {1, 3, 2}},
                                           SearchCase{"initials", "zs", {1, 3}},
                                           SearchCase{"singleLetterSearchesInitialsOnly", "z", {1, 3, 2}},
                                           SearchCase{"upperCaseGoesToPinyinPhase", "ZHANG", {1, 3, 2}},
                                           SearchCase{"fullSyllable", "san", {1, 3}},
                                           SearchCase{"digitStopsPinyinPhase", "zhang1", {}},
                                           SearchCase{
                                               "mixedTextStopsPinyinPhase", std::string(kZhang) + "s", {}},
                                           SearchCase{"blankStopsPinyinPhase", "zs ", {}},
                                           SearchCase{"emptyQueryListsAllByPinyin", "", {2, 1, 3}},
                                           SearchCase{"nothingMatches", "qq", {}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PinyinSearchTest, singleCharacterNameIsIndexedUnderFullKeyOnly)
{
    PinyinSearch index;
    index.Add(7, kWang);
    // The initials key would be the single letter "w", and keys that short are not searched. One
    // letter never reaches the full keys, so "wa" is the shortest pinyin query that finds the
    // name.
    EXPECT_TRUE(index.Search("w").empty());
    EXPECT_EQ(index.Search("wa"), std::vector<unsigned>{7});
}

TEST(PinyinSearchTest, asciiNameMatchesByNameAndLowerCasedPinyin)
{
    PinyinSearch index;
    index.Add(4, "Tom");
    // "om" is found in the name at byte 1. "TOM" is not in the name and matches only after being
    // lower-cased for the pinyin key.
    EXPECT_EQ(index.Search("om"), std::vector<unsigned>{4});
    EXPECT_EQ(index.Search("TOM"), std::vector<unsigned>{4});
    EXPECT_EQ(index.Search("tom"), std::vector<unsigned>{4});
}

TEST(PinyinSearchTest, updateDropsTheOldKeys)
{
    PinyinSearch index;
    index.Add(1, kZhangSan);
    index.Update(1, kWang);
    // "zs" tests the old initials key and "zhang" the old full key; an update has to drop both.
    EXPECT_TRUE(index.Search("zs").empty());
    EXPECT_TRUE(index.Search("zhang").empty());
    EXPECT_EQ(index.Search("wang"), std::vector<unsigned>{1});
}

TEST(PinyinSearchTest, sameNameTwiceSurvivesRemovalOfOne)
{
    PinyinSearch index;
    index.Add(1, kZhangSan);
    index.Add(2, kZhangSan);
    EXPECT_EQ(index.Search("zs").size(), 2u);
    index.Remove(1);
    // Removing an id that was never added changes nothing.
    index.Remove(99);
    EXPECT_EQ(index.Search("zs"), std::vector<unsigned>{2});
    EXPECT_EQ(index.Search("zhangsan"), std::vector<unsigned>{2});
}

TEST(PinyinSearchTest, idFoundByInitialsIsNotRepeatedByFullKey)
{
    PinyinSearch index;
    index.Add(1, "\xE9\x98\xBF\xE5\xBC\xA0"); // a zhang: initials "az", full "azhang"
    EXPECT_EQ(index.Search("az"), std::vector<unsigned>{1});
}

TEST(PinyinSearchTest, keyIndexKeepsOneKeyPerIdAcrossInsertsAndErases)
{
    PinyinKeyIndex index;
    const std::vector<std::string> keys = {"zhang", "li", "wang", "zhao", "a", "zz", "li", "b", "zhang"};
    // Ids are the positions plus one, so "wang" is 3, "zz" is 6 and the second "zhang" is 9.
    for (unsigned i = 0; i < keys.size(); ++i)
        index.Insert(keys[i], i + 1);
    index.Erase(3);
    index.Erase(6);
    index.Erase(42);
    index.Insert("liu", 3);
    index.Insert("an", 1); // re-keys id 1
    index.Insert("", 50);  // empty keys are never stored
    // Nine inserts less ids 3 and 6 leave seven, and "liu" makes eight. Erasing 42, re-keying id 1
    // and inserting the empty key do not alter the count.
    EXPECT_EQ(index.size(), 8u);
    EXPECT_EQ(index.KeyOf(1), "an");
    EXPECT_EQ(index.KeyOf(3), "liu");
    EXPECT_EQ(index.KeyOf(6), "");
    std::vector<std::pair<unsigned, size_t>> found;
    for (const auto& m : index.Find("an"))
        found.emplace_back(m.id, m.position);
    // Sorted so that the test does not depend on the order in which Find reports matches. "an"
    // starts the key of id 1 and sits at offset 2 in the "zhang" of id 9.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<unsigned, size_t>>{{1, 0}, {9, 2}}));
}

// Random adds, renames and removals, enough to rebuild the index several
// times, under small, large and patterned ids; checked against the plain
// model after each round.
TEST(PinyinSearchModelTest, findsWhatThePlainSearchFindsInARankedOrder)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(2024);
    std::vector<unsigned> ids = {0, 4294967295u};
    for (unsigned i = 1; i < 40; ++i)
        ids.push_back(i);
    // These ids are multiples of 65536, whose low 16 bits are all zero; 0 and the largest 32-bit
    // value are already in the list.
    for (unsigned i = 1; i < 40; ++i)
        ids.push_back(i << 16);
    PinyinSearch index;
    pinyinmodel::Model model;
    // Starts with one empty name because the modulo by samples.size() below needs a non-empty
    // list.
    std::vector<std::string> samples{""};
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 60; ++i) {
            const unsigned id = ids[rng() % ids.size()];
            if (rng() % 5 == 0) {
                index.Remove(id);
                model.Remove(id);
                continue;
            }
            // Add and Update are picked at random whether or not the id is present, and the model
            // treats both as a replacement, so the index has to do the same.
            const std::string name = pinyinmodel::RandomName(rng);
            (rng() % 2 ? index.Add(id, name) : index.Update(id, name));
            model.Add(id, name);
            // Replaced and removed names stay in the samples, so queries also look for text that
            // should no longer be found.
            samples.push_back(name);
        }
        for (int q = 0; q < 25; ++q) {
            const std::string query = pinyinmodel::RandomQuery(rng, samples[rng() % samples.size()]);
            pinyinmodel::ExpectRankedAsModel(index.Search(query), model.Find(query), query);
        }
    }
    // The empty query matches every name, so an empty answer shows that nothing survived Clear.
    index.Clear();
    EXPECT_TRUE(index.Search("").empty());
}

// Many names, a good part of them the same, so that ranks tie: a search
// asked for the first n gives the first n of the whole answer, for queries
// that match most names, a few, by name, by pinyin, or none.
TEST(PinyinSearchTest, aSearchCutToTheFirstFewIsThePrefixOfTheWholeAnswer)
{
    std::mt19937 rng(7);
    PinyinSearch index;
    std::vector<std::string> samples;
    for (unsigned id = 1; id <= 400; ++id) {
        // Ids divisible by three, 133 of the 400, share one name and therefore tie in rank.
        const std::string name = id % 3 ? pinyinmodel::RandomName(rng) : std::string(kZhangSan);
        index.Add(id * 7, name);
        samples.push_back(name);
    }
    std::vector<std::string> queries = {"z", "zs", "zhang", "zhangs", "san", kZhang, "1", "Tom", "qq", ""};
    for (int i = 0; i < 20; ++i)
        queries.push_back(pinyinmodel::RandomQuery(rng, samples[rng() % samples.size()]));
    for (const std::string& query : queries) {
        const std::vector<unsigned> all = index.Search(query);
        // Ties have no prescribed order, but repeating a query must give the same one, or
        // comparing a cut answer with the whole would mean nothing.
        EXPECT_EQ(index.Search(query), all) << query;
        for (size_t most :
             {size_t(0), size_t(1), size_t(2), size_t(21), all.size() / 2, all.size(), all.size() + 1}) {
            const std::vector<unsigned> cut = index.Search(query, most);
            // The limit may exceed the number of hits; min keeps the end iterator within the whole
            // answer.
            EXPECT_EQ(cut, std::vector<unsigned>(all.begin(), all.begin() + std::min(most, all.size())))
                << query << " most " << most;
        }
    }
}

} // namespace

} // namespace pinyin_search_test
