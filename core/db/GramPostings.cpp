/*
 * Keeps, for each byte pair or triple met in the added texts, a list of slots, and narrows a
 * substring query to the slots on the lists of its rarest grams. Add cuts a text into grams and
 * appends the slot to each gram's list; the query methods look up the same lists and decode them.
 * The lists vector owns the postings while listOfGram holds indices into it, so the two must
 * change together. A slot added out of order clears its list's ascending flag, which rules that
 * list out for merging.
 */
#include "core/db/GramPostings.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t kEndOfText = 0x100; // the second half of a pair at a text's end

// Lists this much longer than the shortest are not worth intersecting with it.
constexpr uint32_t kIntersectFactor = 8;
constexpr uint32_t kIntersectFrom = 1024;

} // namespace

// Every length but 3 becomes 2, so the other methods need to tell only these two apart.
GramPostings::GramPostings(unsigned length) : length(length == 3 ? 3 : 2) {}

// The caller ensures that at lies in the text, and for triples that two more bytes follow. The end
// mark 0x100 needs nine bits, hence the shift by 9 for pairs: in "ab", position 1 gives 0x62 << 9
// | 0x100 = 0xC500, which no pair of real bytes can equal.
uint32_t GramPostings::gramAt(std::string_view text, size_t at) const
{
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    if (length == 3)
        return byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    return byte(at) << 9 | (at + 1 < text.size() ? byte(at + 1) : kEndOfText);
}

const GramPostings::List* GramPostings::find(uint32_t gram) const
{
    const uint32_t index =
        listOfGram.Find(SlotTable::HashInt(gram), [&](uint32_t i) { return lists[i].gram == gram; });
    return index == SlotTable::kNone ? nullptr : &lists[index];
}

// The returned reference lasts only until the next new gram, since growing the vector may move its
// lists.
GramPostings::List& GramPostings::obtain(uint32_t gram)
{
    const size_t hash = SlotTable::HashInt(gram);
    const uint32_t index = listOfGram.Find(hash, [&](uint32_t i) { return lists[i].gram == gram; });
    if (index != SlotTable::kNone)
        return lists[index];
    lists.emplace_back();
    lists.back().gram = gram;
    listOfGram.Insert(hash, static_cast<uint32_t>(lists.size() - 1),
                      [&](uint32_t i) { return SlotTable::HashInt(lists[i].gram); });
    return lists.back();
}

// The first slot is coded as its difference to 0. Slot 300 in a new list gives 600, stored as the
// bytes 0xD8 0x04; slot 3 after slot 5 gives -2, which zig-zag turns into 3, a single byte.
void GramPostings::append(List& list, uint32_t slot)
{
    // Zig-zag coded difference to the previous slot, 7 bits a byte.
    const int64_t delta = static_cast<int64_t>(slot) - static_cast<int64_t>(list.last);
    uint64_t coded = (static_cast<uint64_t>(delta) << 1) ^ static_cast<uint64_t>(delta >> 63);
    while (coded >= 0x80) {
        list.deltas.push_back(static_cast<uint8_t>(coded | 0x80));
        coded >>= 7;
    }
    list.deltas.push_back(static_cast<uint8_t>(coded));
    if (list.count != 0 && slot <= list.last)
        list.ascending = false;
    list.last = slot;
    ++list.count;
}

// Reads a list's slots one by one.
struct GramPostings::Cursor {
    explicit Cursor(const List& list) : bytes(list.deltas) {}

    // False at the end of the list.
    bool next(uint32_t& out)
    {
        uint64_t coded = 0;
        unsigned shift = 0;
        while (at < bytes.size()) {
            const uint8_t byte = bytes[at++];
            coded |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (byte & 0x80) {
                shift += 7;
                continue;
            }
            // Undoes the zig-zag: 3 becomes 1 ^ -1 = -2. The sum is kept signed in 64 bits because
            // a difference may be negative.
            slot += static_cast<int64_t>(coded >> 1) ^ -static_cast<int64_t>(coded & 1);
            out = static_cast<uint32_t>(slot);
            return true;
        }
        return false;
    }

    // A reference into the list, so nothing may be added or cleared while a cursor is reading.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    int64_t slot = 0;
};

void GramPostings::decode(const List& list, std::vector<uint32_t>& out)
{
    Cursor cursor(list);
    uint32_t slot = 0;
    while (cursor.next(slot))
        out.push_back(slot);
}

void GramPostings::Add(uint32_t slot, std::string_view text)
{
    // A pair starts at every byte (the last one pairs with the end); a
    // triple needs three bytes.
    const size_t grams = length == 2 ? text.size() : (text.size() >= 3 ? text.size() - 2 : 0);
    for (size_t at = 0; at < grams; ++at) {
        // Comparing with the last slot is enough, because one call adds only one slot: "aaa" as
        // pairs gives two postings, one for "aa" and one for "a" at the end.
        List& list = obtain(gramAt(text, at));
        // A gram seen earlier in the same text is already there.
        if (list.count != 0 && list.last == slot)
            continue;
        append(list, slot);
        ++postings;
    }
}

void GramPostings::Clear()
{
    // Swapping with an empty vector also gives back the memory, which clear() would keep.
    std::vector<List>().swap(lists);
    listOfGram.Clear();
    postings = 0;
}

bool GramPostings::Answers(std::string_view query) const
{
    return !query.empty() && query.size() >= (length == 3 ? 3u : 1u);
}

// Each byte of a text starts a pair, so the pairs beginning with first cover every text that holds
// it. Several lists may repeat a slot: for "a", the text "aba" is listed under "ab" and under "a"
// at the end.
bool GramPostings::unionOfPrefix(unsigned char first, std::vector<uint32_t>& out) const
{
    size_t taken = 0;
    for (const List& list : lists) {
        if (list.gram >> 9 != first)
            continue;
        decode(list, out);
        ++taken;
    }
    return taken <= 1;
}

bool GramPostings::rarest(std::string_view query, const List*& shortest, const List*& second) const
{
    shortest = nullptr;
    second = nullptr;
    // Only whole grams of the query are looked up. Its last byte must not be paired with the end
    // mark, because in a text the match may be followed by more bytes.
    for (size_t at = 0; at + length <= query.size(); ++at) {
        const List* list = find(gramAt(query, at));
        if (!list)
            return false; // a gram that no text has
        if (list == shortest || list == second)
            continue;
        // The old shortest list moves down to second: counts 50, 20, 30 end with 20 as shortest
        // and 30 as second.
        if (!shortest || list->count < shortest->count) {
            second = shortest;
            shortest = list;
        } else if (!second || list->count < second->count) {
            second = list;
        }
    }
    return shortest != nullptr;
}

// Merging needs both lists ascending. By size, lists of 2000 and 16000 slots are merged, while
// with 2000 and 16001 the shorter is used alone.
bool GramPostings::worthIntersecting(const List* shortest, const List* second)
{
    return second && shortest->ascending && second->ascending && shortest->count >= kIntersectFrom &&
           second->count <= kIntersectFactor * shortest->count;
}

bool GramPostings::Candidates(std::string_view query, std::vector<uint32_t>& out) const
{
    // Nothing is appended for an unanswerable query, just as for one without matches; callers tell
    // the two apart with Answers.
    if (!Answers(query))
        return true;
    if (length == 2 && query.size() == 1)
        return unionOfPrefix(static_cast<unsigned char>(query[0]), out);
    const List* shortest = nullptr;
    const List* second = nullptr;
    if (!rarest(query, shortest, second))
        return true;
    if (!worthIntersecting(shortest, second)) {
        decode(*shortest, out);
        return shortest->ascending;
    }
    std::vector<uint32_t> a;
    std::vector<uint32_t> b;
    decode(*shortest, a);
    decode(*second, b);
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return true;
}

void GramPostings::VisitCandidates(std::string_view query, const std::function<bool(uint32_t)>& visit) const
{
    const List* shortest = nullptr;
    const List* second = nullptr;
    const bool lists =
        Answers(query) && !(length == 2 && query.size() == 1) && rarest(query, shortest, second);
    // Without two usable lists or an ascending shortest one, the candidates are gathered in full
    // before the first visit.
    if (!lists || !shortest->ascending) {
        std::vector<uint32_t> all;
        if (!Candidates(query, all)) {
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
        }
        for (const uint32_t slot : all) {
            if (!visit(slot))
                return;
        }
        return;
    }
    Cursor a(*shortest);
    uint32_t slot = 0;
    if (!worthIntersecting(shortest, second)) {
        while (a.next(slot) && visit(slot)) {
        }
        return;
    }
    // Both ascending: merged as they are read.
    Cursor b(*second);
    uint32_t other = 0;
    bool more = a.next(slot) && b.next(other);
    // The cursor that is behind moves on, and equal slots are visited once. With 3, 7, 9 against
    // 1, 7 only 7 is visited, and the merge stops when either list ends or visit returns false.
    while (more) {
        if (slot < other)
            more = a.next(slot);
        else if (other < slot)
            more = b.next(other);
        else
            more = visit(slot) && a.next(slot) && b.next(other);
    }
}
