#pragma once

#include "core/db/GramPostings.h"
#include "core/db/PinyinKeyIndex.h"
#include "core/db/SlotTable.h"
#include "core/db/TextPool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// In-memory index of display names under 32-bit ids, searched by the text as
// typed, by full pinyin and by pinyin initials. Names are interned; searches
// look only at the names and keys that hold the query's rarest byte pair.
class PinyinSearch {
public:
    virtual ~PinyinSearch() = default;

    void Add(unsigned id, const std::string& name);
    void Update(unsigned id, const std::string& name) { Add(id, name); }
    void Remove(unsigned id);
    void Clear();
    // Ids found, best first: name matches, then pinyin matches; the first
    // `most` of them. Ties rank by slot, so a shorter list is a prefix.
    std::vector<unsigned> Search(const std::string& query, size_t most = SIZE_MAX) const;

    static std::string FullKey(const std::string& name);
    static std::string InitialsKey(const std::string& name);

private:
    static constexpr uint32_t kFree = SlotTable::kNone;
    // The pinyin of the name is the full key, unless the name has upper-case
    // letters; then it is kept here.
    static constexpr uint32_t kPinyinIsFullKey = SlotTable::kNone;
    struct Name {
        unsigned id = 0;
        uint32_t text = kFree; // in texts; kFree for an unused slot
        uint32_t pinyin = kPinyinIsFullKey;
    };
    struct Ranked;

    uint32_t slotOf(unsigned id) const;
    uint32_t newSlot(unsigned id);
    void freeSlot(uint32_t slot);
    std::string_view pinyinOf(uint32_t slot) const;
    // Appends the best matches (slot, position) in rank order while out has
    // fewer than `most` ids.
    void rank(std::vector<std::pair<uint32_t, uint32_t>>& matches, std::vector<unsigned>& out,
              size_t most) const;
    void compactWhenWorn();

    std::vector<Name> names;
    std::vector<uint32_t> freeSlots;
    SlotTable slots; // slot of each id
    TextPool texts;
    GramPostings nameGrams{2};
    PinyinKeyIndex fullIndex; // by slot
    PinyinKeyIndex initialsIndex;
    size_t worn = 0; // names replaced or removed since the last rebuild
};
