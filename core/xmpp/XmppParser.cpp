#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppArena_p.h"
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
    // Runs of the text being read (Expat hands every entity over as a run of
    // its own): they become one text node at the next tag event.
    char* text;
    size_t textLen;
    size_t textRoom;
};

namespace {

// A text buffer larger than this is not kept for the rest of the stream.
const size_t kKeptTextRoom = 64 * 1024;
const size_t kTextCheckStep = 4096;

// A top-level stanza: its nodes come from an arena of its own.
XmppStanza* newStanza(XmppParser* p, const char* name, const char** attrs)
{
    XmppArena* arena = XmppArena_New(p->ctx);
    if (!arena)
        return nullptr;
    // Held while the tag is made, so that it is freed when none was.
    XmppArena_Hold(arena);
    XmppStanza* s = XmppStanza_NewParsedTag(p->ctx, arena, name, attrs);
    XmppArena_Drop(arena);
    return s;
}

bool keepText(XmppParser* p, const char* s, size_t len)
{
    if (len > p->textRoom - p->textLen) {
        size_t room = p->textRoom ? p->textRoom : 256;
        while (room - p->textLen < len)
            room *= 2;
        char* grown = static_cast<char*>(XmppCtx_Realloc(p->ctx, p->text, room));
        if (!grown)
            return false;
        p->text = grown;
        p->textRoom = room;
    }
    std::memcpy(p->text + p->textLen, s, len);
    p->textLen += len;
    return true;
}

void dropText(XmppParser* p)
{
    p->textLen = 0;
    if (p->textRoom > kKeptTextRoom) {
        XmppCtx_Free(p->ctx, p->text);
        p->text = nullptr;
        p->textRoom = 0;
    }
}

// The text read so far becomes the current element's last child.
void flushText(XmppParser* p)
{
    if (p->textLen == 0)
        return;
    if (p->stanza) {
        XmppStanza* text = XmppStanza_NewParsedText(p->ctx, p->stanza->arena, p->text, p->textLen);
        if (text)
            XmppStanza_LinkChild(p->stanza, text);
    }
    dropText(p);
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
    dropText(p);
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
        flushText(p);
        XmppStanza* child = XmppStanza_NewParsedTag(p->ctx, p->stanza->arena, name, attrs);
        if (child) {
            XmppStanza_LinkChild(p->stanza, child);
            p->stanza = child;
        } else {
            // No memory for the node: the rest of this element is dropped.
            releaseCurrent(p);
        }
    } else if (p->depth == 1) {
        p->stanza = newStanza(p, name, attrs);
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
    flushText(p);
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

// Runs that follow each other join one text node, so a text costs its length.
// The stanza's size is checked at every tag and whenever the text passes
// another step, not at each run (of which an entity makes one).
void XMLCALL onCharacters(void* data, const XML_Char* s, int len)
{
    auto* p = static_cast<XmppParser*>(data);
    if (p->failed)
        return;
    if (p->depth < 2) {
        markBetweenStanzas(p);
        return;
    }
    if (!p->stanza)
        return;
    size_t n = static_cast<size_t>(len);
    if ((p->textLen + n) / kTextCheckStep != p->textLen / kTextCheckStep && overSize(p, eventEnd(p)))
        return fail(p, "stanza too large");
    if (n == 1 && p->textLen < p->textRoom)
        p->text[p->textLen++] = *s;
    else
        keepText(p, s, n); // a run that finds no memory is dropped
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
    *p = XmppParser{ctx,
                    nullptr,
                    start,
                    end,
                    stanza,
                    userdata,
                    0,
                    nullptr,
                    XMPP_PARSER_MAX_DEPTH,
                    XMPP_PARSER_MAX_BYTES,
                    0,
                    0,
                    false,
                    nullptr,
                    0,
                    0};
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
    XmppCtx_Free(p->ctx, p->text);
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
