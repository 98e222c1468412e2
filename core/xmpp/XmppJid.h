#pragma once

// JID helpers; each result is new text freed with XmppCtx_Free, or none.

#include "core/xmpp/XmppTypes.h"

ORVANCORE_API char* XmppJid_New(const XmppCtx* ctx, const char* node, const char* domain,
                                const char* resource);
ORVANCORE_API char* XmppJid_Bare(const XmppCtx* ctx, const char* jid);
ORVANCORE_API char* XmppJid_Node(const XmppCtx* ctx, const char* jid);
ORVANCORE_API char* XmppJid_Domain(const XmppCtx* ctx, const char* jid);
ORVANCORE_API char* XmppJid_Resource(const XmppCtx* ctx, const char* jid);
