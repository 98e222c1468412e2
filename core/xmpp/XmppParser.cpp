#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppStanza_p.h"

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
    // Limits of one stanza: element levels and bytes.
    int maxDepth;
    size_t maxBytes;
    // Bytes fed since the last reset, and where the bytes of the stanza being
    // read began (the end of the last thing read between stanzas).
    XML_Index fed;
    XML_Index stanzaBegin;
    // A limit was broken: the stream is over until the next reset.
    bool failed;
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

// Ends the stream as an XML error; nothing of the stanza being read is delivered.
void fail(XmppParser* p, const char* why)
{
    XmppError(p->ctx, "parser", "%s", why);
    p->failed = true;
    releaseCurrent(p);
    XML_StopParser(p->expat, XML_FALSE);
}

// Whether the current stanza's bytes up to position are over the limit.
bool overSize(const XmppParser* p, XML_Index position)
{
    return position - p->stanzaBegin > static_cast<XML_Index>(p->maxBytes);
}

// The end of what Expat reports now.
XML_Index eventEnd(const XmppParser* p)
{
    return XML_GetCurrentByteIndex(p->expat) + XML_GetCurrentByteCount(p->expat);
}

// What has been read up to here is done with: the next stanza's bytes begin after it.
void markBetweenStanzas(XmppParser* p)
{
    p->stanzaBegin = eventEnd(p);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs)
{
    auto* p = static_cast<XmppParser*>(data);
    if (p->failed)
        return;
    if (p->depth > p->maxDepth)
        return fail(p, "stanza nested too deeply");
    if (p->depth > 0 && overSize(p, eventEnd(p)))
        return fail(p, "stanza too large");
    if (p->depth == 0) {
        if (p->startFn)
            p->startFn(name, attrs, p->userdata);
        markBetweenStanzas(p);
    } else if (p->stanza) {
        XmppStanza* child = newTag(p, name, attrs);
        if (child) {
            XmppStanza_AddChild(p->stanza, child);
            XmppStanza_Release(child);
            p->stanza = child;
        } else {
            // No memory for the node: the rest of this element is dropped.
            releaseCurrent(p);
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
    if (p->failed)
        return;
    if (p->depth > 1 && overSize(p, eventEnd(p)))
        return fail(p, "stanza too large");
    --p->depth;
    if (p->depth == 0) {
        if (p->endFn)
            p->endFn(name, p->userdata);
        return;
    }
    if (p->depth == 1)
        markBetweenStanzas(p);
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

// Expat hands a text over in runs (every entity is a run of its own): runs
// that follow each other join one text node, so a text costs its length.
void XMLCALL onCharacters(void* data, const XML_Char* s, int len)
{
    auto* p = static_cast<XmppParser*>(data);
    if (p->failed)
        return;
    if (p->depth < 2) {
        markBetweenStanzas(p);
        return;
    }
    if (overSize(p, eventEnd(p)))
        return fail(p, "stanza too large");
    if (!p->stanza)
        return;
    XmppStanza* last = p->stanza->lastChild;
    if (last && last->type == XMPP_STANZA_TEXT && !last->cdata) {
        XmppStanza_AppendText(last, s, static_cast<size_t>(len));
        return;
    }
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

} // namespace

XmppParser* XmppParser_New(XmppCtx* ctx, XmppParserStartFn start, XmppParserEndFn end,
                           XmppParserStanzaFn stanza, void* userdata)
{
    auto* p = static_cast<XmppParser*>(XmppCtx_Alloc(ctx, sizeof(XmppParser)));
    if (!p)
        return nullptr;
    *p = XmppParser{
        ctx, nullptr, start, end, stanza, userdata, 0, nullptr, XMPP_PARSER_MAX_DEPTH, XMPP_PARSER_MAX_BYTES,
        0,   0,       false};
    if (!XmppParser_Reset(p)) {
        XmppCtx_Free(ctx, p);
        return nullptr;
    }
    return p;
}

void XmppParser_SetLimits(XmppParser* p, int maxDepth, size_t maxBytes)
{
    p->maxDepth = maxDepth > 0 ? maxDepth : XMPP_PARSER_MAX_DEPTH;
    p->maxBytes = maxBytes > 0 ? maxBytes : XMPP_PARSER_MAX_BYTES;
}

int XmppParser_Reset(XmppParser* p)
{
    if (p->expat)
        XML_ParserFree(p->expat);
    releaseCurrent(p);
    p->depth = 0;
    p->fed = 0;
    p->stanzaBegin = 0;
    p->failed = false;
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
    if (!p->expat || p->failed)
        return 0;
    do {
        int n = len > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
        if (XML_Parse(p->expat, data, n, 0) != XML_STATUS_OK)
            return 0;
        data += n;
        len -= static_cast<size_t>(n);
        p->fed += n;
        // Expat keeps an unfinished piece (a long start tag, say) to itself:
        // what was fed since the last stanza counts as well.
        if (p->depth > 0 && overSize(p, p->fed)) {
            fail(p, "stanza too large");
            return 0;
        }
    } while (len > 0);
    return 1;
}

const char* XmppAttrLookup(const char** attrs, const char* name)
{
    for (int i = 0; attrs && attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}
