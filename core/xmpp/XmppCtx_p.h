#pragma once

// Internal layout of the context, shared by the library's own files.

#include "core/xmpp/XmppTypes.h"

#include <atomic>
#include <cstdarg>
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

// Formats into small when the text fits, else into memory from the context
// (freed by the caller when it is not small); none without memory. *len gets
// the text's length.
char* XmppCtx_VFormat(const XmppCtx* ctx, char* small, size_t size, size_t* len, const char* fmt, va_list ap);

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
