/*
 * Keeps names under ids in numbered slots and finds them by their text or by pinyin. Add interns a
 * name, posts its byte pairs and stores its lower-case pinyin keys under the slot. Search takes
 * candidates from the postings, checks each against the slot's current text, and turns to the
 * pinyin indexes only if the limit leaves room. Postings are dropped only by Clear, so that check
 * is what hides removed and replaced names until compactWhenWorn builds everything anew.
 */
#include "core/db/PinyinSearch.h"

#include "common/util/OHelperPinyin.h"
#include "common/util/OHelperString.h"
#include "core/db/IndexWear_p.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool hasUpperCase(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Eight bytes from at on, big-endian and padded with zeros, so that the
// numbers compare as the bytes do.
uint64_t wordAt(std::string_view text, size_t at)
{
    unsigned char bytes[8] = {};
    // Past the end the word stays 0. "ab" gives 0x6162000000000000, which sorts before "b" with
    // 0x6200000000000000.
    if (at < text.size())
        std::memcpy(bytes, text.data() + at, std::min<size_t>(8, text.size() - at));
    uint64_t word = 0;
    for (const unsigned char byte : bytes)
        word = word << 8 | byte;
    return word;
}

} // namespace

// A match with what ranks it: the position, then the pinyin of the name,
// whose first sixteen bytes are kept as numbers for quick comparisons.
struct PinyinSearch::Ranked {
    Ranked(size_t position, std::string_view pinyin, uint32_t slot)
        : head(wordAt(pinyin, 0)), next(wordAt(pinyin, 8)), position(static_cast<uint32_t>(position)),
          size(static_cast<uint32_t>(pinyin.size())), slot(slot)
    {}

    uint64_t head;
    uint64_t next;
    uint32_t position;
    uint32_t size;
    uint32_t slot;
};

std::string PinyinSearch::FullKey(const std::string& name)
{
    std::string out;
    OHelper::GetPinyin(name, out);
    return OHelper::ToLower(out);
}

std::string PinyinSearch::InitialsKey(const std::string& name)
{
    std::string out;
    OHelper::GetPinyinInitials(name, out);
    return OHelper::ToLower(out);
}

// The table holds only slots and compares through names[s].id, so that id must stay readable for
// each slot in the table. An unknown id gives kFree, which has the same value as the table's
// kNone.
uint32_t PinyinSearch::slotOf(unsigned id) const
{
    return slots.Find(SlotTable::HashInt(id), [&](uint32_t s) { return names[s].id == id; });
}

// Reuses the slot freed last before adding one, which keeps names short. The entry's text stays
// kFree until Add sets it.
uint32_t PinyinSearch::newSlot(unsigned id)
{
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(names.size());
        names.emplace_back();
    }
    names[slot].id = id;
    slots.Insert(SlotTable::HashInt(id), slot, [&](uint32_t s) { return SlotTable::HashInt(names[s].id); });
    return slot;
}

void PinyinSearch::freeSlot(uint32_t slot)
{
    // Must run before the entry is reset: the table finds the cell, and moves up its neighbours,
    // by hashes of the ids still in names.
    slots.Erase(
        SlotTable::HashInt(names[slot].id), [&](uint32_t s) { return s == slot; },
        [&](uint32_t s) { return SlotTable::HashInt(names[s].id); });
    names[slot] = Name();
    freeSlots.push_back(slot);
}

void PinyinSearch::Add(unsigned id, const std::string& name)
{
    uint32_t slot = slotOf(id);
    if (slot == kFree) {
        slot = newSlot(id);
    } else {
        // The same name again changes nothing, so it adds neither wear nor postings.
        if (texts.Get(names[slot].text) == name)
            return;
        ++worn;
    }
    Name& entry = names[slot];
    entry.text = texts.Intern(name);
    entry.pinyin = kPinyinIsFullKey;
    nameGrams.Add(slot, name);

    std::string pinyin;
    std::string initials;
    OHelper::GetPinyinAndInitials(name, pinyin, initials);
    // The full key is lower-cased and would lose the capitals that ranking compares, so only such
    // a pinyin is stored separately.
    if (hasUpperCase(pinyin))
        entry.pinyin = texts.Intern(pinyin);
    // A new key replaces the id's earlier one; no key leaves none behind.
    if (pinyin.empty())
        fullIndex.Erase(slot);
    else
        fullIndex.Insert(OHelper::ToLower(pinyin), slot);
    // Initials of a single letter are not indexed; such a name can still be found by its text or
    // full pinyin.
    if (pinyin.empty() || initials.size() <= 1)
        initialsIndex.Erase(slot);
    else
        initialsIndex.Insert(OHelper::ToLower(initials), slot);
    compactWhenWorn();
}

void PinyinSearch::Remove(unsigned id)
{
    const uint32_t slot = slotOf(id);
    if (slot == kFree)
        return;
    freeSlot(slot);
    fullIndex.Erase(slot);
    initialsIndex.Erase(slot);
    ++worn;
    compactWhenWorn();
}

void PinyinSearch::Clear()
{
    std::vector<Name>().swap(names);
    std::vector<uint32_t>().swap(freeSlots);
    slots.Clear();
    texts.Clear();
    nameGrams.Clear();
    fullIndex.Clear();
    initialsIndex.Clear();
    worn = 0;
}

// Replaced names leave their text and postings behind; once they outnumber
// the live ones, the names are indexed again.
void PinyinSearch::compactWhenWorn()
{
    // Below kWornFrom a small index is left alone, even when the changes outnumber its names.
    if (worn < kWornFrom || worn <= slots.size())
        return;
    // The names are copied because Clear frees the pool that the views point into. Clear also sets
    // worn to 0 and each id is then new, so these Adds cannot start another rebuild. Live names
    // keep their relative order: slots 0, 2 and 5 become 0, 1 and 2.
    std::vector<std::pair<unsigned, std::string>> live;
    live.reserve(slots.size());
    for (const Name& name : names) {
        if (name.text != kFree)
            live.emplace_back(name.id, std::string(texts.Get(name.text)));
    }
    Clear();
    for (const auto& [id, name] : live)
        Add(id, name);
}

std::string_view PinyinSearch::pinyinOf(uint32_t slot) const
{
    const uint32_t pinyin = names[slot].pinyin;
    return pinyin == kPinyinIsFullKey ? fullIndex.KeyView(slot) : texts.Get(pinyin);
}

// Position ascending, then the full pinyin of the stored name, then the slot.
// Only the matches at the best positions get their pinyin looked at.
void PinyinSearch::rank(std::vector<std::pair<uint32_t, uint32_t>>& matches, std::vector<unsigned>& out,
                        size_t most) const
{
    const size_t room = most > out.size() ? most - out.size() : 0;
    if (matches.size() > room) {
        if (room == 0)
            return;
        auto byPosition = [](const auto& a, const auto& b) { return a.second < b.second; };
        std::nth_element(matches.begin(), matches.begin() + static_cast<ptrdiff_t>(room - 1), matches.end(),
                         byPosition);
        // With room 2 and positions 0, 3, 3, 5, last is 3: the 5 goes, while both 3s stay so that
        // their pinyin decides which one gets in.
        const uint32_t last = matches[room - 1].second;
        matches.erase(
            std::remove_if(matches.begin(), matches.end(), [last](const auto& m) { return m.second > last; }),
            matches.end());
    }
    std::vector<Ranked> ranked;
    ranked.reserve(matches.size());
    for (const auto& [slot, position] : matches)
        ranked.emplace_back(position, pinyinOf(slot), slot);
    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.position != b.position)
            return a.position < b.position;
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        // Equal in sixteen bytes: a shorter text is the other's start, padded.
        if (a.size <= 16 || b.size <= 16) {
            if (a.size != b.size)
                return a.size < b.size;
        } else if (const int order = pinyinOf(a.slot).substr(16).compare(pinyinOf(b.slot).substr(16))) {
            return order < 0;
        }
        return a.slot < b.slot;
    };
    // Ties at the last position can leave more matches than room, so only the part that is output
    // gets sorted.
    const auto end = ranked.begin() + static_cast<ptrdiff_t>(std::min(room, ranked.size()));
    if (end == ranked.end())
        std::sort(ranked.begin(), ranked.end(), before);
    else
        std::partial_sort(ranked.begin(), end, ranked.end(), before);
    for (auto it = ranked.begin(); it != end; ++it)
        out.push_back(names[it->slot].id);
}

std::vector<unsigned> PinyinSearch::Search(const std::string& query, size_t most) const
{
    std::vector<unsigned> result;
    std::vector<bool> seen(names.size());
    std::vector<std::pair<uint32_t, uint32_t>> matches; // slot, position
    auto record = [&](uint32_t slot, size_t position) {
        seen[slot] = true;
        matches.emplace_back(slot, static_cast<uint32_t>(position));
    };

    std::vector<uint32_t> candidates;
    if (query.empty()) {
        // An empty query has no byte pair to look up. It is found at position 0 in each live name,
        // so pinyin and slot alone decide the order.
        for (uint32_t slot = 0; slot < names.size(); ++slot)
            candidates.push_back(slot);
    } else {
        nameGrams.Candidates(query, candidates);
    }
    for (const uint32_t slot : candidates) {
        if (seen[slot] || names[slot].text == kFree)
            continue;
        // A posting may stem from a name the slot no longer holds, so the current text decides.
        const size_t at = texts.Get(names[slot].text).find(query);
        if (at != std::string_view::npos)
            record(slot, at);
    }
    rank(matches, result, most);

    // If room is left here, rank has output every text match, so the slots marked in seen are just
    // those already in the result.
    if (result.size() >= most || !OHelper::IsAllLetters(query))
        return result;
    const std::string lower = OHelper::ToLower(query);
    if (lower.empty())
        return result;
    matches.clear();
    auto collect = [&](const PinyinKeyIndex& index) {
        for (const auto& m : index.Find(lower)) {
            if (m.id < seen.size() && !seen[m.id])
                record(m.id, m.position);
        }
    };
    // Initials go first, so a slot found in both indexes keeps its initials position. Both kinds
    // are then ranked together by position. A single letter is looked up among the initials only.
    collect(initialsIndex);
    if (lower.size() > 1)
        collect(fullIndex);
    rank(matches, result, most);
    return result;
}
