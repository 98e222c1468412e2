#pragma once

// Internal layout of the context, shared by the library's own files.

#include "core/xmpp/XmppTypes.h"

#include <atomic>
#include <new>
#include <utility>

struct XmppConnList {
    XmppConn* conn;
    XmppConnList* next;
};

struct XmppCtx {
    XmppMemory mem;
    XmppLogger log;
    std::atomic<int> loopState{0};
    XmppConnList* connList = nullptr;
};

void* XmppCtx_Alloc(const XmppCtx* ctx, size_t size);
void XmppCtx_Free(const XmppCtx* ctx, void* p);

// Constructs a T in memory from the context's functions.
template <class T, class... Args> T* XmppCtx_Make(const XmppCtx* ctx, Args&&... args)
{
    void* p = XmppCtx_Alloc(ctx, sizeof(T));
    if (!p)
        return nullptr;
    return new (p) T(std::forward<Args>(args)...);
}

template <class T> void XmppCtx_Unmake(const XmppCtx* ctx, T* p)
{
    if (!p)
        return;
    p->~T();
    XmppCtx_Free(ctx, p);
}
