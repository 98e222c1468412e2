/*
 * Substring search in two stages: the gram postings propose ids, then each id's current key text
 * confirms or rejects them. Insert and Erase leave old postings in place and count them as worn,
 * so Find has to cope with stale and repeated ids. Once enough wear builds up, the live keys are
 * copied out and fed through Insert again.
 */
#include "core/db/PinyinKeyIndex.h"

#include "core/db/IndexWear_p.h"
#include <utility>

std::string_view PinyinKeyIndex::KeyView(unsigned id) const
{
    if (id >= keyOfId.size() || keyOfId[id] == kNoKey)
        return std::string_view();
    return keys.Get(keyOfId[id]);
}

void PinyinKeyIndex::Insert(const std::string& key, unsigned id)
{
    // An empty key leaves the id's earlier key in place.
    if (key.empty())
        return;
    if (id >= keyOfId.size())
        keyOfId.resize(static_cast<size_t>(id) + 1, kNoKey);
    if (keyOfId[id] == kNoKey) {
        ++count;
    } else {
        if (keys.Get(keyOfId[id]) == key)
            return;
        ++worn;
    }
    keyOfId[id] = keys.Intern(key);
    grams.Add(id, key);
    compactWhenWorn();
}

void PinyinKeyIndex::Erase(unsigned id)
{
    if (id >= keyOfId.size() || keyOfId[id] == kNoKey)
        return;
    keyOfId[id] = kNoKey;
    --count;
    ++worn;
    compactWhenWorn();
}

std::vector<PinyinKeyIndex::Match> PinyinKeyIndex::Find(const std::string& query) const
{
    std::vector<Match> found;
    if (query.empty())
        return found;
    std::vector<uint32_t> candidates;
    const bool unique = grams.Candidates(query, candidates);
    std::vector<bool> looked(unique ? 0 : keyOfId.size());
    for (const uint32_t id : candidates) {
        // Postings outlive an erase, so a proposed id may have no key now.
        if (id >= keyOfId.size() || keyOfId[id] == kNoKey)
            continue;
        if (!unique) {
            if (looked[id])
                continue;
            looked[id] = true;
        }
        // The posting may stem from a replaced key, so the current text decides.
        const size_t at = keys.Get(keyOfId[id]).find(query);
        if (at != std::string_view::npos)
            found.push_back({id, at});
    }
    return found;
}

void PinyinKeyIndex::Clear()
{
    std::vector<uint32_t>().swap(keyOfId);
    count = 0;
    keys.Clear();
    grams.Clear();
    worn = 0;
}

// Replaced keys leave their text and postings behind; once they outnumber the
// live ones, the index is built again from what it holds.
void PinyinKeyIndex::compactWhenWorn()
{
    // With 500 live keys, 500 worn ones change nothing; 501 rebuild, if kWornFrom is reached.
    if (worn < kWornFrom || worn <= count)
        return;
    // Copies, because Clear empties the pool that the views point into.
    std::vector<std::pair<unsigned, std::string>> live;
    live.reserve(count);
    for (unsigned id = 0; id < keyOfId.size(); ++id) {
        if (keyOfId[id] != kNoKey)
            live.emplace_back(id, std::string(keys.Get(keyOfId[id])));
    }
    Clear();
    // Clear zeroed worn and each id comes once, so these calls cannot start another rebuild.
    for (const auto& [id, key] : live)
        Insert(key, id);
}
