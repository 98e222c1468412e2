#pragma once

// SASL computations: PLAIN (RFC 4616) and DIGEST-MD5 (RFC 2831).

#include "core/xmpp/XmppTypes.h"

// Base64 of NUL, authentication id, NUL, password; none without memory.
ORVANCORE_API char* XmppSasl_PlainMessage(const XmppCtx* ctx, const char* authid, const char* password);
// Key/value table (10 buckets) of a Base64 challenge, or none.
ORVANCORE_API XmppHash* XmppSasl_DecodeChallenge(XmppCtx* ctx, const char* challenge);
// A fresh random client nonce (32 upper-case hexadecimal digits), or none.
ORVANCORE_API char* XmppSasl_NewCnonce(const XmppCtx* ctx);
// Base64 response to a challenge, or none. When rspauth is given it receives
// the server proof the final challenge must carry (freed by the caller).
ORVANCORE_API char* XmppSasl_DigestMd5Response(XmppCtx* ctx, const char* challenge, const char* jid,
                                               const char* password, const char* cnonce, char** rspauth);
// True when a Base64 challenge carries rspauth equal to the expected proof.
ORVANCORE_API bool XmppSasl_CheckRspauth(XmppCtx* ctx, const char* challenge, const char* expected);
// text + "," (when not empty) + key + "=" + value (quoted when asked); the old
// text is consumed; none without memory.
ORVANCORE_API char* XmppSasl_GetValue(const XmppCtx* ctx, XmppHash* table, const char* key, char* text,
                                      bool quote);
