#pragma once

// Stream parser on Expat: stream start, complete top-level stanzas, stream end.

#include "core/xmpp/XmppTypes.h"

typedef void (*XmppParserStartFn)(const char* name, const char** attrs, void* userdata);
typedef void (*XmppParserEndFn)(const char* name, void* userdata);
typedef void (*XmppParserStanzaFn)(XmppStanza* stanza, void* userdata);

// Default limits of one stanza: element levels (the stanza itself is level 1)
// and bytes. A stanza over either is an XML error.
enum { XMPP_PARSER_MAX_DEPTH = 64 };
const size_t XMPP_PARSER_MAX_BYTES = 10u << 20;

ORVANCORE_API XmppParser* XmppParser_New(XmppCtx* ctx, XmppParserStartFn start, XmppParserEndFn end,
                                         XmppParserStanzaFn stanza, void* userdata);
// Limits of one stanza; 0 keeps the default.
ORVANCORE_API void XmppParser_SetLimits(XmppParser* parser, int maxDepth, size_t maxBytes);
// 1, or 0 when no Expat parser could be made.
ORVANCORE_API int XmppParser_Reset(XmppParser* parser);
ORVANCORE_API void XmppParser_Free(XmppParser* parser);
// 1 when the bytes were accepted, 0 on an XML error (also a stanza over a
// limit, which is then dropped); never final.
ORVANCORE_API int XmppParser_Feed(XmppParser* parser, const char* data, size_t len);

// Value of a name in an Expat attribute list (name, value, ..., none), or none.
ORVANCORE_API const char* XmppAttrLookup(const char** attrs, const char* name);
