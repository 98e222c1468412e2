#pragma once

// Reference-counted XML element and text nodes with attributes and children.

#include "core/xmpp/XmppTypes.h"

enum XmppStanzaKind { XMPP_STANZA_UNKNOWN = 0, XMPP_STANZA_TEXT = 1, XMPP_STANZA_TAG = 2 };

// Result codes: 0 success, -1 out of memory, -2 not valid for the stanza's kind.
enum { XMPP_EOK = 0, XMPP_EMEM = -1, XMPP_EINVOP = -2 };

ORVANCORE_API XmppStanza* XmppStanza_New(XmppCtx* ctx);
ORVANCORE_API XmppStanza* XmppStanza_Clone(XmppStanza* stanza);
ORVANCORE_API XmppStanza* XmppStanza_Copy(const XmppStanza* stanza);
ORVANCORE_API int XmppStanza_Release(XmppStanza* stanza);
ORVANCORE_API int XmppStanza_RefCount(const XmppStanza* stanza);
ORVANCORE_API XmppCtx* XmppStanza_GetContext(const XmppStanza* stanza);

ORVANCORE_API bool XmppStanza_IsText(const XmppStanza* stanza);
ORVANCORE_API bool XmppStanza_IsTag(const XmppStanza* stanza);

// Serialises into new text (freed with XmppCtx_Free). Attribute values and
// texts are escaped, so no text changes the structure; characters XML cannot
// carry are dropped. Trees of any depth are walked without recursion.
ORVANCORE_API int XmppStanza_ToText(XmppStanza* stanza, char** text, size_t* len);

ORVANCORE_API XmppStanza* XmppStanza_GetChildByPath(XmppStanza* stanza, const char* path);
ORVANCORE_API XmppStanza* XmppStanza_GetChildren(XmppStanza* stanza);
ORVANCORE_API XmppStanza* XmppStanza_GetNext(XmppStanza* stanza);
ORVANCORE_API XmppStanza* XmppStanza_GetParent(XmppStanza* stanza);
ORVANCORE_API XmppStanza* XmppStanza_GetChildByName(XmppStanza* stanza, const char* name);
ORVANCORE_API XmppStanza* XmppStanza_GetChildByNs(XmppStanza* stanza, const char* ns);

ORVANCORE_API const char* XmppStanza_GetAttribute(XmppStanza* stanza, const char* name);
ORVANCORE_API const char* XmppStanza_GetNs(XmppStanza* stanza);
ORVANCORE_API const char* XmppStanza_GetId(XmppStanza* stanza);
ORVANCORE_API const char* XmppStanza_GetType(XmppStanza* stanza);
ORVANCORE_API int XmppStanza_SetAttribute(XmppStanza* stanza, const char* name, const char* value);
ORVANCORE_API int XmppStanza_SetNs(XmppStanza* stanza, const char* ns);
ORVANCORE_API int XmppStanza_SetId(XmppStanza* stanza, const char* id);
ORVANCORE_API int XmppStanza_SetType(XmppStanza* stanza, const char* type);
ORVANCORE_API int XmppStanza_GetAttributeCount(XmppStanza* stanza);
// Fills name, value, name, value ...; returns the number of slots filled.
ORVANCORE_API int XmppStanza_GetAttributes(XmppStanza* stanza, const char** attrs, int slots);

ORVANCORE_API const char* XmppStanza_GetName(XmppStanza* stanza);
ORVANCORE_API int XmppStanza_SetName(XmppStanza* stanza, const char* name);
ORVANCORE_API int XmppStanza_SetText(XmppStanza* stanza, const char* text);
// Texts are stored without the characters XML forbids (U+0000 among them).
ORVANCORE_API int XmppStanza_SetTextWithSize(XmppStanza* stanza, const char* text, size_t len);
// As XmppStanza_SetTextWithSize; the text is written in CDATA sections.
ORVANCORE_API int XmppStanza_SetCDataText(XmppStanza* stanza, const char* text, size_t len);
// New text freed by the caller (see the header notes on tags and text nodes).
ORVANCORE_API char* XmppStanza_GetText(XmppStanza* stanza, size_t* len = nullptr);
ORVANCORE_API const char* XmppStanza_GetTextPtr(XmppStanza* stanza);
ORVANCORE_API int XmppStanza_SetBinaryText(XmppStanza* stanza, const unsigned char* data, size_t len);
ORVANCORE_API unsigned char* XmppStanza_GetBinaryText(XmppStanza* stanza, size_t* len);

ORVANCORE_API int XmppStanza_AddChild(XmppStanza* parent, XmppStanza* child);
