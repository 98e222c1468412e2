#pragma once

// Bump allocator for the nodes of one parsed stanza: its memory comes in a few
// chunks from the context and goes back at once, when the last node held in it
// is released.

#include "core/xmpp/XmppTypes.h"

struct XmppArena;

// None when memory runs out.
XmppArena* XmppArena_New(XmppCtx* ctx);
// size bytes aligned for any node field; none when memory runs out.
void* XmppArena_Alloc(XmppArena* arena, size_t size);
// size bytes for text, not aligned; none when memory runs out.
char* XmppArena_Bytes(XmppArena* arena, size_t size);
// A copy of len bytes followed by a NUL; none when memory runs out.
char* XmppArena_Copy(XmppArena* arena, const char* s, size_t len);
// One more node lives in the arena.
void XmppArena_Hold(XmppArena* arena);
// One node less; the last one frees the arena.
void XmppArena_Drop(XmppArena* arena);
