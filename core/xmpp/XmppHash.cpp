/*
 * A reference-counted table that chains entries with colliding keys in a fixed array of buckets.
 * It copies and owns its keys; values are handed to the release callback when an entry goes, or
 * left to the caller if there is none. Iterators hold a reference to the table, which keeps it
 * alive but does not protect the current entry from being dropped.
 */
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"

#include <cstring>

struct XmppHashEntry {
    char* key;
    void* value;
    XmppHashEntry* next;
};

struct XmppHash {
    int ref;
    XmppCtx* ctx;
    XmppHashFree release;
    int length;
    int count;
    XmppHashEntry** buckets;
};

struct XmppHashIter {
    XmppHash* table;
    int bucket;
    XmppHashEntry* entry;
};

namespace {

void freeEntry(XmppHash* table, XmppHashEntry* e)
{
    if (table->release)
        table->release(table->ctx, e->value);
    XmppCtx_Free(table->ctx, e->key);
    XmppCtx_Free(table->ctx, e);
}

} // namespace

// XORs the bytes into four lanes of an unsigned int, the fifth byte sharing the lane of the first.
// For "ab" this gives 0x6261, or 25185, which with 32 buckets falls in bucket 1. The count must be
// positive.
int XmppHash_Bucket(const char* key, int buckets)
{
    unsigned int h = 0;
    for (size_t i = 0; key[i]; ++i)
        h ^= static_cast<unsigned int>(static_cast<unsigned char>(key[i])) << (8 * (i % 4));
    return static_cast<int>(h % static_cast<unsigned int>(buckets));
}

XmppHash* XmppHash_New(XmppCtx* ctx, int buckets, XmppHashFree release)
{
    if (buckets <= 0)
        return nullptr;
    XmppHash* table = static_cast<XmppHash*>(XmppCtx_Alloc(ctx, sizeof(XmppHash)));
    if (!table)
        return nullptr;
    table->buckets = static_cast<XmppHashEntry**>(XmppCtx_Alloc(ctx, sizeof(XmppHashEntry*) * buckets));
    if (!table->buckets) {
        XmppCtx_Free(ctx, table);
        return nullptr;
    }
    std::memset(table->buckets, 0, sizeof(XmppHashEntry*) * buckets);
    table->ref = 1;
    table->ctx = ctx;
    table->release = release;
    table->length = buckets;
    table->count = 0;
    return table;
}

XmppHash* XmppHash_Clone(XmppHash* table)
{
    ++table->ref;
    return table;
}

// Null is ignored, and entries are freed only when the last reference goes, including those held
// by iterators.
void XmppHash_Release(XmppHash* table)
{
    if (!table || --table->ref > 0)
        return;
    for (int i = 0; i < table->length; ++i) {
        XmppHashEntry* e = table->buckets[i];
        while (e) {
            XmppHashEntry* next = e->next;
            freeEntry(table, e);
            e = next;
        }
    }
    XmppCtx_Free(table->ctx, table->buckets);
    XmppCtx_Free(table->ctx, table);
}

// Both allocations come before the drop, so running out of memory leaves an existing entry
// untouched. The key is read again after the drop, so it must not be the text stored in the entry
// being replaced.
int XmppHash_Add(XmppHash* table, const char* key, void* value)
{
    XmppHashEntry* e = static_cast<XmppHashEntry*>(XmppCtx_Alloc(table->ctx, sizeof(XmppHashEntry)));
    if (!e)
        return -1;
    e->key = XmppCtx_Strdup(table->ctx, key);
    if (!e->key) {
        XmppCtx_Free(table->ctx, e);
        return -1;
    }
    XmppHash_Drop(table, key);
    int b = XmppHash_Bucket(key, table->length);
    e->value = value;
    e->next = table->buckets[b];
    table->buckets[b] = e;
    ++table->count;
    return 0;
}

// Null means either an absent key or a stored null value.
void* XmppHash_Get(XmppHash* table, const char* key)
{
    for (XmppHashEntry* e = table->buckets[XmppHash_Bucket(key, table->length)]; e; e = e->next)
        if (std::strcmp(e->key, key) == 0)
            return e->value;
    return nullptr;
}

int XmppHash_Drop(XmppHash* table, const char* key)
{
    XmppHashEntry** link = &table->buckets[XmppHash_Bucket(key, table->length)];
    for (; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) {
            XmppHashEntry* e = *link;
            *link = e->next;
            freeEntry(table, e);
            --table->count;
            return 0;
        }
    }
    return -1;
}

int XmppHash_Count(const XmppHash* table)
{
    return table->count;
}

XmppHashIter* XmppHashIter_New(XmppHash* table)
{
    XmppHashIter* iter = static_cast<XmppHashIter*>(XmppCtx_Alloc(table->ctx, sizeof(XmppHashIter)));
    if (!iter)
        return nullptr;
    iter->table = XmppHash_Clone(table);
    iter->bucket = -1;
    iter->entry = nullptr;
    return iter;
}

// Steps along the current chain, then on to the next non-empty bucket; starting at -1 makes the
// first call begin with bucket 0. After the end it keeps returning null. The returned key belongs
// to the table.
const char* XmppHashIter_Next(XmppHashIter* iter)
{
    XmppHash* t = iter->table;
    if (iter->entry)
        iter->entry = iter->entry->next;
    while (!iter->entry && iter->bucket + 1 < t->length)
        iter->entry = t->buckets[++iter->bucket];
    return iter->entry ? iter->entry->key : nullptr;
}

void XmppHashIter_Release(XmppHashIter* iter)
{
    if (!iter)
        return;
    XmppHash* t = iter->table;
    // Read first, because releasing the table may free it.
    XmppCtx* ctx = t->ctx;
    XmppHash_Release(t);
    XmppCtx_Free(ctx, iter);
}
