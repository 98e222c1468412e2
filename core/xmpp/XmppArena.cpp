#include "core/xmpp/XmppArena_p.h"
#include "core/xmpp/XmppCtx.h"

#include <cstdint>
#include <cstring>

namespace {

// Nodes hold pointers and sizes only; texts need no alignment.
const size_t kNodeAlign = alignof(void*) > alignof(size_t) ? alignof(void*) : alignof(size_t);
const size_t kFirstChunk = 4096;
const size_t kMaxChunk = 64 * 1024;

// Chunks are chained through their first bytes.
struct Chunk {
    Chunk* next;
};

const size_t kChunkHead = (sizeof(Chunk) + kNodeAlign - 1) & ~(kNodeAlign - 1);

// align is a power of two: no division on the way of every piece.
char* alignUp(char* p, size_t align)
{
    auto v = reinterpret_cast<uintptr_t>(p);
    return p + ((align - (v & (align - 1))) & (align - 1));
}

} // namespace

struct XmppArena {
    XmppCtx* ctx;
    Chunk* chunks;
    char* cur;
    char* end;
    size_t nextChunk;
    size_t holds;
};

namespace {

// A chunk of `size` bytes (head included) put at the front of the chain; its
// first free byte.
char* addChunk(XmppArena* a, size_t size)
{
    auto* c = static_cast<Chunk*>(XmppCtx_Alloc(a->ctx, size));
    if (!c)
        return nullptr;
    c->next = a->chunks;
    a->chunks = c;
    return reinterpret_cast<char*>(c) + kChunkHead;
}

void* take(XmppArena* a, size_t size, size_t align)
{
    char* p = alignUp(a->cur, align);
    if (p <= a->end && size <= static_cast<size_t>(a->end - p)) {
        a->cur = p + size;
        return p;
    }
    // A large piece gets a chunk of its own; the current chunk stays current.
    if (size > a->nextChunk / 4)
        return size > SIZE_MAX - kChunkHead ? nullptr : addChunk(a, kChunkHead + size);
    p = addChunk(a, a->nextChunk);
    if (!p)
        return nullptr;
    a->end = reinterpret_cast<char*>(a->chunks) + a->nextChunk;
    a->cur = p + size;
    if (a->nextChunk < kMaxChunk)
        a->nextChunk *= 2;
    return p;
}

} // namespace

XmppArena* XmppArena_New(XmppCtx* ctx)
{
    auto* c = static_cast<Chunk*>(XmppCtx_Alloc(ctx, kFirstChunk));
    if (!c)
        return nullptr;
    c->next = nullptr;
    // The arena's own record sits in its first chunk.
    char* base = reinterpret_cast<char*>(c);
    auto* a = reinterpret_cast<XmppArena*>(base + kChunkHead);
    a->ctx = ctx;
    a->chunks = c;
    a->cur = base + kChunkHead + sizeof(XmppArena);
    a->end = base + kFirstChunk;
    a->nextChunk = kFirstChunk * 2;
    a->holds = 0;
    return a;
}

void* XmppArena_Alloc(XmppArena* a, size_t size)
{
    return take(a, size, kNodeAlign);
}

char* XmppArena_Bytes(XmppArena* a, size_t size)
{
    return static_cast<char*>(take(a, size, 1));
}

char* XmppArena_Copy(XmppArena* a, const char* s, size_t len)
{
    char* p = len == SIZE_MAX ? nullptr : XmppArena_Bytes(a, len + 1);
    if (!p)
        return nullptr;
    std::memcpy(p, s, len);
    p[len] = '\0';
    return p;
}

void XmppArena_Hold(XmppArena* a)
{
    ++a->holds;
}

void XmppArena_Drop(XmppArena* a)
{
    if (--a->holds > 0)
        return;
    XmppCtx* ctx = a->ctx;
    // The record lives in the last chunk of the chain, freed last.
    for (Chunk* c = a->chunks; c;) {
        Chunk* next = c->next;
        XmppCtx_Free(ctx, c);
        c = next;
    }
}
