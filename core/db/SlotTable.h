#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Open-addressing table of 32-bit values, usually slots of an outside array
// whose elements carry the keys. The caller gives the hash of a key and the
// test that a value holds that key, so the table keeps no key copies: four
// bytes a cell, at most half the cells used, linear probing.
class SlotTable {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The value whose element matches, or kNone.
    template <class Matches> uint32_t Find(size_t hash, Matches&& matches) const
    {
        if (cells.empty())
            return kNone;
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            const uint32_t cell = cells[i];
            if (cell == 0)
                return kNone;
            if (matches(cell - 1))
                return cell - 1;
        }
    }

    // Adds a value that is not in the table; hashOf(value) gives the hash of
    // any value held, for growing.
    template <class HashOf> void Insert(size_t hash, uint32_t value, HashOf&& hashOf)
    {
        if ((count + 1) * 2 > cells.size())
            grow(hashOf);
        size_t i = hash & mask();
        while (cells[i] != 0)
            i = (i + 1) & mask();
        cells[i] = value + 1;
        ++count;
    }

    // Removes the value whose element matches; false when there is none.
    template <class Matches, class HashOf> bool Erase(size_t hash, Matches&& matches, HashOf&& hashOf)
    {
        if (cells.empty())
            return false;
        size_t hole = hash & mask();
        for (;; hole = (hole + 1) & mask()) {
            if (cells[hole] == 0)
                return false;
            if (matches(cells[hole] - 1))
                break;
        }
        // Backward shift: move up every later value of the run that may not
        // stay behind the hole.
        for (size_t j = (hole + 1) & mask(); cells[j] != 0; j = (j + 1) & mask()) {
            const size_t home = hashOf(cells[j] - 1) & mask();
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays)
                continue;
            cells[hole] = cells[j];
            hole = j;
        }
        cells[hole] = 0;
        --count;
        return true;
    }

    void Clear()
    {
        std::vector<uint32_t>().swap(cells);
        count = 0;
    }
    // Room for n values without growing; nothing once values are in.
    void Reserve(size_t n)
    {
        if (count != 0)
            return;
        size_t size = 16;
        while (size < 2 * n)
            size *= 2;
        if (size > cells.size())
            cells.assign(size, 0);
    }
    size_t size() const { return count; }

    // A well-mixed hash of an integer key (the low bits pick the cell).
    static size_t HashInt(uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return static_cast<size_t>(key);
    }

private:
    size_t mask() const { return cells.size() - 1; }

    template <class HashOf> void grow(HashOf&& hashOf)
    {
        std::vector<uint32_t> old(cells.empty() ? 16 : cells.size() * 2, 0);
        old.swap(cells);
        for (const uint32_t cell : old) {
            if (cell == 0)
                continue;
            size_t i = hashOf(cell - 1) & mask();
            while (cells[i] != 0)
                i = (i + 1) & mask();
            cells[i] = cell;
        }
    }

    std::vector<uint32_t> cells; // value + 1; 0 is an empty cell
    size_t count = 0;
};
