// Attributes of a tag: one array in the order they are read and written (by
// bucket of the name, newest first within a bucket), so that lookups and
// writing walk a few entries without a table per element.

#include "core/xmpp/XmppArena_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppStanza_p.h"

#include <cstring>

namespace {

// The bucket of a name among 8 (as XmppHash_Bucket): only the bytes at every
// fourth place reach the low three bits of the name's hash.
unsigned char bucketOf(const char* name, size_t len)
{
    static_assert(XMPP_ATTR_BUCKETS == 8, "bucketOf takes the low three bits");
    unsigned h = 0;
    for (size_t i = 0; i < len; i += 4)
        h ^= static_cast<unsigned char>(name[i]);
    return static_cast<unsigned char>(h & 7u);
}

int find(const XmppStanza* s, const char* name)
{
    for (unsigned i = 0; i < s->attrCount; ++i)
        if (s->attrs[i].name[0] == name[0] && std::strcmp(s->attrs[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Room for one more attribute in an array on the heap.
bool makeRoom(XmppStanza* s)
{
    if (s->attrCount < s->attrRoom)
        return true;
    unsigned room = s->attrCount < 2 ? 4 : s->attrCount * 2;
    auto* grown = static_cast<XmppAttr*>(XmppCtx_Alloc(s->ctx, room * sizeof(XmppAttr)));
    if (!grown)
        return false;
    if (s->attrCount)
        std::memcpy(grown, s->attrs, s->attrCount * sizeof(XmppAttr));
    if (s->attrRoom)
        XmppCtx_Free(s->ctx, s->attrs);
    s->attrs = grown;
    s->attrRoom = room;
    return true;
}

// Name and value in one piece on the heap: "name\0value\0".
char* makePiece(XmppCtx* ctx, const char* name, size_t nameLen, const char* value)
{
    size_t valueLen = std::strlen(value);
    size_t size = nameLen + valueLen + 2;
    auto* piece = static_cast<char*>(XmppCtx_Alloc(ctx, size));
    if (!piece)
        return nullptr;
    std::memcpy(piece, name, nameLen + 1);
    std::memcpy(piece + nameLen + 1, value, valueLen + 1);
    return piece;
}

// Puts an attribute at the head of its bucket's run.
void insert(XmppStanza* s, const XmppAttr& attr)
{
    unsigned at = 0;
    while (at < s->attrCount && s->attrs[at].bucket < attr.bucket)
        ++at;
    std::memmove(s->attrs + at + 1, s->attrs + at, (s->attrCount - at) * sizeof(XmppAttr));
    s->attrs[at] = attr;
    ++s->attrCount;
}

void removeAt(XmppStanza* s, unsigned at)
{
    if (s->attrs[at].heap)
        XmppCtx_Free(s->ctx, s->attrs[at].name);
    std::memmove(s->attrs + at, s->attrs + at + 1, (s->attrCount - at - 1) * sizeof(XmppAttr));
    --s->attrCount;
}

} // namespace

const char* XmppStanza_GetAttribute(XmppStanza* stanza, const char* name)
{
    if (stanza->type != XMPP_STANZA_TAG)
        return nullptr;
    int at = find(stanza, name);
    return at < 0 ? nullptr : stanza->attrs[at].value;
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
    size_t nameLen = std::strlen(name);
    char* piece = makePiece(stanza->ctx, name, nameLen, value);
    if (!piece)
        return XMPP_EMEM;
    // A changed parsed tag moves its attributes to the heap, so that every
    // attribute on the heap sits in an array on the heap.
    int old = find(stanza, name);
    if ((old < 0 || stanza->attrRoom == 0) && !makeRoom(stanza)) {
        XmppCtx_Free(stanza->ctx, piece);
        return XMPP_EMEM;
    }
    // A value set again is the newest of its bucket, as a new one would be.
    if (old >= 0)
        removeAt(stanza, static_cast<unsigned>(old));
    insert(stanza, XmppAttr{piece, piece + nameLen + 1, bucketOf(name, nameLen), 1});
    return XMPP_EOK;
}

int XmppStanza_GetAttributeCount(XmppStanza* stanza)
{
    return static_cast<int>(stanza->attrCount);
}

int XmppStanza_GetAttributes(XmppStanza* stanza, const char** attrs, int slots)
{
    int filled = 0;
    for (unsigned i = 0; i < stanza->attrCount && filled < slots; ++i) {
        attrs[filled++] = stanza->attrs[i].name;
        if (filled < slots)
            attrs[filled++] = stanza->attrs[i].value;
    }
    return filled;
}

namespace {

// Expat's attribute list as the tag's attributes, in the arena: later ones
// are newer, so each bucket's run fills from its end.
bool placeAttributes(XmppStanza* s, XmppArena* arena, const char** attrs, unsigned count)
{
    const unsigned kOnStack = 16;
    XmppAttr onStack[kOnStack];
    auto* given = count <= kOnStack
                      ? onStack
                      : static_cast<XmppAttr*>(XmppArena_Alloc(arena, count * sizeof(XmppAttr)));
    auto* placed = static_cast<XmppAttr*>(XmppArena_Alloc(arena, count * sizeof(XmppAttr)));
    if (!given || !placed)
        return false;
    unsigned ends[XMPP_ATTR_BUCKETS] = {};
    for (unsigned i = 0; i < count; ++i) {
        size_t keyLen = 0;
        size_t valueLen = 0;
        char* key = XmppArena_CopyText(arena, attrs[2 * i], &keyLen);
        char* value = key ? XmppArena_CopyText(arena, attrs[2 * i + 1], &valueLen) : nullptr;
        if (!value)
            return false;
        given[i] = XmppAttr{key, value, bucketOf(key, keyLen), 0};
        ++ends[given[i].bucket];
    }
    for (int b = 1; b < XMPP_ATTR_BUCKETS; ++b)
        ends[b] += ends[b - 1];
    for (unsigned i = 0; i < count; ++i)
        placed[--ends[given[i].bucket]] = given[i];
    s->attrs = placed;
    s->attrCount = count;
    return true;
}

} // namespace

XmppStanza* XmppStanza_NewParsedTag(XmppCtx* ctx, XmppArena* arena, const char* name, const char** attrs)
{
    // The name beside the node, in the same arena.
    auto* s = static_cast<XmppStanza*>(XmppArena_Alloc(arena, sizeof(XmppStanza)));
    if (!s)
        return nullptr;
    XmppStanza_Init(s, ctx, XMPP_STANZA_TAG, arena);
    s->data = XmppArena_CopyText(arena, name, &s->len);
    if (!s->data)
        return nullptr;
    unsigned count = 0;
    while (attrs && attrs[2 * count])
        ++count;
    if (count && !placeAttributes(s, arena, attrs, count))
        return nullptr;
    XmppArena_Hold(arena);
    return s;
}

int XmppStanza_CopyAttributes(XmppStanza* to, const XmppStanza* src)
{
    if (src->attrCount == 0)
        return XMPP_EOK;
    auto* attrs = static_cast<XmppAttr*>(XmppCtx_Alloc(to->ctx, src->attrCount * sizeof(XmppAttr)));
    if (!attrs)
        return XMPP_EMEM;
    for (unsigned i = 0; i < src->attrCount; ++i) {
        const XmppAttr& a = src->attrs[i];
        size_t nameLen = std::strlen(a.name);
        char* piece = makePiece(to->ctx, a.name, nameLen, a.value);
        if (!piece) {
            for (unsigned j = 0; j < i; ++j)
                XmppCtx_Free(to->ctx, attrs[j].name);
            XmppCtx_Free(to->ctx, attrs);
            return XMPP_EMEM;
        }
        attrs[i] = XmppAttr{piece, piece + nameLen + 1, a.bucket, 1};
    }
    to->attrs = attrs;
    to->attrCount = to->attrRoom = src->attrCount;
    return XMPP_EOK;
}
