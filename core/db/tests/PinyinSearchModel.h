#pragma once

// A plain model of the pinyin search: every name and key looked at on every
// query, matches ranked by phase, position and pinyin. The index under test
// must find the same ids in an order the model's ranking allows (ids that
// tie keep no fixed order).

#include "common/util/OHelperPinyin.h"
#include "common/util/OHelperString.h"
#include "core/db/PinyinSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace pinyinmodel {

struct Rank {
    int phase; // 0 name, 1 pinyin
    size_t position;
    std::string pinyin;

    bool operator<(const Rank& other) const
    {
        return std::tie(phase, position, pinyin) < std::tie(other.phase, other.position, other.pinyin);
    }
};

class Model {
public:
    void Add(unsigned id, const std::string& name) { names[id] = name; }
    void Remove(unsigned id) { names.erase(id); }

    // Every id found, with the rank the search gives it.
    std::map<unsigned, Rank> Find(const std::string& query) const
    {
        std::map<unsigned, Rank> found;
        for (const auto& [id, name] : names) {
            const size_t at = name.find(query);
            if (at != std::string::npos)
                found[id] = {0, at, pinyinOf(name)};
        }
        if (!OHelper::IsAllLetters(query) || query.empty())
            return found;
        const std::string lower = OHelper::ToLower(query);
        findInKeys(lower, true, found);
        if (lower.size() > 1)
            findInKeys(lower, false, found);
        return found;
    }

private:
    static std::string pinyinOf(const std::string& name)
    {
        std::string pinyin;
        OHelper::GetPinyin(name, pinyin);
        return pinyin;
    }

    void findInKeys(const std::string& lower, bool initials, std::map<unsigned, Rank>& found) const
    {
        for (const auto& [id, name] : names) {
            const std::string full = PinyinSearch::FullKey(name);
            const std::string key = initials ? PinyinSearch::InitialsKey(name) : full;
            if (found.count(id) || full.empty() || (initials && key.size() <= 1))
                continue;
            const size_t at = key.find(lower);
            if (at != std::string::npos)
                found[id] = {1, at, pinyinOf(name)};
        }
    }

    std::map<unsigned, std::string> names;
};

// The ids found are the model's, each once, in an order its ranks allow.
inline void ExpectRankedAsModel(const std::vector<unsigned>& ids, const std::map<unsigned, Rank>& expected,
                                const std::string& query)
{
    SCOPED_TRACE("query \"" + query + "\"");
    ASSERT_EQ(ids.size(), expected.size());
    ASSERT_EQ(std::set<unsigned>(ids.begin(), ids.end()).size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(expected.count(ids[i])) << ids[i];
        if (i > 0) {
            EXPECT_FALSE(expected.at(ids[i]) < expected.at(ids[i - 1])) << "at " << i;
        }
    }
}

// Names built from Chinese characters, ASCII words and letters, digits, a
// blank and a two-byte letter.
inline std::string RandomName(std::mt19937& rng)
{
    static const char* const pieces[] = {"\xE5\xBC\xA0",
                                         "\xE4\xB8\x89",
                                         "\xE7\x8E\x8B",
                                         "\xE6\x9D\x8E",
                                         "\xE4\xB8\xB0",
                                         "\xE9\x87\x8D",
                                         "Tom",
                                         "a",
                                         "Z",
                                         "1",
                                         " ",
                                         "\xC3\xA9"};
    std::string name;
    const unsigned count = rng() % 5;
    for (unsigned i = 0; i < count; ++i)
        name += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return name;
}

// Queries: bytes cut from a name (perhaps inside a character), letters as
// typed for pinyin, digits, the empty text.
inline std::string RandomQuery(std::mt19937& rng, const std::string& sample)
{
    static const char* const typed[] = {"z",   "zs", "ZHANG", "san", "w", "wa",
                                        "tom", "li", "zh",    "sz",  "",  "1"};
    if (rng() % 2 || sample.empty())
        return typed[rng() % (sizeof typed / sizeof *typed)];
    const size_t from = rng() % sample.size();
    return sample.substr(from, 1 + rng() % (sample.size() - from));
}

} // namespace pinyinmodel
