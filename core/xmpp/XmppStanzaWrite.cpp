// The serialiser of the stanza tree: one walk without recursion, so that no
// depth of tree can exhaust the stack.

#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppStanza_p.h"
#include "core/xmpp/XmppXmlText.h"

#include <cstring>

namespace {

const size_t kTextBlock = 4096;

// Growing output buffer of the serialiser; it starts in the caller's room
// when one is given, and moves to the context's memory when that is full.
struct TextBuf {
    XmppCtx* ctx;
    char* data;
    size_t used;
    size_t size;
    char* room;
};

bool bufAppend(TextBuf* buf, const char* s, size_t len)
{
    if (buf->size - buf->used - 1 < len) {
        // At least a block, and half the size so far, so that large stanzas
        // are written with few copies.
        size_t grow = len <= kTextBlock ? kTextBlock : len;
        if (grow < buf->size / 2)
            grow = buf->size / 2;
        const bool inRoom = buf->data == buf->room;
        char* p = static_cast<char*>(inRoom ? XmppCtx_Alloc(buf->ctx, buf->size + grow)
                                            : XmppCtx_Realloc(buf->ctx, buf->data, buf->size + grow));
        if (!p)
            return false;
        if (inRoom)
            std::memcpy(p, buf->data, buf->used);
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

typedef const char* (*EntityFn)(char c);

// Appends len bytes with the characters XML forbids and the bytes that are
// not UTF-8 dropped, and those that need it replaced by their entity.
bool appendXml(TextBuf* buf, const char* s, size_t len, EntityFn entityOf)
{
    size_t runStart = 0;
    for (size_t i = 0; i < len;) {
        bool allowed = true;
        size_t n = XmppXml_NextChar(s + i, len - i, &allowed);
        const char* entity = allowed && entityOf ? entityOf(s[i]) : nullptr;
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

// Text in CDATA sections, split so that "]]>" inside never ends one early.
bool appendCData(TextBuf* buf, const char* s, size_t len)
{
    size_t pos = 0;
    do {
        size_t n = XmppXml_CDataPiece(s + pos, len - pos);
        if (!appendCStr(buf, "<![CDATA[") || !appendXml(buf, s + pos, n, nullptr) || !appendCStr(buf, "]]>"))
            return false;
        pos += n;
    } while (pos < len);
    return true;
}

int writeText(const XmppStanza* s, TextBuf* buf)
{
    if (!s->data)
        return XMPP_EINVOP;
    bool ok =
        s->cdata ? appendCData(buf, s->data, s->len) : appendXml(buf, s->data, s->len, XmppXml_TextEntity);
    return ok ? 0 : XMPP_EMEM;
}

bool writeAttributes(const XmppStanza* s, TextBuf* buf)
{
    for (unsigned i = 0; i < s->attrCount; ++i) {
        const XmppAttr& a = s->attrs[i];
        if (!appendCStr(buf, " ") || !appendCStr(buf, a.name) || !appendCStr(buf, "=\"") ||
            !appendXml(buf, a.value, std::strlen(a.value), XmppXml_AttrEntity) || !appendCStr(buf, "\""))
            return false;
    }
    return true;
}

// Writes a text node, or the start of a tag (the whole tag when it has no children).
int writeOpen(const XmppStanza* s, TextBuf* buf)
{
    if (s->type == XMPP_STANZA_TEXT)
        return writeText(s, buf);
    if (s->type != XMPP_STANZA_TAG || !s->data)
        return XMPP_EINVOP;
    if (!appendCStr(buf, "<") || !bufAppend(buf, s->data, s->len))
        return XMPP_EMEM;
    if (!writeAttributes(s, buf))
        return XMPP_EMEM;
    return appendCStr(buf, s->children ? ">" : "/>") ? 0 : XMPP_EMEM;
}

int writeClose(const XmppStanza* s, TextBuf* buf)
{
    return appendCStr(buf, "</") && bufAppend(buf, s->data, s->len) && appendCStr(buf, ">") ? 0 : XMPP_EMEM;
}

// Depth first through the tree by its child, sibling and parent links.
int render(const XmppStanza* root, TextBuf* buf)
{
    const XmppStanza* cur = root;
    for (;;) {
        int rc = writeOpen(cur, buf);
        if (rc < 0)
            return rc;
        if (cur->type == XMPP_STANZA_TAG && cur->children) {
            cur = cur->children;
            continue;
        }
        for (;;) {
            if (cur == root)
                return 0;
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            if (!cur)
                return XMPP_EINVOP;
            rc = writeClose(cur, buf);
            if (rc < 0)
                return rc;
        }
    }
}

// The stanza written into buf; on a failure what was taken from the context
// goes back.
int finish(XmppStanza* stanza, TextBuf buf, char** text, size_t* len)
{
    *text = nullptr;
    *len = 0;
    if (!buf.data)
        return XMPP_EMEM;
    int rc = render(stanza, &buf);
    if (rc < 0) {
        if (buf.data != buf.room)
            XmppCtx_Free(stanza->ctx, buf.data);
        return rc;
    }
    buf.data[buf.used] = '\0';
    *text = buf.data;
    *len = buf.used;
    return XMPP_EOK;
}

} // namespace

int XmppStanza_ToText(XmppStanza* stanza, char** text, size_t* len)
{
    return finish(stanza,
                  TextBuf{stanza->ctx, static_cast<char*>(XmppCtx_Alloc(stanza->ctx, kTextBlock)), 0,
                          kTextBlock, nullptr},
                  text, len);
}

int XmppStanza_ToTextIn(XmppStanza* stanza, char* room, size_t size, char** text, size_t* len)
{
    if (size == 0)
        return XmppStanza_ToText(stanza, text, len);
    return finish(stanza, TextBuf{stanza->ctx, room, 0, size, room}, text, len);
}
