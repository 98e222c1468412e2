#pragma once

#include "core/db/PinyinKeyIndex.h"

#include <map>
#include <string>
#include <vector>

// In-memory index of display names under 32-bit ids, searched by the text as
// typed, by full pinyin and by pinyin initials.
class PinyinSearch {
public:
    virtual ~PinyinSearch() = default;

    void Add(unsigned id, const std::string& name);
    void Update(unsigned id, const std::string& name) { Add(id, name); }
    void Remove(unsigned id);
    void Clear();
    // Ids found, best first: name matches, then pinyin matches.
    std::vector<unsigned> Search(const std::string& query) const;

    static std::string FullKey(const std::string& name);
    static std::string InitialsKey(const std::string& name);

private:
    std::map<unsigned, std::string> names;
    PinyinKeyIndex fullIndex;
    PinyinKeyIndex initialsIndex;
};
