/*
 * Builds, changes, searches, copies and frees the nodes of an XML tree. A node is either made
 * empty on the heap and given its kind by the first name or text set on it, or made by the parser
 * inside an arena that it then holds. Each link from parent to child owns one reference, so adding
 * a child raises its count and freeing the parent gives it back. Copying and freeing follow the
 * child, sibling and parent links instead of recursing, so a deep tree does not use up the stack.
 * Changed data moves to the heap, and per-node flags tell the freeing code which parts are its
 * own.
 */
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppArena_p.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza_p.h"
#include "core/xmpp/XmppXmlText.h"

#include <cstdint>
#include <cstring>

namespace {

// Makes the new copy before it touches the node, so that a failed allocation leaves the node as it
// was and s may point into the old data.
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
    // Data in an arena is not freed singly; it stays there until the arena goes.
    if (stanza->heapData)
        XmppCtx_Free(stanza->ctx, stanza->data);
    stanza->data = copy;
    stanza->heapData = 1;
    stanza->len = n;
    // Setting any data ends CDATA mode, so whoever wants the flag must set it after this call.
    stanza->cdata = 0;
    stanza->type = type;
    return XMPP_EOK;
}

// A copy of kind, data and attributes, without children.
XmppStanza* copyNode(const XmppStanza* src)
{
    XmppStanza* copy = XmppStanza_New(src->ctx);
    if (!copy)
        return nullptr;
    if ((src->data && setData(copy, src->type, src->data, src->len) != 0) ||
        XmppStanza_CopyAttributes(copy, src) != 0) {
        // Releasing the half-made copy also frees the data it already got.
        XmppStanza_Release(copy);
        return nullptr;
    }
    // Needed when the source has no data: setData was then skipped and the copy is still of
    // unknown kind. The CDATA flag is carried over here because setData cleared it.
    copy->type = src->type;
    copy->cdata = src->cdata;
    return copy;
}

} // namespace

void XmppStanza_Init(XmppStanza* s, XmppCtx* ctx, int type, XmppArena* arena)
{
    // Field by field: cheaper than clearing the record first, which this runs for every parsed node.
    s->ref = 1;
    s->ctx = ctx;
    s->type = type;
    s->prev = s->next = s->children = s->parent = s->lastChild = nullptr;
    s->data = nullptr;
    s->attrs = nullptr;
    s->len = 0;
    s->arena = arena;
    // Zero room marks attrs as not on the heap, which keeps XmppStanza_FreeNode from freeing an
    // array of the arena.
    s->attrCount = s->attrRoom = 0;
    s->cdata = s->heapData = 0;
}

void XmppStanza_FreeNode(XmppStanza* s)
{
    // Attributes on the heap sit only in arrays on the heap.
    if (s->attrRoom) {
        for (unsigned i = 0; i < s->attrCount; ++i)
            if (s->attrs[i].heap)
                XmppCtx_Free(s->ctx, s->attrs[i].name);
        XmppCtx_Free(s->ctx, s->attrs);
    }
    if (s->heapData)
        XmppCtx_Free(s->ctx, s->data);
    // A parsed node lies in the arena itself, so its hold is given up last, after the final read
    // of its fields.
    if (s->arena)
        XmppArena_Drop(s->arena);
    else
        XmppCtx_Free(s->ctx, s);
}

void XmppStanza_LinkChild(XmppStanza* parent, XmppStanza* child)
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

// The length test keeps node size + len + 1 from wrapping round to a small block. Dropped
// characters only shorten the text, so len + 1 bytes are always enough.
XmppStanza* XmppStanza_NewParsedText(XmppCtx* ctx, XmppArena* arena, const char* text, size_t len)
{
    // The text follows the node in one piece.
    auto* s = len < SIZE_MAX - sizeof(XmppStanza)
                  ? static_cast<XmppStanza*>(XmppArena_Alloc(arena, sizeof(XmppStanza) + len + 1))
                  : nullptr;
    if (!s)
        return nullptr;
    XmppStanza_Init(s, ctx, XMPP_STANZA_TEXT, arena);
    s->data = reinterpret_cast<char*>(s + 1);
    s->len = XmppXml_CopyAllowed(s->data, text, len);
    s->data[s->len] = '\0';
    // Taken only once the node is complete; XmppStanza_FreeNode gives back exactly this one hold.
    XmppArena_Hold(arena);
    return s;
}

// The kind stays open until XmppStanza_SetName or one of the text setters decides it; from then on
// the setters of the other kind return XMPP_EINVOP.
XmppStanza* XmppStanza_New(XmppCtx* ctx)
{
    XmppStanza* s = static_cast<XmppStanza*>(XmppCtx_Alloc(ctx, sizeof(XmppStanza)));
    if (!s)
        return nullptr;
    XmppStanza_Init(s, ctx, XMPP_STANZA_UNKNOWN, nullptr);
    return s;
}

// Gives the same node with one more owner, not a second tree. The count is a plain int, so threads
// that share a stanza need their own locking.
XmppStanza* XmppStanza_Clone(XmppStanza* stanza)
{
    ++stanza->ref;
    return stanza;
}

// The result has count 1, no parent and no siblings, even when the source sits inside a larger
// tree.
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
        XmppStanza_LinkChild(into, c);
        if (s->children) {
            into = c;
            s = s->children;
            continue;
        }
        // Climbs in both trees at once until a sibling is left. For a(b(c), d): after c, s rises
        // to b and `into` to the copy of a, and d is linked there next. Stopping at src keeps the
        // walk away from the source's own siblings.
        while (s != src && !s->next) {
            s = s->parent;
            into = into->parent;
        }
        s = s == src ? nullptr : s->next;
    }
    return copy;
}

// Returns 1 when the node is gone (or was null) and 0 when other owners remain.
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
            // The way up must be read before the node is freed. The parent then goes on with its
            // next child, or is freed itself when none is left.
            XmppStanza* up = cur->parent;
            XmppStanza_FreeNode(cur);
            cur = up;
            continue;
        }
        cur->children = c->next;
        c->prev = c->next = nullptr;
        // A child with count 2 drops to 1 and survives with its own subtree; one with count 1
        // becomes the current node and is emptied first.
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

// With a leading slash the first segment must name the stanza itself: "/iq/query" checks for iq,
// then looks for a query child, while "query" starts at the children. Each step takes the first
// matching tag and does not go back to try another. An empty segment, as in a trailing slash,
// gives null.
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

// This and the next two calls hand out borrowed pointers; a caller that keeps one longer than the
// tree must take a reference with XmppStanza_Clone.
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

// Compares only the xmlns written on the child itself; a child that merely inherits its namespace
// from the parent is not found.
XmppStanza* XmppStanza_GetChildByNs(XmppStanza* stanza, const char* ns)
{
    for (XmppStanza* c = stanza->children; c; c = c->next) {
        const char* cns = XmppStanza_GetNs(c);
        if (cns && std::strcmp(cns, ns) == 0)
            return c;
    }
    return nullptr;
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
    // Set after the text, because storing the text clears the flag.
    if (rc == XMPP_EOK)
        stanza->cdata = 1;
    return rc;
}

// A text node gives its own text, even an empty one. A tag gives its direct text children joined:
// "Hi", a b element and " you" give "Hi you" with length 6, without the text inside b. For a tag,
// null means no text or no memory.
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

// The encoded text is only a go-between: the node stores its own copy, so it is freed whether or
// not the node accepted it.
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

// The extra reference is the one the tree will own, so the caller still has to release its own. A
// node has a single set of links and can therefore sit under only one parent at a time.
int XmppStanza_AddChild(XmppStanza* parent, XmppStanza* child)
{
    XmppStanza_Clone(child);
    XmppStanza_LinkChild(parent, child);
    return XMPP_EOK;
}
