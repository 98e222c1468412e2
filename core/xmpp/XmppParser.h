#pragma once

// Stream parser on Expat: stream start, complete top-level stanzas, stream end.

#include "core/xmpp/XmppTypes.h"

typedef void (*XmppParserStartFn)(const char* name, const char** attrs, void* userdata);
typedef void (*XmppParserEndFn)(const char* name, void* userdata);
typedef void (*XmppParserStanzaFn)(XmppStanza* stanza, void* userdata);

ORVANCORE_API XmppParser* XmppParser_New(XmppCtx* ctx, XmppParserStartFn start, XmppParserEndFn end,
                                         XmppParserStanzaFn stanza, void* userdata);
// 1, or 0 when no Expat parser could be made.
ORVANCORE_API int XmppParser_Reset(XmppParser* parser);
ORVANCORE_API void XmppParser_Free(XmppParser* parser);
// 1 when the bytes were accepted, 0 on an XML error; never final.
ORVANCORE_API int XmppParser_Feed(XmppParser* parser, const char* data, size_t len);

// Value of a name in an Expat attribute list (name, value, ..., none), or none.
ORVANCORE_API const char* XmppAttrLookup(const char** attrs, const char* name);
