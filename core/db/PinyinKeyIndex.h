#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// (key, id) pairs of one key kind of the pinyin search. Searches scan every
// entry, so the entries sit in one contiguous array; an id's slot is found
// through a map and a removed slot is filled by the last entry.
class PinyinKeyIndex {
public:
    struct Match {
        unsigned id;
        size_t position; // where the query starts in the key
    };

    void Insert(const std::string& key, unsigned id);
    void Erase(unsigned id);
    // Every entry whose key contains the query.
    std::vector<Match> Find(const std::string& query) const;
    void Clear();

    size_t size() const { return entries.size(); }
    // The key stored for an id, or the empty text.
    std::string KeyOf(unsigned id) const;

private:
    std::vector<std::pair<std::string, unsigned>> entries;
    std::unordered_map<unsigned, size_t> slotOfId;
};
