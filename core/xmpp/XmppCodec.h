#pragma once

// Small codecs of the library: Base64, MD5, hexadecimal, the formatter.

#include "core/xmpp/XmppTypes.h"

#include <cstdarg>

// Base64 (RFC 4648, "=" padding); results are freed with XmppCtx_Free.
ORVANCORE_API char* XmppBase64_Encode(const XmppCtx* ctx, const unsigned char* data, size_t len);
// None for a length not a multiple of 4 or a character outside the alphabet.
ORVANCORE_API unsigned char* XmppBase64_Decode(const XmppCtx* ctx, const char* text, size_t len,
                                               size_t* outLen);

// MD5 (RFC 1321).
struct XmppMd5 {
    void* impl;
};
ORVANCORE_API void XmppMd5_Init(XmppMd5* md5);
ORVANCORE_API void XmppMd5_Update(XmppMd5* md5, const void* data, size_t len);
ORVANCORE_API void XmppMd5_Final(XmppMd5* md5, unsigned char digest[16]);

// 32 hexadecimal digits and a NUL into out.
ORVANCORE_API void XmppHex_Digest(const unsigned char digest[16], bool upper, char out[33]);

// printf-style with the C99 snprintf contract; a missing string prints "<NULL>".
ORVANCORE_API int XmppSnprintf(char* buf, size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
ORVANCORE_API int XmppVsnprintf(char* buf, size_t size, const char* fmt, va_list ap);
