#include "core/xmpp/XmppArena_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"

#include <cstdint>
#include <cstring>

// Chunks are chained through their first bytes; a chunk's first free byte is
// aligned for any node field.
struct XmppArenaChunk {
    XmppArenaChunk* next;
};

namespace {

const size_t kFirstChunk = 4096;
const size_t kMaxChunk = 64 * 1024;
const size_t kChunkHead = (sizeof(XmppArenaChunk) + kXmppArenaNodeAlign - 1) & ~(kXmppArenaNodeAlign - 1);

// A chunk of `size` bytes (head included) put at the front of the chain; its
// first free byte.
char* addChunk(XmppArena* a, size_t size)
{
    auto* c = static_cast<XmppArenaChunk*>(XmppCtx_Alloc(a->ctx, size));
    if (!c)
        return nullptr;
    c->next = a->chunks;
    a->chunks = c;
    return reinterpret_cast<char*>(c) + kChunkHead;
}

} // namespace

void* XmppArena_TakeFromNewChunk(XmppArena* a, size_t size)
{
    // A large piece gets a chunk of its own; the current chunk stays current.
    if (size > a->nextChunk / 4)
        return size > SIZE_MAX - kChunkHead ? nullptr : addChunk(a, kChunkHead + size);
    char* p = addChunk(a, a->nextChunk);
    if (!p)
        return nullptr;
    a->end = reinterpret_cast<char*>(a->chunks) + a->nextChunk;
    a->cur = p + size;
    if (a->nextChunk < kMaxChunk)
        a->nextChunk *= 2;
    return p;
}

XmppArena* XmppArena_New(XmppCtx* ctx)
{
    void* spare = ctx->spareArenaChunk.exchange(nullptr, std::memory_order_acquire);
    auto* c = static_cast<XmppArenaChunk*>(spare ? spare : XmppCtx_Alloc(ctx, kFirstChunk));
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

char* XmppArena_Copy(XmppArena* a, const char* s, size_t len)
{
    char* p = len == SIZE_MAX ? nullptr : XmppArena_Bytes(a, len + 1);
    if (!p)
        return nullptr;
    std::memcpy(p, s, len);
    p[len] = '\0';
    return p;
}

void XmppArena_Free(XmppArena* a)
{
    XmppCtx* ctx = a->ctx;
    // The record lives in the last chunk of the chain, the first one made: it
    // is kept for the next arena, in place of one kept before.
    for (XmppArenaChunk* c = a->chunks; c;) {
        XmppArenaChunk* next = c->next;
        if (!next) {
            XmppCtx_Free(ctx, ctx->spareArenaChunk.exchange(c, std::memory_order_acq_rel));
            break;
        }
        XmppCtx_Free(ctx, c);
        c = next;
    }
}
