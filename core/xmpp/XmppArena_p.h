#pragma once

// Bump allocator for the nodes of one parsed stanza: its memory comes in a few
// chunks from the context and goes back at once, when the last node held in it
// is released.

#include "core/xmpp/XmppTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct XmppArenaChunk;

// Private: the fields are here so that taking a piece from the current chunk
// is inlined into the parser.
struct XmppArena {
    XmppCtx* ctx;
    XmppArenaChunk* chunks;
    char* cur;
    char* end;
    size_t nextChunk;
    size_t holds;
};

// Nodes hold pointers and sizes only; texts need no alignment.
constexpr size_t kXmppArenaNodeAlign = alignof(void*) > alignof(size_t) ? alignof(void*) : alignof(size_t);

// None when memory runs out.
XmppArena* XmppArena_New(XmppCtx* ctx);
// A piece of a new chunk, when the current one has no room for size bytes:
// aligned for any node field; none when memory runs out.
void* XmppArena_TakeFromNewChunk(XmppArena* arena, size_t size);

// size bytes at an alignment that is a power of two; none when memory runs out.
inline void* XmppArena_Take(XmppArena* arena, size_t size, size_t align)
{
    auto v = reinterpret_cast<uintptr_t>(arena->cur);
    char* p = arena->cur + ((align - (v & (align - 1))) & (align - 1));
    if (p <= arena->end && size <= static_cast<size_t>(arena->end - p)) {
        arena->cur = p + size;
        return p;
    }
    return XmppArena_TakeFromNewChunk(arena, size);
}
// size bytes aligned for any node field; none when memory runs out.
inline void* XmppArena_Alloc(XmppArena* arena, size_t size)
{
    return XmppArena_Take(arena, size, kXmppArenaNodeAlign);
}
// size bytes for text, not aligned; none when memory runs out.
inline char* XmppArena_Bytes(XmppArena* arena, size_t size)
{
    return static_cast<char*>(XmppArena_Take(arena, size, 1));
}
// A copy of len bytes followed by a NUL; none when memory runs out.
char* XmppArena_Copy(XmppArena* arena, const char* s, size_t len);
// A copy of the zero-terminated s, its length in len; none when memory runs
// out. Copied and measured in one pass while the current chunk has room.
inline char* XmppArena_CopyText(XmppArena* arena, const char* s, size_t* len)
{
    char* start = arena->cur;
    for (char* p = start; p < arena->end; ++p) {
        if ((*p = s[p - start]) == '\0') {
            *len = static_cast<size_t>(p - start);
            arena->cur = p + 1;
            return start;
        }
    }
    // Longer than the rest of the chunk: what was copied there stays unused.
    *len = std::strlen(s);
    return XmppArena_Copy(arena, s, *len);
}
// One more node lives in the arena.
inline void XmppArena_Hold(XmppArena* arena)
{
    ++arena->holds;
}
// The last node is gone: the arena's chunks go back.
void XmppArena_Free(XmppArena* arena);
// One node less; the last one frees the arena.
inline void XmppArena_Drop(XmppArena* arena)
{
    if (--arena->holds == 0)
        XmppArena_Free(arena);
}
