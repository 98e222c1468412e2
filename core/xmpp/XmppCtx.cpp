/*
 * Creates and destroys library contexts and routes their memory, log lines and loop wake-ups.
 * Allocations go through the function table copied into the context at creation, so a block has to
 * be freed through the same context. The log calls meet in XmppLogV, which formats with
 * XmppCtx_VFormat and hands the text to the context's logger. A wake-up travels from XmppCtx_Wake
 * to XmppCtx_DrainWake through an eventfd and a pending flag, while a thread-local mark set by
 * XmppLoopPass keeps a pass from waking its own loop.
 */
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppTls.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

void* heapAlloc(size_t size, void*)
{
    return std::malloc(size);
}
void heapFree(void* p, void*)
{
    std::free(p);
}
void* heapRealloc(void* p, size_t size, void*)
{
    return std::realloc(p, size);
}

const XmppMemory kHeap = {heapAlloc, heapFree, heapRealloc, nullptr};
const XmppLogger kNoLog = {nullptr, nullptr};

// Indexed by the clamped level, so the order has to follow levels 0 to 3.
const char* const kLevelNames[] = {"DEBUG", "INFO", "WARN", "ERROR"};

int clampLevel(int level)
{
    return level < 0 ? 0 : (level > 3 ? 3 : level);
}

void defaultLogHandler(void* userdata, int level, const char* area, const char* msg)
{
    // The userdata points at the logger's threshold: with 2, levels 2 and 3 are printed, and a
    // level of 7 is clamped to 3 and printed as ERROR.
    int threshold = *static_cast<const int*>(userdata);
    if (clampLevel(level) >= threshold)
        std::fprintf(stderr, "%s %s %s\n", area, kLevelNames[clampLevel(level)], msg);
}

// The context whose pass the current thread is running, if any.
thread_local const XmppCtx* t_passCtx = nullptr;

// The loggers below keep pointers to these elements as their userdata; the handler only reads
// through them.
const int kLevels[] = {0, 1, 2, 3};
const XmppLogger kDefaultLoggers[] = {
    {defaultLogHandler, const_cast<int*>(&kLevels[0])},
    {defaultLogHandler, const_cast<int*>(&kLevels[1])},
    {defaultLogHandler, const_cast<int*>(&kLevels[2])},
    {defaultLogHandler, const_cast<int*>(&kLevels[3])},
};

} // namespace

// TLS is set up by the first session (XmppTls_New): a start that never
// connects pays nothing for it.
void XmppCtx_Init()
{
    XmppSock_Initialize();
}

void XmppCtx_Shutdown()
{
    XmppTls_Shutdown();
    XmppSock_Shutdown();
}

bool XmppVersionCheck(int major, int minor)
{
    return major == 0 && minor >= 0;
}

XmppCtx* XmppCtx_New(const XmppMemory* mem, const XmppLogger* log)
{
    const XmppMemory& m = mem ? *mem : kHeap;
    void* p = m.alloc(sizeof(XmppCtx), m.userdata);
    if (!p)
        return nullptr;
    XmppCtx* ctx = new (p) XmppCtx();
    ctx->mem = m;
    ctx->log = log ? *log : kNoLog;
    // When this fails the context is still returned, with wakeFd at -1, and waking and draining
    // then do nothing.
    ctx->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return ctx;
}

void XmppCtx_Destroy(XmppCtx* ctx)
{
    if (!ctx)
        return;
    // Copied out first, because the last free needs the function and its userdata after the
    // context holding them is destroyed.
    XmppMemory m = ctx->mem;
    if (ctx->wakeFd >= 0)
        ::close(ctx->wakeFd);
    XmppCtx_Free(ctx, ctx->spareArenaChunk.load());
    // Connection list entries left behind belong to connections not yet released.
    ctx->~XmppCtx();
    m.free(ctx, m.userdata);
}

void* XmppCtx_Alloc(const XmppCtx* ctx, size_t size)
{
    return ctx->mem.alloc(size, ctx->mem.userdata);
}

void XmppCtx_Free(const XmppCtx* ctx, void* p)
{
    if (p)
        ctx->mem.free(p, ctx->mem.userdata);
}

void* XmppCtx_Realloc(const XmppCtx* ctx, void* p, size_t size)
{
    return ctx->mem.realloc(p, size, ctx->mem.userdata);
}

char* XmppCtx_Strdup(const XmppCtx* ctx, const char* s)
{
    size_t len = std::strlen(s);
    char* copy = static_cast<char*>(XmppCtx_Alloc(ctx, len + 1));
    if (!copy) {
        XmppError(ctx, "xmpp", "failed to allocate required memory");
        return nullptr;
    }
    std::memcpy(copy, s, len + 1);
    return copy;
}

int XmppCtx_GetLoopState(const XmppCtx* ctx)
{
    return ctx->loopState.load();
}

void XmppCtx_SetLoopState(XmppCtx* ctx, int state)
{
    ctx->loopState.store(state);
}

void XmppCtx_Wake(XmppCtx* ctx)
{
    // The flag is raised last, and only by a caller that goes on to write. Raised by one that
    // returns early, it would silence later wake-ups from other threads.
    if (ctx->wakeFd < 0 || t_passCtx == ctx || ctx->wakePending.exchange(true))
        return;
    uint64_t one = 1;
    // A full counter (EAGAIN) is awake already.
    ssize_t n = ::write(ctx->wakeFd, &one, sizeof one);
    (void)n;
}

void XmppCtx_DrainWake(XmppCtx* ctx)
{
    if (ctx->wakeFd < 0)
        return;
    uint64_t count = 0;
    // The descriptor is non-blocking, so an empty counter makes this return at once instead of
    // stalling the loop.
    ssize_t n = ::read(ctx->wakeFd, &count, sizeof count);
    (void)n;
    // Only after the read: cleared first, a wake-up written in between would
    // be read here and leave the flag set with nothing left to wake the loop.
    ctx->wakePending.exchange(false);
}

void XmppCtx_SetLoopWait(XmppCtx* ctx, int ms)
{
    ctx->loopWaitMs.store(ms);
}

XmppLoopPass::XmppLoopPass(const XmppCtx* ctx) : m_outer(t_passCtx)
{
    t_passCtx = ctx;
}

XmppLoopPass::~XmppLoopPass()
{
    // Putting back the outer context, not null, keeps the mark right when passes nest.
    t_passCtx = m_outer;
}

char* XmppCtx_VFormat(const XmppCtx* ctx, char* small, size_t size, size_t* len, const char* fmt, va_list ap)
{
    va_list copy;
    // The first formatting consumes the copy, which leaves ap intact for a second one into the
    // larger block.
    va_copy(copy, ap);
    int n = XmppVsnprintf(small, size, fmt, copy);
    va_end(copy);
    if (n < 0)
        return nullptr;
    *len = static_cast<size_t>(n);
    // The length excludes the terminator: with a size of 1024, a text of 1023 stays in small and
    // one of 1024 takes a block of 1025 bytes.
    if (*len < size)
        return small;
    char* big = static_cast<char*>(XmppCtx_Alloc(ctx, *len + 1));
    if (big)
        XmppVsnprintf(big, *len + 1, fmt, ap);
    return big;
}

bool XmppLogs(const XmppCtx* ctx)
{
    return ctx && ctx->log.handler;
}

void XmppLogV(const XmppCtx* ctx, int level, const char* area, const char* fmt, va_list ap)
{
    if (!XmppLogs(ctx))
        return;
    char small[1024];
    size_t len = 0;
    char* text = XmppCtx_VFormat(ctx, small, sizeof small, &len, fmt, ap);
    if (!text)
        return;
    ctx->log.handler(ctx->log.userdata, level, area, text);
    if (text != small)
        XmppCtx_Free(ctx, text);
}

void XmppLog(const XmppCtx* ctx, int level, const char* area, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    XmppLogV(ctx, level, area, fmt, ap);
    va_end(ap);
}

const XmppLogger* XmppGetDefaultLogger(int level)
{
    return &kDefaultLoggers[clampLevel(level)];
}
