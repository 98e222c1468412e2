#pragma once

#include "core/db/SlotTable.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// For texts kept in numbered slots, the slots in which each byte n-gram
// occurs, so that a substring search looks only at the slots that hold the
// query's rarest n-gram instead of at every text. Lists are delta-coded.
// Slots given a new text keep their old postings: the candidates are a
// superset that the caller checks against the current texts.
class GramPostings {
public:
    // Two: byte pairs, the end of a text counting as a byte of its own, so
    // that queries of any length are answered. Three: byte triples, for
    // queries of three bytes or more.
    explicit GramPostings(unsigned length);

    void Add(uint32_t slot, std::string_view text);
    void Clear();
    // Whether Candidates can answer the query (it is long enough and not empty).
    bool Answers(std::string_view query) const;
    // Appends every slot whose text may contain the query, with repeats
    // possible; true when what was appended is ascending without repeats.
    bool Candidates(std::string_view query, std::vector<uint32_t>& out) const;
    // Calls visit with the slots that Candidates gives, ascending and each
    // once, until visit returns false: a search that wants the first few
    // matches decodes no more of the lists than it reads.
    void VisitCandidates(std::string_view query, const std::function<bool(uint32_t)>& visit) const;
    size_t Postings() const { return postings; }

private:
    struct List {
        uint32_t gram = 0;
        uint32_t last = 0;
        uint32_t count = 0;
        bool ascending = true;
        std::vector<uint8_t> deltas;
    };

    uint32_t gramAt(std::string_view text, size_t at) const;
    const List* find(uint32_t gram) const;
    List& obtain(uint32_t gram);
    static void append(List& list, uint32_t slot);
    struct Cursor;

    static void decode(const List& list, std::vector<uint32_t>& out);
    bool unionOfPrefix(unsigned char first, std::vector<uint32_t>& out) const;
    // The lists of the query's rarest and second rarest grams (second null
    // for one gram); false when a gram of the query is in no text.
    bool rarest(std::string_view query, const List*& shortest, const List*& second) const;
    static bool worthIntersecting(const List* shortest, const List* second);

    unsigned length;
    size_t postings = 0;
    std::vector<List> lists;
    SlotTable listOfGram;
};
