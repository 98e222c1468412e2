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
    // Readable when another thread queued work or asked the loop to stop
    // (an eventfd polled beside the sockets; -1 when none could be made).
    int wakeFd = -1;
    // Set by the wake-up that writes the counter, cleared by the loop once it
    // has emptied it: wake-ups asked for meanwhile write nothing, since the
    // pass that follows the wait takes what they queued.
    std::atomic<bool> wakePending{false};
    // The wait of one XmppRun pass; tests make it long.
    std::atomic<int> loopWaitMs{1000};
    // The first chunk of the stanza arena freed last, taken by the next one
    // (stanzas are released on other threads than the parser's).
    std::atomic<void*> spareArenaChunk{nullptr};
};

// Wakes a loop waiting for its sockets, unless called from inside one of the
// context's passes (which writes the queue at the start of its next pass).
void XmppCtx_Wake(XmppCtx* ctx);
// Empties the wake-up counter (the loop, after a wait it ended).
void XmppCtx_DrainWake(XmppCtx* ctx);
void XmppCtx_SetLoopWait(XmppCtx* ctx, int ms);

// Marks the current thread as running a pass of the context while it lives.
class XmppLoopPass {
public:
    explicit XmppLoopPass(const XmppCtx* ctx);
    ~XmppLoopPass();
    XmppLoopPass(const XmppLoopPass&) = delete;
    XmppLoopPass& operator=(const XmppLoopPass&) = delete;

private:
    const XmppCtx* m_outer;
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
