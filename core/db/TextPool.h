#pragma once

#include "core/db/SlotTable.h"

#include <cstdint>
#include <string>
#include <string_view>

// Texts kept one after another in a single buffer and named by their offset,
// so that a record holds a four-byte reference instead of a string. Interned
// texts are stored once however often they are added.
class TextPool {
public:
    // The text stored once more.
    uint32_t Add(std::string_view text);
    // The reference of an equal interned text, else the text stored.
    uint32_t Intern(std::string_view text);
    std::string_view Get(uint32_t ref) const;
    // Asks the processor to fetch the text ahead of a Get.
    void Prefetch(uint32_t ref) const { __builtin_prefetch(bytes.data() + ref); }
    void Clear();
    // Bytes the texts take, length prefixes included.
    size_t Bytes() const { return bytes.size(); }

private:
    std::string bytes; // per text: its length (7 bits a byte, low first), then the text
    SlotTable interned;
};
