#pragma once

#include "core/db/GramPostings.h"
#include "core/db/TextPool.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// (key, id) pairs of one key kind of the pinyin search. Ids are small numbers
// that the owner hands out densely (its slots): the key of an id sits at that
// position. Keys are interned; a search looks only at the ids whose key holds
// the query's rarest byte pair.
class PinyinKeyIndex {
public:
    struct Match {
        unsigned id;
        size_t position; // where the query starts in the key
    };

    // One key per id; an empty key is not stored.
    void Insert(const std::string& key, unsigned id);
    void Erase(unsigned id);
    // Every id whose key contains the query, each once.
    std::vector<Match> Find(const std::string& query) const;
    void Clear();

    size_t size() const { return count; }
    // The key stored for an id, or the empty text.
    std::string KeyOf(unsigned id) const { return std::string(KeyView(id)); }
    // The same, valid until the index changes.
    std::string_view KeyView(unsigned id) const;

private:
    static constexpr uint32_t kNoKey = UINT32_MAX;

    void compactWhenWorn();

    std::vector<uint32_t> keyOfId; // in keys; kNoKey for an id without one
    size_t count = 0;
    TextPool keys;
    GramPostings grams{2};
    size_t worn = 0; // keys replaced or erased since the last rebuild
};
