/*
 * Appends texts to one buffer and reads them back by offset; interned holds only offsets and
 * hashes the texts they point to. A view from Get holds until the buffer next grows or is cleared,
 * so it should not be kept across Add or Intern.
 */
#include "core/db/TextPool.h"

#include <functional>

namespace {

size_t hashOf(std::string_view text)
{
    return std::hash<std::string_view>()(text);
}

} // namespace

uint32_t TextPool::Add(std::string_view text)
{
    const auto ref = static_cast<uint32_t>(bytes.size());
    size_t length = text.size();
    // A length of 300 is written as 0xAC 0x02. An empty text still writes one zero byte, so it too
    // has an offset of its own.
    do {
        const auto low = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        bytes += static_cast<char>(length ? (low | 0x80) : low);
    } while (length);
    bytes.append(text.data(), text.size());
    return ref;
}

uint32_t TextPool::Intern(std::string_view text)
{
    const size_t hash = hashOf(text);
    const uint32_t known = interned.Find(hash, [&](uint32_t ref) { return Get(ref) == text; });
    if (known != SlotTable::kNone)
        return known;
    const uint32_t ref = Add(text);
    interned.Insert(hash, ref, [&](uint32_t held) { return hashOf(Get(held)); });
    return ref;
}

std::string_view TextPool::Get(uint32_t ref) const
{
    size_t length = 0;
    size_t at = ref;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return std::string_view(bytes.data() + at, length);
}

void TextPool::Clear()
{
    std::string().swap(bytes);
    interned.Clear();
}
