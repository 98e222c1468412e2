#pragma once

// Internal layout of a stanza node, shared by the library's own files.

#include "core/xmpp/XmppTypes.h"

struct XmppArena;

// Attributes hash their names into this many buckets; a tag's attributes are
// read and written bucket by bucket, the newest first within one.
const int XMPP_ATTR_BUCKETS = 8;

// One attribute: name and value, in one piece that is on the heap when
// `heap` is set and else in the node's arena.
struct XmppAttr {
    char* name;
    char* value;
    unsigned char bucket;
    unsigned char heap;
};

struct XmppStanza {
    int ref;
    XmppCtx* ctx;
    int type;
    XmppStanza* prev;
    XmppStanza* next;
    XmppStanza* children;
    XmppStanza* parent;
    // Name of a tag or text of a text node: len bytes and a NUL after them.
    char* data;
    // Attributes in the order they are read and written.
    XmppAttr* attrs;
    // Last child, so that appending takes constant time.
    XmppStanza* lastChild;
    size_t len;
    // The arena of the parsed stanza that holds this node, or none (the heap).
    XmppArena* arena;
    unsigned attrCount;
    // Room of attrs; 0 while attrs is the exact array made by the parser.
    unsigned attrRoom;
    // A text node written in CDATA sections instead of with entities.
    unsigned char cdata;
    // data is on the heap (else in the arena, or none).
    unsigned char heapData;
};

// Sets every field of a new node: no links, no data, no attributes, count 1.
void XmppStanza_Init(XmppStanza* stanza, XmppCtx* ctx, int type, XmppArena* arena);
// A tag with a name and Expat's attribute list (name, value, ..., none) in
// the arena, which it holds; none when memory runs out.
XmppStanza* XmppStanza_NewParsedTag(XmppCtx* ctx, XmppArena* arena, const char* name, const char** attrs);
// A text node in the arena, without the characters XML forbids.
XmppStanza* XmppStanza_NewParsedText(XmppCtx* ctx, XmppArena* arena, const char* s, size_t len);
// Links a child after the last child; the parent takes over its reference.
void XmppStanza_LinkChild(XmppStanza* parent, XmppStanza* child);
// Frees the node's own parts (not its children).
void XmppStanza_FreeNode(XmppStanza* stanza);
// Replaces the attributes of a fresh tag with copies of src's; -1 without memory.
int XmppStanza_CopyAttributes(XmppStanza* to, const XmppStanza* src);
// As XmppStanza_ToText, written into room (size bytes) when the text fits
// there: *text is then room, else memory of the context that the caller frees.
int XmppStanza_ToTextIn(XmppStanza* stanza, char* room, size_t size, char** text, size_t* len);
