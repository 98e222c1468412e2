#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppStanza_p.h"
#include "core/xmpp/XmppXmlText.h"

#include <cstdio>
#include <cstring>

namespace {

const int kAttrBuckets = 8;

void releaseValue(const XmppCtx* ctx, void* value)
{
    XmppCtx_Free(ctx, value);
}

int setData(XmppStanza* stanza, int type, const char* s, size_t len)
{
    char* copy = static_cast<char*>(XmppCtx_Alloc(stanza->ctx, len + 1));
    if (!copy)
        return XMPP_EMEM;
    // Text never holds what XML cannot carry (a NUL among it), so it is
    // written whole and its stored length is its length.
    size_t n =
        type == XMPP_STANZA_TEXT ? XmppXml_CopyAllowed(copy, s, len) : (std::memcpy(copy, s, len), len);
    copy[n] = '\0';
    XmppCtx_Free(stanza->ctx, stanza->data);
    stanza->data = copy;
    stanza->len = n;
    stanza->cap = 0;
    stanza->cdata = 0;
    stanza->type = type;
    return XMPP_EOK;
}

// The node's own parts; its children are the caller's business.
void freeNode(XmppStanza* s)
{
    XmppHash_Release(s->attributes);
    XmppCtx_Free(s->ctx, s->data);
    XmppCtx_Free(s->ctx, s);
}

// A copy of kind, data and attributes, without children.
XmppStanza* copyNode(const XmppStanza* src)
{
    XmppStanza* copy = XmppStanza_New(src->ctx);
    if (!copy)
        return nullptr;
    if (src->data && setData(copy, src->type, src->data, src->len) != 0)
        goto fail;
    copy->type = src->type;
    copy->cdata = src->cdata;
    if (src->attributes) {
        copy->attributes = XmppHash_New(src->ctx, kAttrBuckets, releaseValue);
        XmppHashIter* iter = copy->attributes ? XmppHashIter_New(src->attributes) : nullptr;
        if (!iter) {
            std::fputs("DEBUG HERE\n", stdout);
            goto fail;
        }
        bool ok = true;
        for (const char* key; ok && (key = XmppHashIter_Next(iter));) {
            char* value =
                XmppCtx_Strdup(src->ctx, static_cast<const char*>(XmppHash_Get(src->attributes, key)));
            ok = value && XmppHash_Add(copy->attributes, key, value) == 0;
            if (!ok)
                XmppCtx_Free(src->ctx, value);
        }
        XmppHashIter_Release(iter);
        if (!ok)
            goto fail;
    }
    return copy;
fail:
    XmppStanza_Release(copy);
    return nullptr;
}

// Links a child (whose reference the parent takes over) after the last child.
void linkLast(XmppStanza* parent, XmppStanza* child)
{
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = child;
    else
        parent->children = child;
    parent->lastChild = child;
}

} // namespace

XmppStanza* XmppStanza_New(XmppCtx* ctx)
{
    XmppStanza* s = static_cast<XmppStanza*>(XmppCtx_Alloc(ctx, sizeof(XmppStanza)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->ref = 1;
    s->ctx = ctx;
    return s;
}

XmppStanza* XmppStanza_Clone(XmppStanza* stanza)
{
    ++stanza->ref;
    return stanza;
}

XmppStanza* XmppStanza_Copy(const XmppStanza* src)
{
    XmppStanza* copy = copyNode(src);
    if (!copy)
        return nullptr;
    // Depth first through the source; `into` is the copy of the source node's parent.
    XmppStanza* into = copy;
    for (const XmppStanza* s = src->children; s;) {
        XmppStanza* c = copyNode(s);
        if (!c) {
            XmppStanza_Release(copy);
            return nullptr;
        }
        linkLast(into, c);
        if (s->children) {
            into = c;
            s = s->children;
            continue;
        }
        while (s != src && !s->next) {
            s = s->parent;
            into = into->parent;
        }
        s = s == src ? nullptr : s->next;
    }
    return copy;
}

int XmppStanza_Release(XmppStanza* stanza)
{
    if (!stanza)
        return 1;
    if (stanza->ref > 1) {
        --stanza->ref;
        return 0;
    }
    // Frees the tree without recursion: the parent links lead back up while
    // children are taken off one by one.
    stanza->parent = nullptr;
    XmppStanza* cur = stanza;
    while (cur) {
        XmppStanza* c = cur->children;
        if (!c) {
            XmppStanza* up = cur->parent;
            freeNode(cur);
            cur = up;
            continue;
        }
        cur->children = c->next;
        c->prev = c->next = nullptr;
        if (c->ref > 1) {
            // A child that lives on elsewhere loses its links into this tree.
            --c->ref;
            c->parent = nullptr;
        } else {
            c->parent = cur;
            cur = c;
        }
    }
    return 1;
}

int XmppStanza_RefCount(const XmppStanza* stanza)
{
    return stanza->ref;
}

XmppCtx* XmppStanza_GetContext(const XmppStanza* stanza)
{
    return stanza->ctx;
}

bool XmppStanza_IsText(const XmppStanza* stanza)
{
    return stanza && stanza->type == XMPP_STANZA_TEXT;
}

bool XmppStanza_IsTag(const XmppStanza* stanza)
{
    return stanza && stanza->type == XMPP_STANZA_TAG;
}

XmppStanza* XmppStanza_GetChildByPath(XmppStanza* stanza, const char* path)
{
    const size_t kMaxSegment = 1023;
    XmppStanza* cur = stanza;
    const char* p = path;
    bool first = true;
    if (*p == '/')
        ++p;
    else
        first = false;
    while (cur) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n > kMaxSegment)
            return nullptr;
        if (first) {
            if (!cur->data || cur->len != n || std::strncmp(cur->data, p, n) != 0)
                return nullptr;
            first = false;
        } else {
            XmppStanza* c = cur->children;
            while (c && !(c->type == XMPP_STANZA_TAG && c->len == n && std::strncmp(c->data, p, n) == 0))
                c = c->next;
            cur = (n == 0) ? nullptr : c;
        }
        if (!end)
            return cur;
        p = end + 1;
    }
    return nullptr;
}

XmppStanza* XmppStanza_GetChildren(XmppStanza* stanza)
{
    return stanza->children;
}

XmppStanza* XmppStanza_GetNext(XmppStanza* stanza)
{
    return stanza->next;
}

XmppStanza* XmppStanza_GetParent(XmppStanza* stanza)
{
    return stanza->parent;
}

XmppStanza* XmppStanza_GetChildByName(XmppStanza* stanza, const char* name)
{
    for (XmppStanza* c = stanza->children; c; c = c->next)
        if (c->type == XMPP_STANZA_TAG && std::strcmp(c->data, name) == 0)
            return c;
    return nullptr;
}

XmppStanza* XmppStanza_GetChildByNs(XmppStanza* stanza, const char* ns)
{
    for (XmppStanza* c = stanza->children; c; c = c->next) {
        const char* cns = XmppStanza_GetNs(c);
        if (cns && std::strcmp(cns, ns) == 0)
            return c;
    }
    return nullptr;
}

const char* XmppStanza_GetAttribute(XmppStanza* stanza, const char* name)
{
    if (stanza->type != XMPP_STANZA_TAG || !stanza->attributes)
        return nullptr;
    return static_cast<const char*>(XmppHash_Get(stanza->attributes, name));
}

const char* XmppStanza_GetNs(XmppStanza* stanza)
{
    return XmppStanza_GetAttribute(stanza, "xmlns");
}
const char* XmppStanza_GetId(XmppStanza* stanza)
{
    return XmppStanza_GetAttribute(stanza, "id");
}
const char* XmppStanza_GetType(XmppStanza* stanza)
{
    return XmppStanza_GetAttribute(stanza, "type");
}
int XmppStanza_SetNs(XmppStanza* stanza, const char* ns)
{
    return XmppStanza_SetAttribute(stanza, "xmlns", ns);
}
int XmppStanza_SetId(XmppStanza* stanza, const char* id)
{
    return XmppStanza_SetAttribute(stanza, "id", id);
}
int XmppStanza_SetType(XmppStanza* stanza, const char* type)
{
    return XmppStanza_SetAttribute(stanza, "type", type);
}

int XmppStanza_SetAttribute(XmppStanza* stanza, const char* name, const char* value)
{
    if (stanza->type != XMPP_STANZA_TAG)
        return XMPP_EINVOP;
    if (!stanza->attributes) {
        stanza->attributes = XmppHash_New(stanza->ctx, kAttrBuckets, releaseValue);
        if (!stanza->attributes)
            return XMPP_EMEM;
    }
    char* copy = XmppCtx_Strdup(stanza->ctx, value);
    if (!copy)
        return XMPP_EMEM;
    if (XmppHash_Add(stanza->attributes, name, copy) != 0) {
        XmppCtx_Free(stanza->ctx, copy);
        return XMPP_EMEM;
    }
    return XMPP_EOK;
}

int XmppStanza_GetAttributeCount(XmppStanza* stanza)
{
    return stanza->attributes ? XmppHash_Count(stanza->attributes) : 0;
}

int XmppStanza_GetAttributes(XmppStanza* stanza, const char** attrs, int slots)
{
    if (!stanza->attributes || slots <= 0)
        return 0;
    XmppHashIter* iter = XmppHashIter_New(stanza->attributes);
    if (!iter)
        return 0;
    int filled = 0;
    for (const char* key; filled < slots && (key = XmppHashIter_Next(iter));) {
        attrs[filled++] = key;
        if (filled < slots)
            attrs[filled++] = static_cast<const char*>(XmppHash_Get(stanza->attributes, key));
    }
    XmppHashIter_Release(iter);
    return filled;
}

const char* XmppStanza_GetName(XmppStanza* stanza)
{
    return stanza->type == XMPP_STANZA_TAG ? stanza->data : nullptr;
}

int XmppStanza_SetName(XmppStanza* stanza, const char* name)
{
    if (stanza->type == XMPP_STANZA_TEXT)
        return XMPP_EINVOP;
    return setData(stanza, XMPP_STANZA_TAG, name, std::strlen(name));
}

int XmppStanza_SetText(XmppStanza* stanza, const char* text)
{
    return XmppStanza_SetTextWithSize(stanza, text, std::strlen(text));
}

int XmppStanza_SetTextWithSize(XmppStanza* stanza, const char* text, size_t len)
{
    if (stanza->type == XMPP_STANZA_TAG)
        return XMPP_EINVOP;
    return setData(stanza, XMPP_STANZA_TEXT, text, len);
}

int XmppStanza_SetCDataText(XmppStanza* stanza, const char* text, size_t len)
{
    int rc = XmppStanza_SetTextWithSize(stanza, text, len);
    if (rc == XMPP_EOK)
        stanza->cdata = 1;
    return rc;
}

int XmppStanza_AppendText(XmppStanza* stanza, const char* s, size_t len)
{
    if (stanza->type != XMPP_STANZA_TEXT || !stanza->data)
        return XMPP_EINVOP;
    size_t room = stanza->cap ? stanza->cap : stanza->len + 1;
    if (stanza->len + len + 1 > room) {
        size_t grown = room * 2 > stanza->len + len + 1 ? room * 2 : stanza->len + len + 1;
        char* p = static_cast<char*>(XmppCtx_Realloc(stanza->ctx, stanza->data, grown));
        if (!p)
            return XMPP_EMEM;
        stanza->data = p;
        stanza->cap = grown;
    }
    // Copied first, then filtered in place: s may not be written to.
    std::memcpy(stanza->data + stanza->len, s, len);
    stanza->len += XmppXml_CopyAllowed(stanza->data + stanza->len, stanza->data + stanza->len, len);
    stanza->data[stanza->len] = '\0';
    return XMPP_EOK;
}

char* XmppStanza_GetText(XmppStanza* stanza, size_t* len)
{
    if (len)
        *len = 0;
    if (stanza->type == XMPP_STANZA_TEXT) {
        if (!stanza->data)
            return nullptr;
        char* copy = static_cast<char*>(XmppCtx_Alloc(stanza->ctx, stanza->len + 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, stanza->data, stanza->len + 1);
        if (len)
            *len = stanza->len;
        return copy;
    }
    size_t total = 0;
    for (XmppStanza* c = stanza->children; c; c = c->next)
        if (c->type == XMPP_STANZA_TEXT && c->data)
            total += c->len;
    if (total == 0)
        return nullptr;
    char* out = static_cast<char*>(XmppCtx_Alloc(stanza->ctx, total + 1));
    if (!out)
        return nullptr;
    size_t pos = 0;
    for (XmppStanza* c = stanza->children; c; c = c->next) {
        if (c->type == XMPP_STANZA_TEXT && c->data) {
            std::memcpy(out + pos, c->data, c->len);
            pos += c->len;
        }
    }
    out[pos] = '\0';
    if (len)
        *len = pos;
    return out;
}

const char* XmppStanza_GetTextPtr(XmppStanza* stanza)
{
    return stanza->type == XMPP_STANZA_TEXT ? stanza->data : nullptr;
}

int XmppStanza_SetBinaryText(XmppStanza* stanza, const unsigned char* data, size_t len)
{
    char* b64 = XmppBase64_Encode(stanza->ctx, data, len);
    if (!b64)
        return XMPP_EMEM;
    int rc = XmppStanza_SetText(stanza, b64);
    XmppCtx_Free(stanza->ctx, b64);
    return rc;
}

unsigned char* XmppStanza_GetBinaryText(XmppStanza* stanza, size_t* len)
{
    if (stanza->type != XMPP_STANZA_TEXT || !stanza->data)
        return nullptr;
    return XmppBase64_Decode(stanza->ctx, stanza->data, stanza->len, len);
}

int XmppStanza_AddChild(XmppStanza* parent, XmppStanza* child)
{
    XmppStanza_Clone(child);
    linkLast(parent, child);
    return XMPP_EOK;
}
