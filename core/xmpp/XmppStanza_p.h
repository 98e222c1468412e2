#pragma once

// Internal layout of a stanza node, shared by the library's own files.

#include "core/xmpp/XmppTypes.h"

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
    XmppHash* attributes;
    // Last child, so that appending takes constant time.
    XmppStanza* lastChild;
    size_t len;
    // Room of data when text grows by appending (0: exactly len + 1).
    size_t cap;
    // A text node written in CDATA sections instead of with entities.
    int cdata;
};

// Appends bytes to a text node's text (without the characters XML forbids);
// its room grows by doubling, so appending runs of one text stays linear.
int XmppStanza_AppendText(XmppStanza* text, const char* s, size_t len);
