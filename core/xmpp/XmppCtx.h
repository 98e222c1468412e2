#pragma once

// Library context: memory functions, logger, connections and loop state.

#include "core/xmpp/XmppTypes.h"

#include <cstdarg>

// Process-wide start and end (TLS library); called once by the session owner.
ORVANCORE_API void XmppCtx_Init();
ORVANCORE_API void XmppCtx_Shutdown();
// True only for major 0.
ORVANCORE_API bool XmppVersionCheck(int major, int minor);

ORVANCORE_API XmppCtx* XmppCtx_New(const XmppMemory* mem, const XmppLogger* log);
ORVANCORE_API void XmppCtx_Destroy(XmppCtx* ctx);

ORVANCORE_API void* XmppCtx_Alloc(const XmppCtx* ctx, size_t size);
ORVANCORE_API void XmppCtx_Free(const XmppCtx* ctx, void* p);
ORVANCORE_API void* XmppCtx_Realloc(const XmppCtx* ctx, void* p, size_t size);
ORVANCORE_API char* XmppCtx_Strdup(const XmppCtx* ctx, const char* s);

// Loop state (XmppLoopState); read and written from any thread.
ORVANCORE_API int XmppCtx_GetLoopState(const XmppCtx* ctx);
ORVANCORE_API void XmppCtx_SetLoopState(XmppCtx* ctx, int state);

// Log dispatch: goes to the context's logger (the empty one unless given).
// XmppLogs: the context has a logger; a line costly to prepare is prepared
// only then.
bool XmppLogs(const XmppCtx* ctx);
void XmppLog(const XmppCtx* ctx, int level, const char* area, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void XmppLogV(const XmppCtx* ctx, int level, const char* area, const char* fmt, va_list ap);
#define XmppDebug(ctx, area, ...) XmppLog(ctx, XMPP_LEVEL_DEBUG, area, __VA_ARGS__)
#define XmppInfo(ctx, area, ...) XmppLog(ctx, XMPP_LEVEL_INFO, area, __VA_ARGS__)
#define XmppWarn(ctx, area, ...) XmppLog(ctx, XMPP_LEVEL_WARN, area, __VA_ARGS__)
#define XmppError(ctx, area, ...) XmppLog(ctx, XMPP_LEVEL_ERROR, area, __VA_ARGS__)

// A logger writing "area LEVEL message" to standard error at or above a level.
ORVANCORE_API const XmppLogger* XmppGetDefaultLogger(int level);
