#pragma once

// String-keyed hash table with a fixed number of buckets.

#include "core/xmpp/XmppTypes.h"

typedef void (*XmppHashFree)(const XmppCtx* ctx, void* value);

ORVANCORE_API XmppHash* XmppHash_New(XmppCtx* ctx, int buckets, XmppHashFree release);
ORVANCORE_API XmppHash* XmppHash_Clone(XmppHash* table);
// Drops a reference; the last one frees every entry.
ORVANCORE_API void XmppHash_Release(XmppHash* table);
// Drops an entry with the same key first; 0, or -1 when memory runs out.
ORVANCORE_API int XmppHash_Add(XmppHash* table, const char* key, void* value);
ORVANCORE_API void* XmppHash_Get(XmppHash* table, const char* key);
// 0, or -1 when the key is absent.
ORVANCORE_API int XmppHash_Drop(XmppHash* table, const char* key);
ORVANCORE_API int XmppHash_Count(const XmppHash* table);
ORVANCORE_API int XmppHash_Bucket(const char* key, int buckets);

// Keys bucket by bucket, newest first within a bucket; holds a reference.
ORVANCORE_API XmppHashIter* XmppHashIter_New(XmppHash* table);
ORVANCORE_API const char* XmppHashIter_Next(XmppHashIter* iter);
ORVANCORE_API void XmppHashIter_Release(XmppHashIter* iter);
