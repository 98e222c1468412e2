#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"

#include <expat.h>

#include <climits>
#include <cstring>

struct XmppParser {
    XmppCtx* ctx;
    XML_Parser expat;
    XmppParserStartFn startFn;
    XmppParserEndFn endFn;
    XmppParserStanzaFn stanzaFn;
    void* userdata;
    int depth;
    XmppStanza* stanza;
};

namespace {

XmppStanza* newTag(XmppParser* p, const char* name, const char** attrs)
{
    XmppStanza* s = XmppStanza_New(p->ctx);
    if (!s)
        return nullptr;
    if (XmppStanza_SetName(s, name) != 0) {
        XmppStanza_Release(s);
        return nullptr;
    }
    for (int i = 0; attrs && attrs[i]; i += 2)
        XmppStanza_SetAttribute(s, attrs[i], attrs[i + 1]);
    return s;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs)
{
    auto* p = static_cast<XmppParser*>(data);
    if (p->depth == 0) {
        if (p->startFn)
            p->startFn(name, attrs, p->userdata);
    } else if (p->stanza) {
        XmppStanza* child = newTag(p, name, attrs);
        if (child) {
            XmppStanza_AddChild(p->stanza, child);
            XmppStanza_Release(child);
            p->stanza = child;
        } else {
            // No memory for the node: the rest of this element is dropped.
            XmppStanza* top = p->stanza;
            while (XmppStanza_GetParent(top))
                top = XmppStanza_GetParent(top);
            XmppStanza_Release(top);
            p->stanza = nullptr;
        }
    } else if (p->depth == 1) {
        p->stanza = newTag(p, name, attrs);
    } else {
        XmppError(p->ctx, "parser", "oops, where did our stanza go?");
    }
    ++p->depth;
}

void XMLCALL onEnd(void* data, const XML_Char* name)
{
    auto* p = static_cast<XmppParser*>(data);
    --p->depth;
    if (p->depth == 0) {
        if (p->endFn)
            p->endFn(name, p->userdata);
        return;
    }
    if (!p->stanza)
        return;
    XmppStanza* parent = XmppStanza_GetParent(p->stanza);
    if (parent) {
        p->stanza = parent;
        return;
    }
    XmppStanza* done = p->stanza;
    p->stanza = nullptr;
    if (p->stanzaFn)
        p->stanzaFn(done, p->userdata);
    XmppStanza_Release(done);
}

void XMLCALL onCharacters(void* data, const XML_Char* s, int len)
{
    auto* p = static_cast<XmppParser*>(data);
    if (p->depth < 2 || !p->stanza)
        return;
    XmppStanza* text = XmppStanza_New(p->ctx);
    if (!text)
        return;
    if (XmppStanza_SetTextWithSize(text, s, static_cast<size_t>(len)) == 0)
        XmppStanza_AddChild(p->stanza, text);
    XmppStanza_Release(text);
}

// XMPP streams carry no document type: one ends the parse as an error.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* p = static_cast<XmppParser*>(data);
    XML_StopParser(p->expat, XML_FALSE);
}

void releaseCurrent(XmppParser* p)
{
    if (!p->stanza)
        return;
    XmppStanza* top = p->stanza;
    while (XmppStanza_GetParent(top))
        top = XmppStanza_GetParent(top);
    XmppStanza_Release(top);
    p->stanza = nullptr;
}

} // namespace

XmppParser* XmppParser_New(XmppCtx* ctx, XmppParserStartFn start, XmppParserEndFn end,
                           XmppParserStanzaFn stanza, void* userdata)
{
    auto* p = static_cast<XmppParser*>(XmppCtx_Alloc(ctx, sizeof(XmppParser)));
    if (!p)
        return nullptr;
    *p = XmppParser{ctx, nullptr, start, end, stanza, userdata, 0, nullptr};
    if (!XmppParser_Reset(p)) {
        XmppCtx_Free(ctx, p);
        return nullptr;
    }
    return p;
}

int XmppParser_Reset(XmppParser* p)
{
    if (p->expat)
        XML_ParserFree(p->expat);
    releaseCurrent(p);
    p->depth = 0;
    p->expat = XML_ParserCreate(nullptr);
    if (!p->expat)
        return 0;
    XML_SetUserData(p->expat, p);
    XML_SetElementHandler(p->expat, onStart, onEnd);
    XML_SetCharacterDataHandler(p->expat, onCharacters);
    XML_SetStartDoctypeDeclHandler(p->expat, onDoctype);
    return 1;
}

void XmppParser_Free(XmppParser* p)
{
    if (!p)
        return;
    if (p->expat)
        XML_ParserFree(p->expat);
    releaseCurrent(p);
    XmppCtx_Free(p->ctx, p);
}

int XmppParser_Feed(XmppParser* p, const char* data, size_t len)
{
    if (!p->expat)
        return 0;
    while (len > static_cast<size_t>(INT_MAX)) {
        if (XML_Parse(p->expat, data, INT_MAX, 0) != XML_STATUS_OK)
            return 0;
        data += INT_MAX;
        len -= INT_MAX;
    }
    return XML_Parse(p->expat, data, static_cast<int>(len), 0) == XML_STATUS_OK ? 1 : 0;
}

const char* XmppAttrLookup(const char** attrs, const char* name)
{
    for (int i = 0; attrs && attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}
