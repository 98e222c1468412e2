#pragma once

// The event loop: writes, timed handlers, connect completion, reads.

#include "core/xmpp/XmppTypes.h"

// 0 after a pass, -1 when no connection holds an open socket, or the
// negative result of a failed wait.
ORVANCORE_API int XmppRunOnce(XmppCtx* ctx, unsigned long timeoutMs);
// Runs passes while running; the last pass's result.
ORVANCORE_API int XmppRun(XmppCtx* ctx);
// Asks a running loop to stop (any thread).
ORVANCORE_API void XmppStop(XmppCtx* ctx);
