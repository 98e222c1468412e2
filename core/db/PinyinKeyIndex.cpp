#include "core/db/PinyinKeyIndex.h"

void PinyinKeyIndex::Insert(const std::string& key, unsigned id)
{
    if (key.empty())
        return;
    auto known = slotOfId.find(id);
    if (known != slotOfId.end()) {
        entries[known->second].first = key;
        return;
    }
    slotOfId[id] = entries.size();
    entries.emplace_back(key, id);
}

void PinyinKeyIndex::Erase(unsigned id)
{
    auto known = slotOfId.find(id);
    if (known == slotOfId.end())
        return;
    const size_t slot = known->second;
    slotOfId.erase(known);
    if (slot + 1 != entries.size()) {
        entries[slot] = std::move(entries.back());
        slotOfId[entries[slot].second] = slot;
    }
    entries.pop_back();
}

std::vector<PinyinKeyIndex::Match> PinyinKeyIndex::Find(const std::string& query) const
{
    std::vector<Match> found;
    if (query.empty())
        return found;
    for (const auto& [key, id] : entries) {
        const size_t at = key.find(query);
        if (at != std::string::npos)
            found.push_back({id, at});
    }
    return found;
}

void PinyinKeyIndex::Clear()
{
    entries.clear();
    slotOfId.clear();
}

std::string PinyinKeyIndex::KeyOf(unsigned id) const
{
    auto known = slotOfId.find(id);
    return known == slotOfId.end() ? std::string() : entries[known->second].first;
}
