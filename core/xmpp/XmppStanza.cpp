#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppXmlText.h"

#include <cstdio>
#include <cstring>

struct XmppStanza {
    int ref;
    XmppCtx* ctx;
    int type;
    XmppStanza* prev;
    XmppStanza* next;
    XmppStanza* children;
    XmppStanza* parent;
    char* data;
    XmppHash* attributes;
};

namespace {

const int kAttrBuckets = 8;
const size_t kTextBlock = 4096;

void releaseValue(const XmppCtx* ctx, void* value)
{
    XmppCtx_Free(ctx, value);
}

// Growing output buffer of the serialiser.
struct TextBuf {
    XmppCtx* ctx;
    char* data;
    size_t used;
    size_t size;
};

bool bufAppend(TextBuf* buf, const char* s, size_t len)
{
    if (buf->size - buf->used - 1 < len) {
        size_t grow = len <= kTextBlock ? kTextBlock : len;
        char* p = static_cast<char*>(XmppCtx_Realloc(buf->ctx, buf->data, buf->size + grow));
        if (!p)
            return false;
        buf->data = p;
        buf->size += grow;
    }
    std::memcpy(buf->data + buf->used, s, len);
    buf->used += len;
    return true;
}

bool appendCStr(TextBuf* buf, const char* s)
{
    return bufAppend(buf, s, std::strlen(s));
}

// Appends text with the forbidden characters and the bytes that are not UTF-8
// dropped and, for attributes, escaped.
bool appendXml(TextBuf* buf, const char* s, bool attribute)
{
    size_t len = std::strlen(s);
    size_t runStart = 0;
    for (size_t i = 0; i < len;) {
        bool allowed = true;
        size_t n = XmppXml_NextChar(s + i, len - i, &allowed);
        const char* entity = allowed && attribute ? XmppXml_AttrEntity(s[i]) : nullptr;
        if (allowed && !entity) {
            i += n;
            continue;
        }
        if (!bufAppend(buf, s + runStart, i - runStart))
            return false;
        if (entity && !appendCStr(buf, entity))
            return false;
        i += n;
        runStart = i;
    }
    return bufAppend(buf, s + runStart, len - runStart);
}

int render(XmppStanza* stanza, TextBuf* buf);

int renderTag(XmppStanza* stanza, TextBuf* buf)
{
    if (!stanza->data)
        return XMPP_EINVOP;
    if (!appendCStr(buf, "<") || !appendCStr(buf, stanza->data))
        return XMPP_EMEM;
    if (stanza->attributes && XmppHash_Count(stanza->attributes) > 0) {
        XmppHashIter* iter = XmppHashIter_New(stanza->attributes);
        if (!iter)
            return XMPP_EMEM;
        bool ok = true;
        for (const char* key; ok && (key = XmppHashIter_Next(iter));) {
            const char* value = static_cast<const char*>(XmppHash_Get(stanza->attributes, key));
            ok = appendCStr(buf, " ") && appendCStr(buf, key) && appendCStr(buf, "=\"") &&
                 appendXml(buf, value, true) && appendCStr(buf, "\"");
        }
        XmppHashIter_Release(iter);
        if (!ok)
            return XMPP_EMEM;
    }
    if (!stanza->children)
        return appendCStr(buf, "/>") ? 0 : XMPP_EMEM;
    if (!appendCStr(buf, ">"))
        return XMPP_EMEM;
    for (XmppStanza* c = stanza->children; c; c = c->next) {
        int rc = render(c, buf);
        if (rc < 0)
            return rc;
    }
    if (!appendCStr(buf, "</") || !appendCStr(buf, stanza->data) || !appendCStr(buf, ">"))
        return XMPP_EMEM;
    return 0;
}

int render(XmppStanza* stanza, TextBuf* buf)
{
    int rc = XMPP_EINVOP;
    if (stanza->type == XMPP_STANZA_TEXT)
        rc = stanza->data ? (appendXml(buf, stanza->data, false) ? 0 : XMPP_EMEM) : XMPP_EINVOP;
    else if (stanza->type == XMPP_STANZA_TAG)
        rc = renderTag(stanza, buf);
    return rc < 0 ? rc : static_cast<int>(buf->used);
}

int setData(XmppStanza* stanza, int type, const char* s, size_t len)
{
    char* copy = static_cast<char*>(XmppCtx_Alloc(stanza->ctx, len + 1));
    if (!copy)
        return XMPP_EMEM;
    std::memcpy(copy, s, len);
    copy[len] = '\0';
    XmppCtx_Free(stanza->ctx, stanza->data);
    stanza->data = copy;
    stanza->type = type;
    return XMPP_EOK;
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
    XmppStanza* copy = XmppStanza_New(src->ctx);
    if (!copy)
        return nullptr;
    copy->type = src->type;
    if (src->data && !(copy->data = XmppCtx_Strdup(src->ctx, src->data)))
        goto fail;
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
    for (XmppStanza* c = src->children; c; c = c->next) {
        XmppStanza* child = XmppStanza_Copy(c);
        if (!child)
            goto fail;
        XmppStanza_AddChild(copy, child);
        XmppStanza_Release(child);
    }
    return copy;
fail:
    XmppStanza_Release(copy);
    return nullptr;
}

int XmppStanza_Release(XmppStanza* stanza)
{
    if (!stanza)
        return 1;
    if (stanza->ref > 1) {
        --stanza->ref;
        return 0;
    }
    XmppStanza* c = stanza->children;
    while (c) {
        XmppStanza* next = c->next;
        // A child that lives on elsewhere loses its links into this tree.
        c->parent = nullptr;
        c->prev = c->next = nullptr;
        XmppStanza_Release(c);
        c = next;
    }
    XmppHash_Release(stanza->attributes);
    XmppCtx_Free(stanza->ctx, stanza->data);
    XmppCtx_Free(stanza->ctx, stanza);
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

int XmppStanza_ToText(XmppStanza* stanza, char** text, size_t* len)
{
    *text = nullptr;
    *len = 0;
    TextBuf buf{stanza->ctx, static_cast<char*>(XmppCtx_Alloc(stanza->ctx, kTextBlock)), 0, kTextBlock};
    if (!buf.data)
        return XMPP_EMEM;
    int rc = render(stanza, &buf);
    if (rc < 0) {
        XmppCtx_Free(stanza->ctx, buf.data);
        return rc;
    }
    buf.data[buf.used] = '\0';
    *text = buf.data;
    *len = buf.used;
    return XMPP_EOK;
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
            if (!cur->data || std::strlen(cur->data) != n || std::strncmp(cur->data, p, n) != 0)
                return nullptr;
            first = false;
        } else {
            XmppStanza* c = cur->children;
            while (c && !(c->type == XMPP_STANZA_TAG && std::strlen(c->data) == n &&
                          std::strncmp(c->data, p, n) == 0))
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

char* XmppStanza_GetText(XmppStanza* stanza, size_t* len)
{
    if (stanza->type == XMPP_STANZA_TEXT)
        return stanza->data ? XmppCtx_Strdup(stanza->ctx, stanza->data) : nullptr;
    if (len)
        *len = 0;
    size_t total = 0;
    for (XmppStanza* c = stanza->children; c; c = c->next)
        if (c->type == XMPP_STANZA_TEXT && c->data)
            total += std::strlen(c->data);
    if (total == 0)
        return nullptr;
    char* out = static_cast<char*>(XmppCtx_Alloc(stanza->ctx, total + 1));
    if (!out)
        return nullptr;
    size_t pos = 0;
    for (XmppStanza* c = stanza->children; c; c = c->next) {
        if (c->type == XMPP_STANZA_TEXT && c->data) {
            size_t n = std::strlen(c->data);
            std::memcpy(out + pos, c->data, n);
            pos += n;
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
    return XmppBase64_Decode(stanza->ctx, stanza->data, std::strlen(stanza->data), len);
}

int XmppStanza_AddChild(XmppStanza* parent, XmppStanza* child)
{
    XmppStanza_Clone(child);
    child->parent = parent;
    child->next = nullptr;
    if (!parent->children) {
        child->prev = nullptr;
        parent->children = child;
        return XMPP_EOK;
    }
    XmppStanza* last = parent->children;
    while (last->next)
        last = last->next;
    last->next = child;
    child->prev = last;
    return XMPP_EOK;
}
